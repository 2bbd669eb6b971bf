// Writes the journal target's seeds: the journals real commits leave, cut
// off at each of their operations. fuzz/make-seeds runs it.
//   journal_seeds DIR
#include <fstream>
#include <iostream>

#include "fuzz/journal_case.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: journal_seeds DIR\n";
    return 2;
  }
  for (const auto& [name, bytes] : lorvanta::jet::journal_case::realJournals()) {
    std::ofstream(std::filesystem::path(argv[1]) / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  return 0;
}
