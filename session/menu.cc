#include "session/menu.h"

namespace mossgate {

void WriteMenu(Door& d, const char* title, std::span<const MenuItem> items) {
  d.DoorNewLines(2);
  d.DoorColor(11, 0);
  d.DoorCenter(title);
  d.DoorNewLines(2);
  for (const MenuItem& item : items) {
    if (*item.open != '\0') {
      d.DoorColor(14, 0);
      d.DoorWrite(item.open);
    }
    d.DoorColor(item.key_colour, 0);
    d.DoorWrite(item.key);
    d.DoorColor(14, 0);
    if (item.gap == kEndsLine) {
      d.DoorWriteLn(item.rest);
    } else {
      d.DoorWrite(item.rest);
      if (item.gap > 0) d.DoorCursorRight(item.gap);
    }
  }
}

void WritePromptTail(Door& d) {
  d.DoorColor(14, 0);
  d.DoorWrite("  Time: ");
  d.DoorColor(12, 0);
  d.DoorWriteNum(d.MinutesLeft);
  d.DoorColor(11, 0);
  d.DoorWrite("  Which: ");
  d.DoorColor(15, 0);
}

}  // namespace mossgate
