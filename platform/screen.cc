#include "platform/screen.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <numeric>
#include <type_traits>

namespace mossgate {

Screen::Screen() {
  for (auto& row : cells_) row.fill(Cell{});
  std::iota(row_of_.begin(), row_of_.end(), uint8_t{0});
}

void Screen::Typed(std::string_view bytes, bool bytewise) {
  if (!keep_transcript_ || win_top_ == kRows) return;
  transcript_.append(bytes);
  Kept(bytes.size(), bytewise);
}

void Screen::TypedMove(std::string_view start, size_t blanks) {
  if (!keep_transcript_ || win_top_ == kRows) return;
  transcript_.append(start).append(blanks, ' ');
  Kept(start.size() + blanks, false);
}

void Screen::Kept(size_t added, bool bytewise) {
  transcript_end_ += added;
  const size_t size = transcript_.size();
  if (size <= 2 * kTranscriptKept) return;
  // Bytes written one by one drop back to kTranscriptKept each time they
  // pass twice that.
  size_t keep = kTranscriptKept;
  if (bytewise) keep += (size - 2 * kTranscriptKept - 1) % (kTranscriptKept + 1);
  transcript_.erase(0, size - keep);
}

std::string_view Screen::TranscriptFrom(uint64_t pos) const {
  uint64_t kept_from = transcript_end_ - transcript_.size();
  std::string_view kept(transcript_);
  return pos <= kept_from ? kept : kept.substr(static_cast<size_t>(pos - kept_from));
}

void Screen::Put(uint8_t c) {
  char byte = static_cast<char>(c);
  Write(std::string_view(&byte, 1));
}

void Screen::Write(std::string_view text) { Write(text, {}); }

namespace {

// Bell, backspace, line feed and carriage return, as bits of a mask. None
// is kInert or above, so eight bytes at once can be seen to hold none.
constexpr uint8_t kInert = 14;
constexpr uint32_t kActing = 1u << 7 | 1u << 8 | 1u << 10 | 1u << 13;
static_assert(kActing >> kInert == 0);
constexpr bool Acts(uint8_t c) { return c < kInert && ((kActing >> c) & 1) != 0; }

// GCC's and Clang's vector types (the shuffle needs GCC 12 or Clang). Their
// lanes are bytes in memory order, so the cells come out alike whatever the
// machine's byte order.
using Bytes8 = uint8_t __attribute__((vector_size(8)));
using Bytes16 = uint8_t __attribute__((vector_size(16)));

// Eight cells as a row keeps them: a byte and its attribute each.
Bytes16 EightCells(Bytes8 bytes, Bytes8 attrs) {
  static_assert(sizeof(Screen::Cell) == 2 && offsetof(Screen::Cell, ch) == 0);
  return __builtin_shufflevector(bytes, attrs, 0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15);
}

// Shows the glyphs from p on, up to stop or the first byte that acts, from
// cell on in attr; returns where it stopped. Text is mostly glyphs, so it
// goes eight bytes at a time while they hold no byte below kInert, each eight
// made into their cells at once, and byte by byte from where they do.
const char* ShowGlyphs(const char* p, const char* const stop, Screen::Cell* cell, uint8_t attr) {
  const Bytes8 attrs = Bytes8{} + attr;
  for (; stop - p >= 8; p += 8, cell += 8) {
    Bytes8 bytes;
    std::memcpy(&bytes, p, sizeof bytes);
    const auto low = bytes < kInert;
    uint64_t any;
    static_assert(sizeof low == sizeof any);
    std::memcpy(&any, &low, sizeof any);
    if (any != 0) break;
    const Bytes16 cells = EightCells(bytes, attrs);
    std::memcpy(static_cast<void*>(cell), &cells, sizeof cells);
  }
  for (; p < stop && !Acts(static_cast<uint8_t>(*p)); ++p)
    *cell++ = Screen::Cell{static_cast<uint8_t>(*p), attr};
  return p;
}

}  // namespace

// Built into Write: a run changes colour every few bytes, and a call for
// each piece costs more than placing most of them.
[[gnu::always_inline]] inline void Screen::Place(const char* next, const char* const end) {
  const uint8_t attr = Attr();
  while (next < end) {
    const uint8_t c = static_cast<uint8_t>(*next);
    if (Acts(c)) {
      ++next;
      if (c == 7) ++bells_;
      if (c == 8 && cur_x_ > win_left_) --cur_x_;
      if (c == 10) LineFeed();
      if (c == 13) cur_x_ = win_left_;
      continue;
    }
    // Glyphs as far as the row goes.
    Cell* const cell = Row(cur_y_) + (cur_x_ - 1);
    const char* const stop =
        ShowGlyphs(next, next + std::min<ptrdiff_t>(end - next, win_right_ - cur_x_ + 1), cell, attr);
    const ptrdiff_t n = stop - next;
    next = stop;
    cur_x_ += static_cast<int>(n);
    if (cur_x_ > win_right_) {
      cur_x_ = win_left_;
      LineFeed();
    }
  }
}

void Screen::Write(std::string_view text, std::span<const ColoursFrom> colours) {
  if (!text.empty()) {
    ++version_;
    Typed(text, true);
  }
  const char* const begin = text.data();
  const char* next = begin;
  for (const ColoursFrom& c : colours) {
    const char* to = begin + std::min<size_t>(c.at, text.size());
    Place(next, to);
    next = to;
    SetForeground(c.fg);
    SetBackground(c.bg);
  }
  Place(next, begin + text.size());
}

void Screen::LineFeed() {
  if (cur_y_ < win_bottom_) {
    ++cur_y_;
  } else {
    ScrollUp();
  }
}

void Screen::ScrollUp() {
  const int width = win_right_ - win_left_ + 1;
  if (width == kCols) {
    // The top row's cells come back in at the bottom. Through the data: a
    // window of the last row alone moves nothing from one past its end.
    uint8_t* const rows = row_of_.data();
    const uint8_t top = rows[win_top_ - 1];
    std::memmove(rows + (win_top_ - 1), rows + win_top_, static_cast<size_t>(win_bottom_ - win_top_));
    rows[win_bottom_ - 1] = top;
  } else {
    static_assert(std::is_trivially_copyable_v<Cell>);
    for (int y = win_top_; y < win_bottom_; ++y) {
      std::memmove(Row(y) + (win_left_ - 1), Row(y + 1) + (win_left_ - 1), sizeof(Cell) * width);
    }
  }
  Blank(win_bottom_, win_left_, win_right_);
}

void Screen::Blank(int y, int from, int to) {
  // Eight at a time from a pattern held in a register: a plain fill builds
  // it on the stack, and every store waits on that.
  Cell* cell = Row(y) + (from - 1);
  Cell* const end = Row(y) + to;
  const Cell blank{' ', Attr()};
  const Bytes16 blanks = EightCells(Bytes8{} + blank.ch, Bytes8{} + blank.attr);
  for (; end - cell >= 8; cell += 8) std::memcpy(static_cast<void*>(cell), &blanks, sizeof blanks);
  for (; cell < end; ++cell) *cell = blank;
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
    Blank(y, win_left_, win_right_);
  }
  cur_x_ = win_left_;
  cur_y_ = win_top_;
}

void Screen::ClearToEol() {
  ++version_;
  Blank(cur_y_, cur_x_, win_right_);
}

void Screen::GotoXY(int x, int y) {
  int ax = win_left_ + x - 1;
  int ay = win_top_ + y - 1;
  if (x < 1 || y < 1 || ax > win_right_ || ay > win_bottom_) return;
  ++version_;
  if (ay != cur_y_) {
    TypedMove("\r\n", static_cast<size_t>(ax - win_left_));
  } else if (ax > cur_x_) {
    TypedMove("", static_cast<size_t>(ax - cur_x_));
  } else if (ax < cur_x_) {
    TypedMove("\r", static_cast<size_t>(ax - win_left_));
  }
  cur_x_ = ax;
  cur_y_ = ay;
}

std::string Screen::RowText(int row) const {
  std::string s;
  for (const Cell& c : std::span(Row(row), kCols)) s.push_back(static_cast<char>(c.ch));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace mossgate
