// lorvanta: with options an unattended run, the help, the version or a
// refusal, all without Qt; without options the window, in the window program
// it starts in its place (lorvanta-window, window_main_linux.cpp).
#include <string>
#include <vector>

#include "app/program_linux.h"
#include "unattended/command_line.h"

int main(int argc, char** argv) {
  using namespace lorvanta;
  // Arguments that are no options (a file the desktop hands over) open the window.
  if (parseGnuCommandLine(std::vector<std::string>(argv + 1, argv + argc)).action != Action::Window)
    return runCommandLine(argc, argv);
  return startWindowProgram();
}
