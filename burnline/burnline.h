// The production programmer's entry point.
#pragma once

namespace burnline {

int BurnlineMain(int argc, char** argv);

}  // namespace burnline
