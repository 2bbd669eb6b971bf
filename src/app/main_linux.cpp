// lorvanta: the window frmSelvandor on Qt, or with options an unattended run.
#include "app/program_linux.h"

int main(int argc, char** argv) { return lorvanta::runProgram(argc, argv); }
