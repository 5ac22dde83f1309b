// Game quantities are signed 32-bit. Sums and products that can grow
// without bound (production, loot, transfers) saturate at the type's limits
// instead of wrapping; nothing relies on signed overflow.
#pragma once

#include <cstdint>
#include <limits>

namespace mossgate {

constexpr int32_t Saturate32(int64_t v) {
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

constexpr int16_t Saturate16(int64_t v) {
  if (v > std::numeric_limits<int16_t>::max()) return std::numeric_limits<int16_t>::max();
  if (v < std::numeric_limits<int16_t>::min()) return std::numeric_limits<int16_t>::min();
  return static_cast<int16_t>(v);
}

constexpr int32_t SatAdd(int32_t a, int64_t b) { return Saturate32(int64_t{a} + b); }
constexpr int32_t SatSub(int32_t a, int64_t b) { return Saturate32(int64_t{a} - b); }

// a * b saturated; b may be large, so the product is formed with a check.
constexpr int32_t SatMul(int32_t a, int32_t b) { return Saturate32(int64_t{a} * int64_t{b}); }

}  // namespace mossgate
