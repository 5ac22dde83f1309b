#include "platform/screen.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <numeric>
#include <type_traits>
#include <utility>

#include "base/short_copy.h"

namespace mossgate {

Screen::Screen() { std::iota(row_of_.begin(), row_of_.end(), uint8_t{0}); }

void Screen::Typed(std::string_view bytes, bool bytewise) {
  if (!keep_transcript_ || win_top_ == kRows) return;
  transcript_.append(bytes);
  Kept(bytes.size(), bytewise);
}

void Screen::TypedMoveTo(int ax, int ay) {
  if (!keep_transcript_) return;
  if (ay != cur_y_) {
    TypedMove("\r\n", static_cast<size_t>(ax - win_left_));
  } else if (ax > cur_x_) {
    TypedMove("", static_cast<size_t>(ax - cur_x_));
  } else if (ax < cur_x_) {
    TypedMove("\r", static_cast<size_t>(ax - win_left_));
  }
}

void Screen::TypedMove(std::string_view start, size_t blanks) {
  if (win_top_ == kRows) return;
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

void Screen::Write(std::string_view text) { Write(text, {}); }

namespace {

// Bell, backspace, line feed and carriage return, as bits of a mask. None
// is kInert or above, so sixteen bytes at once can be seen to hold none.
constexpr uint8_t kInert = 14;
constexpr uint32_t kActing = 1u << 7 | 1u << 8 | 1u << 10 | 1u << 13;
static_assert(kActing >> kInert == 0);
constexpr bool Acts(uint8_t c) { return c < kInert && ((kActing >> c) & 1) != 0; }

// GCC's and Clang's vector type (the shuffle needs GCC 12 or Clang). Its
// lanes are bytes in memory order, so the cells come out alike whatever the
// machine's byte order.
using Bytes16 = uint8_t __attribute__((vector_size(16)));

Bytes16 Load16(const void* from) {
  Bytes16 v;
  std::memcpy(&v, from, sizeof v);
  return v;
}

// Sixteen bytes and their attributes as the cells a row keeps, a byte and
// its attribute each: the first eight cells, then the next eight.
Bytes16 FirstEight(Bytes16 bytes, Bytes16 attrs) {
  static_assert(sizeof(Screen::Cell) == 2 && offsetof(Screen::Cell, ch) == 0);
  return __builtin_shufflevector(bytes, attrs, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
}
Bytes16 NextEight(Bytes16 bytes, Bytes16 attrs) {
  return __builtin_shufflevector(bytes, attrs, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
}

void StoreSixteen(Screen::Cell* cell, Bytes16 first, Bytes16 next) {
  std::memcpy(static_cast<void*>(cell), &first, sizeof first);
  std::memcpy(static_cast<void*>(cell + 8), &next, sizeof next);
}

// Sixteen of an attribute, for every attribute (the background takes
// three bits): a look-up costs less than spreading one over a register.
constexpr auto kSixteenOf = [] {
  std::array<std::array<uint8_t, 16>, 128> t{};
  for (size_t a = 0; a < t.size(); ++a) t[a].fill(static_cast<uint8_t>(a));
  return t;
}();
Bytes16 SixteenOf(uint8_t attr) { return Load16(kSixteenOf[attr & 0x7F].data()); }

// Blanks n cells in attr, eight at a time.
[[gnu::always_inline]] inline void BlankCells(Screen::Cell* cell, int n, uint8_t attr) {
  const Bytes16 blanks = FirstEight(Bytes16{} + uint8_t{' '}, SixteenOf(attr));
  if (n == Screen::kCols) {
    // Written out: a loop costs as much again as the stores.
    [&]<size_t... i>(std::index_sequence<i...>) {
      (std::memcpy(static_cast<void*>(cell + 8 * i), &blanks, sizeof blanks), ...);
    }
    (std::make_index_sequence<Screen::kCols / 8>{});
    return;
  }
  if (n < 8) {
    for (int i = 0; i < n; ++i) cell[i] = Screen::Cell{' ', attr};
    return;
  }
  // The last eight may overlap those before.
  for (int i = 0; n - i > 8; i += 8) std::memcpy(static_cast<void*>(cell + i), &blanks, sizeof blanks);
  std::memcpy(static_cast<void*>(cell + n - 8), &blanks, sizeof blanks);
}

// Which of the sixteen bytes are below kInert: all ones in their byte of
// two words, the first eight in the first.
struct Low {
  explicit Low(Bytes16 bytes) {
    const auto low = bytes < kInert;
    static_assert(sizeof low == sizeof word);
    std::memcpy(word, &low, sizeof word);
  }
  bool Any() const { return (word[0] | word[1]) != 0; }
  // How many bytes come before the first below kInert.
  int Before() const {
    // A word's first byte in memory is its low end on a little-endian machine.
    auto before = [](uint64_t w) {
      return (std::endian::native == std::endian::little ? std::countr_zero(w) : std::countl_zero(w)) / 8;
    };
    return word[0] != 0 ? before(word[0]) : 8 + before(word[1]);
  }
  uint64_t word[2];
};

// Stores the first n (n <= 16) of sixteen cells; the cells after them are
// stored as they were. The mask comes from a table: made in the registers
// it costs more than the store.
void StoreFirst(Screen::Cell* cell, Bytes16 first, Bytes16 next, int n) {
  // From 32 - 2n on: 2n bytes of ones, then zeros.
  static constexpr auto kMasks = [] {
    std::array<uint8_t, 64> m{};
    for (size_t i = 0; i < 32; ++i) m[i] = 0xFF;
    return m;
  }();
  const Bytes16 take_first = Load16(kMasks.data() + (32 - 2 * n));
  const Bytes16 take_next = Load16(kMasks.data() + (48 - 2 * n));
  const Bytes16 held_first = Load16(cell);
  const Bytes16 held_next = Load16(cell + 8);
  StoreSixteen(cell, (first & take_first) | (held_first & ~take_first),
               (next & take_next) | (held_next & ~take_next));
}

// The r bytes from p on (r < 16), then blanks. Only the last of a run
// are read so.
Bytes16 LoadFew(const char* p, size_t r) {
  char b[16];
  std::memset(b, ' ', sizeof b);
  CopyFew(b, p, r);
  return Load16(b);
}

// Shows the glyphs from p on, up to stop or the first byte that acts, from
// cell on, each in its attribute from attrs on; returns where it stopped.
// The bytes up to limit (at or past stop) may be read, sixteen attributes
// from any before stop, and the sixteen cells from any cell shown: the
// last of a piece are stored over what the cells held.
[[gnu::always_inline]] inline const char* ShowGlyphs(const char* p, const char* const stop,
                                                     const char* const limit, Screen::Cell* cell,
                                                     const uint8_t* attrs) {
  // Whole blocks of glyphs first: most of a row is one.
  for (; stop - p > 16; p += 16, attrs += 16, cell += 16) {
    const Bytes16 bytes = Load16(p);
    if (Low(bytes).Any()) break;
    const Bytes16 colours = Load16(attrs);
    StoreSixteen(cell, FirstEight(bytes, colours), NextEight(bytes, colours));
  }
  for (;;) {
    const Bytes16 bytes = limit - p >= 16 ? Load16(p) : LoadFew(p, static_cast<size_t>(limit - p));
    const Bytes16 colours = Load16(attrs);
    const int n = static_cast<int>(std::min<ptrdiff_t>(Low(bytes).Before(), stop - p));
    StoreFirst(cell, FirstEight(bytes, colours), NextEight(bytes, colours), n);
    p += n;
    if (p == stop || Acts(static_cast<uint8_t>(*p))) return p;
    // A byte below kInert that is shown.
    attrs += n;
    cell += n;
    *cell++ = Screen::Cell{static_cast<uint8_t>(*p++), *attrs++};
    if (p == stop) return p;
  }
}

// What Write takes at a time: the attributes of its bytes are set out
// first, and sixteen more after them, so that sixteen can be read from any.
constexpr size_t kPiece = 256;

// Sets attr from filled up to to, thirty-two at a time: up to thirty-two
// past filled and to are written, to be written over by what comes after.
void Fill(uint8_t* attrs, size_t& filled, size_t to, uint8_t attr) {
  // The first thirty-two whatever to is: most colours last fewer bytes.
  const Bytes16 same = SixteenOf(attr);
  size_t i = filled;
  do {
    std::memcpy(attrs + i, &same, sizeof same);
    std::memcpy(attrs + i + 16, &same, sizeof same);
    i += 32;
  } while (i < to);
  filled = std::max(filled, to);
}

}  // namespace

void Screen::Write(std::string_view text, std::span<const ColoursFrom> colours) {
  if (!text.empty()) {
    ++version_;
    Typed(text, true);
  }
  // A run changes colour every few bytes: with each byte's colour set out
  // first, its glyphs are placed as far as the row goes whatever their
  // colours, as many at once as can be.
  auto colour = colours.begin();
  uint8_t attr = Attr();
  for (size_t from = 0; from < text.size(); from += kPiece) {
    const size_t n = std::min(text.size() - from, kPiece);
    // The sixteen after the piece are read, and a fill stores up to
    // thirty-one past where it stops.
    alignas(16) uint8_t attrs[kPiece + 16 + 32];
    size_t filled = 0;
    for (; colour != colours.end() && colour->at < from + n; ++colour) {
      Fill(attrs, filled, std::max<size_t>(colour->at, from) - from, attr);
      attr = AttrOf(colour->fg, colour->bg);
    }
    Fill(attrs, filled, n + 16, attr);
    Place(text.data() + from, n, attrs);
  }
  // Each colour was the current one in its turn; the last stays.
  if (!colours.empty()) {
    SetForeground(colours.back().fg);
    SetBackground(colours.back().bg);
  }
}

void Screen::Place(const char* const begin, size_t n, const uint8_t* const attrs) {
  // In locals: as far as the compiler knows, a cell stored could be one of
  // the members, to be read again after each.
  const char* const end = begin + n;
  const int left = win_left_, right = win_right_;
  int x = cur_x_;
  Cell* row = Row(cur_y_);
  const char* p = begin;
  while (p < end) {
    const uint8_t c = static_cast<uint8_t>(*p);
    if (Acts(c)) {
      if (c == 7) {
        ++bells_;
      } else if (c == 8) {
        if (x > left) --x;
      } else if (c == 10) {
        LineFeed(attrs[p - begin]);
        row = Row(cur_y_);
      } else {
        x = left;
      }
      ++p;
      continue;
    }
    // Glyphs as far as the row goes.
    const char* const stop = ShowGlyphs(p, p + std::min<ptrdiff_t>(end - p, right - x + 1), end,
                                        row + (x - 1), attrs + (p - begin));
    x += static_cast<int>(stop - p);
    p = stop;
    if (x > right) {
      x = left;
      LineFeed(attrs[p - 1 - begin]);
      row = Row(cur_y_);
    }
  }
  cur_x_ = x;
}

void Screen::LineFeed(uint8_t attr) {
  if (cur_y_ < win_bottom_) {
    ++cur_y_;
  } else {
    ScrollUp(attr);
  }
}

void Screen::ScrollUp(uint8_t attr) {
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
  Blank(win_bottom_, win_left_, win_right_, attr);
}

void Screen::Blank(int y, int from, int to, uint8_t attr) {
  BlankCells(Row(y) + (from - 1), to - from + 1, attr);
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
  // In locals, as in Place.
  const uint8_t attr = Attr();
  const int left = win_left_, width = win_right_ - win_left_ + 1, bottom = win_bottom_;
  for (int y = win_top_; y <= bottom; ++y) BlankCells(Row(y) + (left - 1), width, attr);
  cur_x_ = win_left_;
  cur_y_ = win_top_;
}

void Screen::ClearToEol() {
  ++version_;
  Blank(cur_y_, cur_x_, win_right_, Attr());
}

void Screen::GotoXY(int x, int y) {
  // Wide: a position past an int's end is outside too.
  const int64_t ax = int64_t{win_left_} + x - 1;
  const int64_t ay = int64_t{win_top_} + y - 1;
  if (x < 1 || y < 1 || ax > win_right_ || ay > win_bottom_) return;
  ++version_;
  TypedMoveTo(static_cast<int>(ax), static_cast<int>(ay));
  cur_x_ = static_cast<int>(ax);
  cur_y_ = static_cast<int>(ay);
}

std::string Screen::RowText(int row) const {
  std::string s;
  for (const Cell& c : std::span(Row(row), kCols)) s.push_back(static_cast<char>(c.ch));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace mossgate
