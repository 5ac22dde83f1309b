/*
 * Feeds TranslateKey and TranslateEscape tables of input and compares the whole vector of codes
 * each returns, so order and length count as well as values. The second test also feeds unfinished
 * sequences and asks that they stay open. Rows are checked with EXPECT, so one failing row does
 * not hide those after it, and the message names the row.
 */
#include "os/key_map.h"

#include <gtest/gtest.h>

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <string>

namespace mossgate {
namespace {

struct KeyCase {
  // Means nothing without function_key: KEY_UP is 259 in ncurses, which as a character would be
  // U+0103.
  uint32_t code;
  bool function_key;
  std::vector<int> expected;
};

TEST(TranslateKey, MapsTerminalKeysOntoTheTwoCodeForm) {
  // Characters go in as Unicode and come out as code page 437 bytes: U+00E9 becomes 130, while the
  // euro sign has no place there and gives no key. F1 to F10 run from 59 to 68, but F11 jumps to
  // 133.
  const KeyCase cases[] = {
      {KEY_F(1), true, {0, 59}},
      {KEY_F(5), true, {0, 63}},
      {KEY_F(9), true, {0, 67}},
      {KEY_F(10), true, {0, 68}},
      {KEY_F(11), true, {0, 133}},
      {KEY_F(12), true, {0, 134}},
      {KEY_UP, true, {0, 72}},
      {KEY_DOWN, true, {0, 80}},
      {KEY_LEFT, true, {0, 75}},
      {KEY_RIGHT, true, {0, 77}},
      {KEY_HOME, true, {0, 71}},
      {KEY_END, true, {0, 79}},
      {KEY_PPAGE, true, {0, 73}},
      {KEY_NPAGE, true, {0, 81}},
      {KEY_IC, true, {0, 82}},
      {KEY_DC, true, {0, 83}},
      {KEY_BACKSPACE, true, {8}},
      {KEY_ENTER, true, {13}},
      {127, false, {8}},
      {8, false, {8}},
      {10, false, {13}},
      {13, false, {13}},
      {27, false, {27}},
      {'a', false, {'a'}},
      {'Z', false, {'Z'}},
      {' ', false, {' '}},
      {3, false, {3}},
      {11, false, {11}},
      {0x00E9, false, {130}},
      {0x2591, false, {176}},
      {0x00A0, false, {255}},
      {0x20AC, false, {}},
      {KEY_RESIZE, true, {}},
      {KEY_MOUSE, true, {}},
      {KEY_F(13), true, {}},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(TranslateKey(c.code, c.function_key), c.expected)
        << "code " << c.code << (c.function_key ? " (function key)" : "");
  }
}

// What a terminal without curses sends for its keys, after the ESC.
TEST(TranslateEscape, FunctionCursorAndEditingKeysOfXtermAndTheLinuxConsole) {
  // An unknown but finished sequence is swallowed, whereas "x" starts none and comes out behind
  // its ESC. The run of twenty digits has no final byte, yet must count as complete, or a reader
  // looping until then would go on taking bytes.
  const std::pair<std::string, std::vector<int>> complete[] = {
      {"[20~", {0, 67}},  // F9
      {"[21~", {0, 68}},  // F10
      {"[15~", {0, 63}},  // F5
      {"OP", {0, 59}},   {"[11~", {0, 59}}, {"[[A", {0, 59}},   {"[[E", {0, 63}},
      {"[A", {0, 72}},   {"OB", {0, 80}},   {"[1;5C", {0, 77}}, {"[D", {0, 75}},
      {"[H", {0, 71}},   {"[4~", {0, 79}},  {"[3~", {0, 83}},   {"[5~", {0, 73}},
      {"[99~", {}},      {"[Z", {}},        {"x", {27, 'x'}},   {"[" + std::string(20, '1'), {}},
  };
  for (const auto& [after, keys] : complete) {
    EscapeKeys got = TranslateEscape(after);
    EXPECT_TRUE(got.complete) << after;
    EXPECT_EQ(got.keys, keys) << after;
  }
  for (const char* begun : {"", "[", "[2", "[20", "O", "[[", "[1;5"}) {
    EXPECT_FALSE(TranslateEscape(begun).complete) << begun;
  }
}

}  // namespace
}  // namespace mossgate
