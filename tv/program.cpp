// The program that runs the views.
#include "tv/program.h"

namespace tv {

namespace {

Program* theProgram = nullptr;

}  // namespace

Program::Program() {
  theProgram = this;
}

Program::~Program() {
  if (theProgram == this) theProgram = nullptr;
}

Program* Program::current() {
  return theProgram;
}

}  // namespace tv
