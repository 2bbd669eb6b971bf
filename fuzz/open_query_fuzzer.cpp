// libFuzzer target: a database from bytes, opened, inspected and asked the
// existence query.
#include <cstddef>
#include <cstdint>

#include "fuzz/hostile_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lorvanta::jet::hostile::openAndQuery({data, size});
  return 0;
}
