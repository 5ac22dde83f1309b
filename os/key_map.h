// Translation of terminal keys into the local keyboard's two-code form:
// function, cursor and editing keys become 0 followed by their PC scan code.
#pragma once

#include <cstdint>
#include <vector>

namespace mossgate {

// code is what the curses wide-character read returned; function_key tells
// whether it is a KEY_* code rather than a character. Returns the codes
// the door reads, in order; empty for keys that have no meaning to it.
std::vector<int> TranslateKey(uint32_t code, bool function_key);

}  // namespace mossgate
