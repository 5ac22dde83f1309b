/*
 * Writes a text, a coloured number and the rest of a line to a Door. The forms that take the
 * text's colour first send it and hand over to the form without it, which leaves one place for the
 * byte order.
 */
#include "session/lines.h"

namespace mossgate {

void WriteFigureLine(Door& d, PcColor text, std::string_view before, PcColor figure, int32_t n,
                     std::string_view after) {
  d.DoorColor(text);
  WriteFigureLine(d, before, figure, n, text, after);
}

void WriteFigureLine(Door& d, std::string_view before, PcColor figure, int32_t n, PcColor text,
                     std::string_view after) {
  d.DoorWrite(before);
  d.DoorColor(figure);
  d.DoorWriteNum(n);
  d.DoorColor(text);
  d.DoorWriteLn(after);
}

void WriteFigureLine(Door& d, PcColor text, std::string_view before, PcColor figure, int32_t n) {
  d.DoorColor(text);
  WriteFigureLine(d, before, figure, n);
}

void WriteFigureLine(Door& d, std::string_view before, PcColor figure, int32_t n) {
  d.DoorWrite(before);
  // This colour stays in force after the line end; nothing here switches back.
  d.DoorColor(figure);
  d.DoorWriteNumLn(n);
}

void WriteCoordinates(Door& d, int32_t x, int32_t y) {
  d.DoorWriteNum(x);
  d.DoorWrite(",");
  d.DoorWriteNum(y);
}

}  // namespace mossgate
