/*
 * Turns the screen model into text row by row: as glyphs with blank rows left out, or as raw bytes
 * with every row kept.
 */
#include "os/screen_text.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>

#include "base/cp437.h"

namespace mossgate {

bool UseLocaleCharset() {
  // Must come before nl_langinfo, which otherwise reports the "C" locale's character set.
  std::setlocale(LC_ALL, "");
  return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

void AppendGlyph(std::string& out, uint8_t c, bool utf8) {
  if (utf8) {
    AppendUtf8(out, Cp437ToUnicode(c));
  } else {
    out.push_back(Cp437ToAscii(c));
  }
}

std::string ScreenRowsText(const Screen& screen, bool utf8) {
  std::string out;
  for (int row = 1; row <= Screen::kRows; ++row) {
    // The length of 2 keeps the NUL in the set; an empty row is skipped too.
    std::string text = screen.RowText(row);
    // A row of NUL cells shows as blanks too.
    if (text.find_first_not_of(std::string(" \0", 2)) == std::string::npos) continue;
    for (char c : text) AppendGlyph(out, static_cast<uint8_t>(c), utf8);
    out.push_back('\n');
  }
  return out;
}

std::string ScreenDump(const Screen& screen) {
  std::string out;
  for (int row = 1; row <= Screen::kRows; ++row) {
    out += screen.RowText(row);
    out.push_back('\n');
  }
  return out;
}

}  // namespace mossgate
