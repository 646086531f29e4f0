#include "burnline.h"

int main(int argc, char** argv) {
  return burnline::BurnlineMain(argc, argv);
}
