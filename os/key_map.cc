/*
 * Turns keyboard input into the key bytes of a DOS console: one byte for a plain key, or 0
 * followed by a scan code for an extended one. TranslateKey takes a curses key code or a Unicode
 * character, and TranslateEscape takes the bytes that came after an ESC. Both give the same pairs
 * for the same key, so their scan numbers must be changed together. Neither keeps state between
 * calls.
 */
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
    // F1 to F10 have consecutive scan codes, so F3 gives 0, 61; F11 and F12 break the run and come
    // from the table.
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
  // A lone 0 would read as the start of an extended pair, so the character is dropped.
  if (b == 0) return {};
  return {b};
}

EscapeKeys TranslateEscape(std::string_view s) {
  auto key = [](int scan) { return EscapeKeys{true, {0, scan}}; };
  auto none = EscapeKeys{true, {}};
  if (s.empty()) return {};
  if (s[0] != '[' && s[0] != 'O') {
    // ESC and then x gives 27, 120.
    EscapeKeys alone{true, {27}};
    for (int k : TranslateKey(static_cast<uint8_t>(s[0]), false)) alone.keys.push_back(k);
    return alone;
  }
  // The Linux console's F1 to F5: ESC [ [ A to E.
  if (s.size() >= 2 && s[0] == '[' && s[1] == '[') {
    if (s.size() < 3) return {};
    return s[2] >= 'A' && s[2] <= 'E' ? key(59 + s[2] - 'A') : none;
  }
  // Parameters (digits and ';'), then the final byte.
  size_t end = 1;
  while (end < s.size() && static_cast<uint8_t>(s[end]) >= 0x20 && static_cast<uint8_t>(s[end]) <= 0x3F)
    ++end;
  // Without a final byte the sequence counts as unfinished, but past 16 bytes it is swallowed
  // without a key.
  if (end >= s.size()) return s.size() > 16 ? none : EscapeKeys{};
  char final = s[end];
  switch (final) {
    case 'A': return key(72);
    case 'B': return key(80);
    case 'C': return key(77);
    case 'D': return key(75);
    case 'H': return key(71);
    case 'F': return key(79);
    case 'P': return key(59);
    case 'Q': return key(60);
    case 'R': return key(61);
    case 'S': return key(62);
    case '~': break;
    default: return none;
  }
  int number = 0;
  // Stops at ';', so "3;5~" is 3 and gives scan code 83; the bound keeps long digit runs from
  // overflowing.
  for (size_t i = 1; i < end && s[i] >= '0' && s[i] <= '9' && number < 100; ++i)
    number = number * 10 + (s[i] - '0');
  struct Tilde {
    int number, scan;
  };
  static constexpr Tilde kTilde[] = {{1, 71},  {2, 82},  {3, 83},  {4, 79},  {5, 73},   {6, 81},  {7, 71},
                                     {8, 79},  {11, 59}, {12, 60}, {13, 61}, {14, 62},  {15, 63}, {17, 64},
                                     {18, 65}, {19, 66}, {20, 67}, {21, 68}, {23, 133}, {24, 134}};
  for (const Tilde& t : kTilde) {
    if (t.number == number) return key(t.scan);
  }
  return none;
}

}  // namespace mossgate
