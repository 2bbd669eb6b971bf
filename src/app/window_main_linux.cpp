// lorvanta-window: the window frmSelvandor on Qt, started by lorvanta.
#include "app/program_linux.h"

int main() { return lorvanta::runWindow(); }
