/*
 * Generates 32-bit numbers with PCG32, the same sequence for the same seed, and reduces them to a
 * range without bias.
 */
#include "platform/random.h"

namespace mossgate {

void Pcg32Random::Seed(uint32_t seed) {
  state_ = 0;
  // The increment must be odd for the state to run through its full period.
  inc_ = (static_cast<uint64_t>(seed) << 1u) | 1u;
  Next();
  state_ += 0x853c49e6748fea9bULL + seed;
  Next();
}

uint32_t Pcg32Random::Next() {
  uint64_t old = state_;
  state_ = old * 6364136223846793005ULL + inc_;
  uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
  uint32_t rot = static_cast<uint32_t>(old >> 59u);
  // The mask keeps the shift below 32 when rot is 0.
  return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

int Pcg32Random::Random(int n) {
  if (n < 1) return 0;
  uint32_t bound = static_cast<uint32_t>(n);
  // Reject the low values that would make some results more likely.
  uint32_t threshold = (0u - bound) % bound;
  // For n = 10 the threshold is 2^32 mod 10 = 6: values 0 to 5 are drawn again, and the rest
  // divide evenly among ten results.
  for (;;) {
    uint32_t r = Next();
    if (r >= threshold) return static_cast<int>(r % bound);
  }
}

}  // namespace mossgate
