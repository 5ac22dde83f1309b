// Copying a few bytes, as the output and the local screen do for nearly
// every piece they take.
#pragma once

#include <cstddef>
#include <cstring>

namespace mossgate {

// The first and the last k of n bytes (k <= n <= 2k), which cover them
// all; both read before either is written, so that no store need wait.
template <size_t k>
[[gnu::always_inline]] inline void CopyEnds(char* to, const char* from, size_t n) {
  char head[k], tail[k];
  std::memcpy(head, from, k);
  std::memcpy(tail, from + n - k, k);
  std::memcpy(to, head, k);
  std::memcpy(to + n - k, tail, k);
}

// Copies n bytes (n <= 16) in two moves of a fixed size that may overlap:
// for the few bytes of a cell, a line end or a colour, a call to copy costs
// more than the copy.
[[gnu::always_inline]] inline void CopyFew(char* to, const char* from, size_t n) {
  if (n >= 8) {
    CopyEnds<8>(to, from, n);
  } else if (n >= 4) {
    CopyEnds<4>(to, from, n);
  } else if (n >= 2) {
    CopyEnds<2>(to, from, n);
  } else if (n == 1) {
    *to = *from;
  }
}

}  // namespace mossgate
