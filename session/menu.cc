/*
 * Writes menus and the tail of their prompt as coloured text. An item's gap decides what follows
 * it: kEndsLine closes the line, a positive gap moves the cursor right, and 0 lets the next item
 * follow at once.
 */
#include "session/menu.h"

namespace mossgate {

void WriteMenu(Door& d, const char* title, std::span<const MenuItem> items) {
  d.DoorNewLines(2);
  d.DoorColor(kLightCyan);
  d.DoorCenter(title);
  d.DoorNewLines(2);
  for (const MenuItem& item : items) {
    if (!item.open.empty()) {
      d.DoorColor(kYellow);
      d.DoorWrite(item.open);
    }
    d.DoorColor(item.key_colour);
    d.DoorWrite(item.key);
    d.DoorColor(kYellow);
    if (item.gap == kEndsLine) {
      d.DoorWriteLn(item.rest);
    } else {
      d.DoorWrite(item.rest);
      if (item.gap > 0) d.DoorCursorRight(item.gap);
    }
  }
}

void WritePromptTail(Door& d) {
  d.DoorColor(kYellow);
  d.DoorWrite("  Time: ");
  d.DoorColor(kLightRed);
  d.DoorWriteNum(d.MinutesLeft);
  d.DoorColor(kLightCyan);
  d.DoorWrite("  Which: ");
  d.DoorColor(kWhite);
}

}  // namespace mossgate
