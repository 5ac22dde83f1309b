// What every menu shows: a centred light-cyan title, then items written as
// "[" key rest, bracket and text in yellow, the key in its own colour, with
// a cursor move or a line end after each; and the time tail of every menu
// prompt.
#pragma once

#include <span>
#include <string_view>

#include "door/door.h"

namespace mossgate {

constexpr int kEndsLine = -1;

// Views, so the lengths of the menus' texts are known when compiled.
struct MenuItem {
  std::string_view open;  // "[", or nothing when the previous text carries it
  std::string_view key;
  std::string_view rest;
  int gap;  // columns the cursor moves after the item; kEndsLine ends the line
  PcColor key_colour = kLightGreen;
};

void WriteMenu(Door& d, const char* title, std::span<const MenuItem> items);

// "  Time: " and the minutes left, "  Which: ", then white for the answer.
void WritePromptTail(Door& d);

}  // namespace mossgate
