// The sixteen colours of the PC text palette, as the PC names them; the
// first eight are the backgrounds too. Each name stands for the number the
// screens and the ANSI codes are built on.
#pragma once

#include <cstdint>

namespace mossgate {

enum PcColor : uint8_t {
  kBlack = 0,
  kBlue = 1,
  kGreen = 2,
  kCyan = 3,
  kRed = 4,
  kMagenta = 5,
  kBrown = 6,
  kLightGrey = 7,
  kDarkGrey = 8,
  kLightBlue = 9,
  kLightGreen = 10,
  kLightCyan = 11,
  kLightRed = 12,
  kLightMagenta = 13,
  kYellow = 14,
  kWhite = 15,
};

}  // namespace mossgate
