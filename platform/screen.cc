/*
 * Keeps the screen's cells, cursor and transcript in step, and converts CP437 bytes for front ends
 * that need Unicode or ASCII. Put hands its byte to Write, which records the text in the
 * transcript first and then fills cells, going through LineFeed to wrap and ScrollUp to scroll.
 * Window and cursor are absolute and 1-based, so cell accesses subtract 1. Between calls the
 * cursor stays inside the window, and Write relies on that to advance.
 */
#include "platform/screen.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace mossgate {

Screen::Screen() {
  for (auto& row : cells_) row.fill(Cell{});
}

void Screen::Typed(std::string_view bytes, bool bytewise) {
  // Only a window that starts on the bottom row is left out; the end position stands still
  // meanwhile.
  if (win_top_ == kRows) return;
  transcript_.append(bytes);
  transcript_end_ += bytes.size();
  const size_t size = transcript_.size();
  if (size <= 2 * kTranscriptKept) return;
  // Bytes written one by one drop back to kTranscriptKept each time they
  // pass twice that.
  size_t keep = kTranscriptKept;
  // A single Write must keep what the same bytes would leave one at a time. At 16385 bytes the
  // excess is 0 and 8192 stay; at 24577 it is 8192 and 16384 stay; at 24578 it wraps to 0 and 8192
  // stay again.
  if (bytewise) keep += (size - 2 * kTranscriptKept - 1) % (kTranscriptKept + 1);
  transcript_.erase(0, size - keep);
}

std::string_view Screen::TranscriptFrom(uint64_t pos) const {
  // Position of the oldest kept byte, since the end counts the dropped ones too.
  uint64_t kept_from = transcript_end_ - transcript_.size();
  std::string_view kept(transcript_);
  // A pos equal to TranscriptEnd gives an empty view; a larger one makes substr throw. The view
  // points into transcript_, so it must be used before the next call that adds to it.
  return pos <= kept_from ? kept : kept.substr(static_cast<size_t>(pos - kept_from));
}

void Screen::Put(uint8_t c) {
  char byte = static_cast<char>(c);
  Write(std::string_view(&byte, 1));
}

void Screen::Write(std::string_view text) {
  if (text.empty()) return;
  ++version_;
  Typed(text, true);
  const uint8_t attr = Attr();
  // Bell, backspace, line feed and carriage return, the bytes that move the cursor or ring instead
  // of filling a cell.
  const auto acts = [](uint8_t c) { return c == 7 || c == 8 || c == 10 || c == 13; };
  const char* next = text.data();
  const char* const end = next + text.size();
  while (next < end) {
    uint8_t c = static_cast<uint8_t>(*next);
    if (acts(c)) {
      ++next;
      if (c == 7) ++bells_;
      // The backspace only moves; the glyph there stays until something overwrites it.
      if (c == 8 && cur_x_ > win_left_) --cur_x_;
      if (c == 10) LineFeed();
      if (c == 13) cur_x_ = win_left_;
      continue;
    }
    // Glyphs as far as the row goes, kept apart from the members so the
    // compiler need not load them again for every cell.
    Cell* row = cells_[cur_y_ - 1].data();
    int x = cur_x_;
    // The checks run in this order so that no byte past the end is read. The last one also loads
    // c, which the body then stores.
    while (next < end && x <= win_right_ && !acts(c = static_cast<uint8_t>(*next))) {
      row[x - 1] = Cell{c, attr};
      ++x;
      ++next;
    }
    cur_x_ = x;
    // The wrap comes at once, not with the next glyph: 80 glyphs from column 1 of a full-width
    // window leave the cursor at column 1 of the next row.
    if (cur_x_ > win_right_) {
      cur_x_ = win_left_;
      LineFeed();
    }
  }
}

// Leaves the column alone; callers that want the left edge set cur_x_ themselves.
void Screen::LineFeed() {
  if (cur_y_ < win_bottom_) {
    ++cur_y_;
  } else {
    ScrollUp();
  }
}

void Screen::ScrollUp() {
  const int width = win_right_ - win_left_ + 1;
  static_assert(std::is_trivially_copyable_v<Cell>);
  // Rows lie one after another in the array, so only a full-width window is one unbroken block. A
  // narrower one must move row by row to spare the cells beside it.
  if (width == kCols) {
    // Whole rows move in one go.
    std::memmove(&cells_[win_top_ - 1], &cells_[win_top_], sizeof cells_[0] * (win_bottom_ - win_top_));
  } else {
    for (int y = win_top_; y < win_bottom_; ++y) {
      std::memmove(&cells_[y - 1][win_left_ - 1], &cells_[y][win_left_ - 1], sizeof(Cell) * width);
    }
  }
  // In a one-row window nothing was moved above, and this blanking is the whole scroll.
  std::fill_n(&cells_[win_bottom_ - 1][win_left_ - 1], width, Cell{' ', Attr()});
}

void Screen::SetWindow(int left, int top, int right, int bottom) {
  if (left < 1 || top < 1 || right > kCols || bottom > kRows || left > right || top > bottom) return;
  ++version_;
  win_left_ = left;
  win_top_ = top;
  win_right_ = right;
  win_bottom_ = bottom;
  cur_x_ = left;
  cur_y_ = top;
}

void Screen::ClearWindow() {
  ++version_;
  Typed("\r\n");
  for (int y = win_top_; y <= win_bottom_; ++y) {
    for (int x = win_left_; x <= win_right_; ++x) cells_[y - 1][x - 1] = Cell{' ', Attr()};
  }
  cur_x_ = win_left_;
  cur_y_ = win_top_;
}

void Screen::ClearToEol() {
  ++version_;
  for (int x = cur_x_; x <= win_right_; ++x) cells_[cur_y_ - 1][x - 1] = Cell{' ', Attr()};
}

void Screen::GotoXY(int x, int y) {
  int ax = win_left_ + x - 1;
  int ay = win_top_ + y - 1;
  // Checked before anything changes, so a refused move leaves cursor, version and transcript
  // alone. It also keeps the blank counts below from going negative.
  if (x < 1 || y < 1 || ax > win_right_ || ay > win_bottom_) return;
  ++version_;
  // The transcript text depends on the old cursor, so it is built before cur_x_ and cur_y_ are
  // set. Going back from column 6 to 2 in a window starting at column 1 gives a carriage return
  // and one blank.
  if (ay != cur_y_) {
    Typed(std::string("\r\n").append(static_cast<size_t>(ax - win_left_), ' '));
  } else if (ax > cur_x_) {
    Typed(std::string(static_cast<size_t>(ax - cur_x_), ' '));
  } else if (ax < cur_x_) {
    Typed(std::string("\r").append(static_cast<size_t>(ax - win_left_), ' '));
  }
  cur_x_ = ax;
  cur_y_ = ay;
}

std::string Screen::RowText(int row) const {
  std::string s;
  for (const Cell& c : cells_[row - 1]) s.push_back(static_cast<char>(c.ch));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

char32_t Cp437ToUnicode(uint8_t c) {
  // Entry 0 is a plain blank, so bytes 0 and 32 share a code point.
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
  static const char kHigh[] =
      "CueaaaaceeeiiiAA"
      "EaAooouuyOUcLYPf"
      "aiounNao?--%%!<>"
      "###|++++++|+++++"
      "++++-++++++++=++"
      "+++++++++++#####"
      "aBGpSsutFTOd8fen"
      "=+><||/~o..vn2# ";
  // 128 characters, one for each byte from 0x80 up, plus the terminating null.
  static_assert(sizeof kHigh == 129);
  if (c == 0) return ' ';
  if (c < 32) return '*';
  if (c == 127) return '^';
  if (c < 128) return static_cast<char>(c);
  return kHigh[c - 128];
}

// The lead byte tells the length and each following byte carries six bits: 0x2591 becomes E2 96
// 91.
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

}  // namespace mossgate
