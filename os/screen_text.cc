#include "os/screen_text.h"

namespace mossgate {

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
