// libFuzzer target: see fuzz_checks.h.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz_checks.h"

// Hands the raw bytes to schematicFiles and aborts on a reported problem, which libFuzzer records
// as a crash together with the input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string problem =
      korvex::fuzz::schematicFiles({reinterpret_cast<const char*>(data), size});
  if (!problem.empty()) {
    std::fprintf(stderr, "schematicFiles: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
