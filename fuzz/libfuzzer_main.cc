// One libFuzzer binary per target; the target is chosen at build time.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_targets.h"

#ifndef MOSSGATE_FUZZ_TARGET
#error "MOSSGATE_FUZZ_TARGET names the target this binary runs"
#endif

// The target is looked up on the first call only; an unknown name aborts at once.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const mossgate::fuzz::FuzzTarget* target = mossgate::fuzz::FindFuzzTarget(MOSSGATE_FUZZ_TARGET);
  if (target == nullptr) std::abort();
  // A return of -1 tells libFuzzer to keep the input out of its corpus.
  if (size > target->max_len) return -1;
  std::string broken = target->run(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!broken.empty()) {
    std::fprintf(stderr, "mossgate fuzz %s: %s\n", target->name.c_str(), broken.c_str());
    // The abort is what makes libFuzzer record the input as a failure.
    std::abort();
  }
  return 0;
}
