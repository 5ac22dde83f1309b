// CP437, the PC character set every text of the game is written in: the
// glyph of each byte as a Unicode character, the nearest ASCII letter, and
// the way back from a character to its byte. The caller's line, the local
// console and the keyboard all take their glyphs from here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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

// A CP437 byte as a UTF-8 terminal must get it to show what a PC shows:
// the upper half and the pictures below 32 as their glyphs, and as they
// are the bytes a terminal acts on (NUL, bell, backspace, tab, line feed,
// form feed, carriage return, the end-of-file mark Ctrl-Z, ESC), ASCII
// and DEL. An ANSI sequence is ESC and ASCII, so it passes whole.
std::string_view Cp437LineForm(uint8_t c);
// Appends the line form of every byte of a CP437 text.
void AppendCp437AsUtf8(std::string& out, std::string_view cp437);
// The room WriteCp437AsUtf8 needs for n CP437 bytes: a form is at most
// three bytes, and each is copied in a move of four.
constexpr size_t Utf8RoomFor(size_t n) { return 3 * n + 1; }
// The same into to, which has Utf8RoomFor(cp437.size()) bytes of room;
// returns how many it wrote.
size_t WriteCp437AsUtf8(char* to, std::string_view cp437);

// UTF-8 taken a byte at a time, as it comes from a terminal. Feed returns
// each whole character once its last byte is in, and kNone while one is
// incomplete and for what is not UTF-8: a stray continuation byte, an
// overlong form, a surrogate, a code point past U+10FFFF. A broken sequence
// is dropped whole; the byte that broke it starts afresh.
class Utf8Decoder {
 public:
  static constexpr char32_t kNone = 0xFFFFFFFF;
  char32_t Feed(uint8_t b);
  // A character has begun and not ended.
  bool Pending() const { return need_ > 0; }
  // Drops a character begun and not ended.
  void Reset() { need_ = 0; }

 private:
  char32_t code_ = 0;
  char32_t least_ = 0;  // the smallest code point the length may carry
  int need_ = 0;        // continuation bytes still to come
};

}  // namespace mossgate
