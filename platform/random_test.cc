/*
 * Checks the generator's fixed start, its seeding and the range of its results through the public
 * calls alone.
 */
#include "platform/random.h"

#include <gtest/gtest.h>

#include <array>

namespace mossgate {
namespace {

TEST(Random, FixedStateBeforeSeedingAndSeedsDiffer) {
  Pcg32Random a, b;
  for (int i = 0; i < 50; ++i) EXPECT_EQ(a.Random(1000), b.Random(1000));
  Pcg32Random c, d;
  c.Seed(12345);
  d.Seed(54321);
  int same = 0;
  for (int i = 0; i < 50; ++i) same += c.Random(1000) == d.Random(1000);
  // Two unrelated streams may still agree by chance, about once in 1000 draws, so a few matches
  // are allowed.
  EXPECT_LT(same, 5);
}

TEST(Random, StaysInRangeAndCoversIt) {
  Pcg32Random r;
  for (int n : {1, 2, 9, 16, 38, 99}) {
    std::array<int, 100> hits{};
    for (int i = 0; i < 20000; ++i) {
      int v = r.Random(n);
      ASSERT_GE(v, 0);
      ASSERT_LT(v, n);
      ++hits[static_cast<size_t>(v)];
    }
    // Half the even share is the floor: for n = 99, 20000 / 99 / 2 gives 101 hits.
    for (int v = 0; v < n; ++v) EXPECT_GT(hits[static_cast<size_t>(v)], 20000 / n / 2) << n << " " << v;
  }
  EXPECT_EQ(r.Random(0), 0);
  EXPECT_EQ(r.Random(-3), 0);
}

}  // namespace
}  // namespace mossgate
