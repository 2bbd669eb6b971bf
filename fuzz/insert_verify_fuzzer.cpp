// libFuzzer target: a database from bytes in a writable memory copy, queried,
// given the row, and checked by the engine's consistency check.
#include <cstddef>
#include <cstdint>

#include "fuzz/hostile_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lorvanta::jet::hostile::insertAndVerify({data, size});
  return 0;
}
