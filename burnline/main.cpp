#include "burnline.h"

int main(int argc, char** argv) { return BurnlineMain(argc, argv); }
