// The production programmer's entry point.
#pragma once

int BurnlineMain(int argc, char** argv);
