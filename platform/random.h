// The game's one random generator. Before Seed it is in a fixed state, so the
// first fresh game of an empty directory is always the same map.
#pragma once

#include <cstdint>

namespace mossgate {

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // Uniform on 0 to n - 1; 0 when n is below 1.
  virtual int Random(int n) = 0;
  virtual void Seed(uint32_t seed) = 0;
};

// PCG32 with rejection sampling, so Random(n) has no modulo bias.
class Pcg32Random : public RandomSource {
 public:
  Pcg32Random() { Seed(0); }
  int Random(int n) override;
  void Seed(uint32_t seed) override;
  uint32_t Next();

 private:
  uint64_t state_ = 0;
  uint64_t inc_ = 0;
};

}  // namespace mossgate
