/*
 * Parses numbers and splits text by scanning a borrowed view once from left to right, with no
 * state between calls. Results are copies, so they outlive the input, and a rejected number looks
 * the same as a real 0.
 */
#include "base/text.h"

#include <algorithm>

namespace mossgate {

int32_t ParseNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i >= text.size()) return 0;
  uint64_t value = 0;
  if (text[i] == '$') {
    ++i;
    if (i >= text.size()) return 0;
    for (; i < text.size(); ++i) {
      char c = text[i];
      int d;
      if (c >= '0' && c <= '9') {
        d = c - '0';
      } else if (c >= 'a' && c <= 'f') {
        d = c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        d = c - 'A' + 10;
      } else {
        return 0;
      }
      value = value * 16 + static_cast<uint64_t>(d);
      // Checked after each digit, so value stays below 2^32 and the next multiplication by 16
      // cannot wrap.
      if (value > 0xFFFFFFFFull) return 0;
    }
    // The hexadecimal digits are the bit pattern of a signed 32-bit value.
    int32_t v = static_cast<int32_t>(static_cast<uint32_t>(value));
    if (!negative) return v;
    // INT32_MIN has no positive counterpart, so negating it would overflow; "-$FFFFFFFF" gives 1.
    return v == INT32_MIN ? v : -v;
  }
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    // The limit applies before the sign, so "-2147483648" gives 0.
    if (value > 2147483647ull) return 0;
  }
  int32_t v = static_cast<int32_t>(value);
  return negative ? -v : v;
}

std::vector<std::string> SplitTextLines(std::string_view data) {
  return SplitLines(data.substr(0, data.find('\x1a')));
}

std::vector<std::string> SplitLines(std::string_view data) {
  std::vector<std::string> lines;
  size_t i = 0;
  while (i < data.size()) {
    size_t j = i;
    while (j < data.size() && data[j] != '\r' && data[j] != '\n') ++j;
    // Only the stored copy is cut; j is already at the line's end, so the excess is dropped.
    lines.emplace_back(data.substr(i, std::min<size_t>(j - i, 255)));
    // CR is tried before LF, so CR LF ends one line but LF CR ends two.
    if (j < data.size() && data[j] == '\r') ++j;
    if (j < data.size() && data[j] == '\n') ++j;
    i = j;
  }
  return lines;
}

std::string CountOf(int64_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace mossgate
