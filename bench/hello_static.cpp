// A statically linked hello-world: the floor of a small program's start,
// against which lorvanta's runs without a window are measured.
#include <cstdio>

int main() {
  std::puts("hello");
  return 0;
}
