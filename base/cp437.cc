#include "base/cp437.h"

#include <cstring>

namespace mossgate {

char32_t Cp437ToUnicode(uint8_t c) {
  static const char32_t kLow[32] = {0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
                                    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
                                    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
                                    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
  static const char32_t kHigh[128] = {
      0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
      0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
      0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
      0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
      0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
      0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
      0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
      0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
      0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
      0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};
  if (c < 32) return kLow[c];
  if (c == 127) return 0x2302;
  if (c < 128) return c;
  return kHigh[c - 128];
}

char Cp437ToAscii(uint8_t c) {
  // Eight rows of sixteen, one for each high nibble from 8 to F: 0xCD is index 77, row 4, column
  // 13, which is '='.
  static const char kHigh[] =
      "CueaaaaceeeiiiAA"
      "EaAooouuyOUcLYPf"
      "aiounNao?--%%!<>"
      "###|++++++|+++++"
      "++++-++++++++=++"
      "+++++++++++#####"
      "aBGpSsutFTOd8fen"
      "=+><||/~o..vn2# ";
  // 128 characters and the closing NUL; a character lost or added in an edit stops the build.
  static_assert(sizeof kHigh == 129);
  if (c == 0) return ' ';
  if (c < 32) return '*';
  if (c == 127) return '^';
  if (c < 128) return static_cast<char>(c);
  return kHigh[c - 128];
}

// The caller must pass a valid code point, as neither surrogates nor values past U+10FFFF are
// refused. U+2554 takes the third branch and becomes E2 95 94.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

namespace {

// The bytes a terminal acts on, passed to it as they are.
bool ActsOnTerminal(uint8_t c) {
  return c == 0 || c == 7 || c == 8 || c == 9 || c == 10 || c == 12 || c == 13 || c == 26 || c == 27;
}

struct LineForms {
  char bytes[256][4];  // a form's bytes, and room to copy them in one move
  uint8_t size[256];
};

LineForms MakeLineForms() {
  LineForms f{};
  for (int b = 0; b < 256; ++b) {
    std::string s;
    uint8_t c = static_cast<uint8_t>(b);
    // DEL goes through here as itself, although Cp437ToUnicode has a glyph for it.
    if (ActsOnTerminal(c) || (c >= 32 && c < 128)) {
      s.push_back(static_cast<char>(c));
    } else {
      AppendUtf8(s, Cp437ToUnicode(c));
    }
    // Every glyph in the tables is below U+10000, so a form has at most three bytes and fits its
    // four.
    for (size_t i = 0; i < s.size(); ++i) f.bytes[b][i] = s[i];
    f.size[b] = static_cast<uint8_t>(s.size());
  }
  return f;
}

const LineForms& TheLineForms() {
  static const LineForms forms = MakeLineForms();
  return forms;
}

}  // namespace

std::string_view Cp437LineForm(uint8_t c) {
  const LineForms& f = TheLineForms();
  // The size is given outright because the form of byte 0 is a single NUL, which a search for the
  // end would take as empty. The view stays valid, since the table is static.
  return std::string_view(f.bytes[c], f.size[c]);
}

size_t WriteCp437AsUtf8(char* to, std::string_view cp437) {
  const LineForms& f = TheLineForms();
  // A screen of squares and frames turns a byte in three into glyphs: every
  // form is copied in one move of four bytes, and the next one goes on where
  // it ends.
  char* const start = to;
  for (char ch : cp437) {
    uint8_t c = static_cast<uint8_t>(ch);
    // Always writes four bytes, so up to three past the form's end; the next form overwrites them,
    // and after the last one they fall in the extra byte of Utf8RoomFor.
    std::memcpy(to, f.bytes[c], 4);
    to += f.size[c];
  }
  return static_cast<size_t>(to - start);
}

void AppendCp437AsUtf8(std::string& out, std::string_view cp437) {
  const size_t start = out.size();
  // Grows to the worst case, then cuts back to what was written: for C9 and 'A', seven bytes of
  // room and four kept. The growth may move the buffer, so cp437 must not point into out.
  out.resize(start + Utf8RoomFor(cp437.size()));
  out.resize(start + WriteCp437AsUtf8(out.data() + start, cp437));
}

char32_t Utf8Decoder::Feed(uint8_t b) {
  if (need_ > 0) {
    if ((b & 0xC0) == 0x80) {
      code_ = (code_ << 6) | (b & 0x3F);
      if (--need_ > 0) return kNone;
      bool surrogate = code_ >= 0xD800 && code_ <= 0xDFFF;
      // Checked only once complete: E0 80 AF gives 0x2F, below the 0x800 its length requires, and
      // is dropped.
      return code_ >= least_ && code_ <= 0x10FFFF && !surrogate ? code_ : kNone;
    }
    // Not a continuation byte: the character begun is given up, and b is judged below as a first
    // byte.
    need_ = 0;
  }
  if (b < 0x80) return b;
  // C0 and C1 could only begin overlong forms, so they match no branch and leave nothing pending.
  if (b >= 0xC2 && b <= 0xDF) {
    need_ = 1, code_ = b & 0x1F, least_ = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    need_ = 2, code_ = b & 0x0F, least_ = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    need_ = 3, code_ = b & 0x07, least_ = 0x10000;
  }
  return kNone;
}

uint8_t UnicodeToCp437(char32_t c) {
  if (c < 128) return 0;
  for (int b = 128; b < 256; ++b) {
    if (Cp437ToUnicode(static_cast<uint8_t>(b)) == c) return static_cast<uint8_t>(b);
  }
  return 0;
}

}  // namespace mossgate
