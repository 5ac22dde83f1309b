// What one player types can reach another player's terminal as a name, an
// alias, a message or a proposal. Control bytes there would act on that
// terminal, so none is kept: no C0 control byte and no DEL. The bytes 128
// to 255 are CP437 letters and stay.
#pragma once

#include <string>
#include <string_view>

namespace mossgate {

// The control byte that begins every ANSI sequence, to the caller, on the
// local screen and in the bulletin.
constexpr char kEsc = 27;

inline bool IsControlByte(int c) { return (c >= 0 && c < 32) || c == 127; }

inline std::string WithoutControlBytes(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (!IsControlByte(static_cast<unsigned char>(c))) out.push_back(c);
  }
  return out;
}

}  // namespace mossgate
