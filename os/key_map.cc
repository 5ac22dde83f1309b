#include "os/key_map.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include "base/cp437.h"

namespace mossgate {

namespace {

struct ScanCode {
  int key;
  int scan;
};

constexpr ScanCode kScanCodes[] = {
    {KEY_UP, 72},     {KEY_DOWN, 80},  {KEY_LEFT, 75}, {KEY_RIGHT, 77}, {KEY_HOME, 71}, {KEY_END, 79},
    {KEY_PPAGE, 73},  {KEY_NPAGE, 81}, {KEY_IC, 82},   {KEY_DC, 83},    {KEY_BTAB, 15}, {KEY_F(11), 133},
    {KEY_F(12), 134}, {KEY_A1, 71},    {KEY_A3, 73},   {KEY_C1, 79},    {KEY_C3, 81},
};

}  // namespace

std::vector<int> TranslateKey(uint32_t code, bool function_key) {
  if (function_key) {
    int key = static_cast<int>(code);
    if (key == KEY_BACKSPACE) return {8};
    if (key == KEY_ENTER) return {13};
    if (key >= KEY_F(1) && key <= KEY_F(10)) return {0, 59 + key - KEY_F(1)};
    for (const ScanCode& s : kScanCodes) {
      if (s.key == key) return {0, s.scan};
    }
    return {};
  }
  if (code == 127 || code == 8) return {8};
  if (code == 10 || code == 13) return {13};
  if (code < 128) return {static_cast<int>(code)};
  uint8_t b = UnicodeToCp437(static_cast<char32_t>(code));
  if (b == 0) return {};
  return {b};
}

}  // namespace mossgate
