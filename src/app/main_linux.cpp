// lorvanta: with options an unattended run, the help, the version or a
// refusal, all without Qt; without options the window, in the window program
// it starts in its place (lorvanta-window, window_main_linux.cpp).
#include "app/program_linux.h"

int main(int argc, char** argv) {
  if (argc > 1) return lorvanta::runCommandLine(argc, argv);
  return lorvanta::startWindowProgram();
}
