// CP437, the PC character set every text of the game is written in: the
// glyph of each byte as a Unicode character, the nearest ASCII letter, and
// the way back from a character to its byte. The caller's line, the local
// console and the keyboard all take their glyphs from here.
#pragma once

#include <cstdint>
#include <string>

namespace mossgate {

// Unicode code point of a CP437 byte's glyph (0 is a blank, 1 to 31 the
// PC's pictures, 127 the house).
char32_t Cp437ToUnicode(uint8_t c);
// The ASCII character closest to a CP437 byte's glyph: boxes become + - |
// and =, blocks #, accented letters their plain ones.
char Cp437ToAscii(uint8_t c);
// The CP437 byte whose glyph is the given character, for the upper half
// (128 to 255) only, or 0: ASCII stands for itself, and a glyph of the
// lower half is a control byte when typed.
uint8_t UnicodeToCp437(char32_t c);
// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t c);

}  // namespace mossgate
