#include "os/screen_text.h"

namespace mossgate {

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

std::string ScreenRowsUtf8(const Screen& screen) {
  std::string out;
  for (int row = 1; row <= Screen::kRows; ++row) {
    std::string text = screen.RowText(row);
    // A row of NUL cells shows as blanks too.
    if (text.find_first_not_of(std::string(" \0", 2)) == std::string::npos) continue;
    for (char c : text) AppendUtf8(out, Cp437ToUnicode(static_cast<uint8_t>(c)));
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
