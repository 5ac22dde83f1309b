// Translation of terminal keys into the local keyboard's two-code form:
// function, cursor and editing keys become 0 followed by their PC scan code.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace mossgate {

// code is what the curses wide-character read returned; function_key tells
// whether it is a KEY_* code rather than a character. Returns the codes
// the door reads, in order; empty for keys that have no meaning to it.
std::vector<int> TranslateKey(uint32_t code, bool function_key);

// The keys a terminal's escape sequence stands for, given what followed the
// ESC so far: complete is false while the sequence has not ended. xterm's
// and the Linux console's function, cursor and editing keys become 0 and
// their scan code; any other sequence stands for no key; ESC and a byte
// that starts none is the key ESC and then that byte.
struct EscapeKeys {
  bool complete = false;
  std::vector<int> keys;
};
EscapeKeys TranslateEscape(std::string_view after_esc);

}  // namespace mossgate
