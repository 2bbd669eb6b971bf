// lorvanta: the window frmSelvandor on Qt. The program takes no arguments.
#include "app/program_linux.h"

int main() { return lorvanta::runProgram(); }
