// The screen a person would see, for end-to-end tests: what a program
// wrote to its pseudo-terminal goes through libvterm, a terminal emulator
// kept by others and used by real terminals, and a test asks what is on the
// screen, cell by cell with colours, instead of guessing how the program
// chose to draw it. Text is UTF-8.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mossgate::e2e {

struct VtCell {
  char32_t ch = U' ';  // 0 in the second column of a wide character
  int fg = -1;         // -1 the terminal's default, 0 to 255 as in SGR, 256 any 24-bit colour
  int bg = -1;
  bool bold = false;
  bool reverse = false;
};

class VtGrid {
 public:
  VtGrid(int cols, int rows);
  int cols() const { return cols_; }
  int rows() const { return rows_; }
  // 1-based.
  const VtCell& At(int col, int row) const { return cells_[Index(col, row)]; }
  VtCell& At(int col, int row) { return cells_[Index(col, row)]; }
  // The row in UTF-8, all columns (trailing blanks included).
  std::string Row(int row) const;
  // The row without trailing blanks.
  std::string RowText(int row) const;
  // The rows without trailing blanks, each ending in a line feed.
  std::string Text() const;
  // Whether some row holds text (blanks count).
  bool Contains(std::string_view text) const;
  // The row and column (1-based) where text first appears, or {0, 0}.
  std::pair<int, int> Find(std::string_view text) const;

 private:
  size_t Index(int col, int row) const { return static_cast<size_t>((row - 1) * cols_ + (col - 1)); }
  int cols_, rows_;
  std::vector<VtCell> cells_;
};

class VtScreen {
 public:
  VtScreen(int cols, int rows);
  ~VtScreen();
  VtScreen(VtScreen&&) noexcept;
  VtScreen& operator=(VtScreen&&) noexcept;

  void Feed(std::string_view bytes);

  // What is shown now.
  const VtGrid& Current() const;
  // Whether a full-screen program's own screen (?1049h and the like) is
  // shown, rather than the one it found.
  bool AlternateActive() const;
  // 1-based.
  int CursorCol() const;
  int CursorRow() const;
  int Bells() const;

 private:
  struct Terminal;
  std::unique_ptr<Terminal> terminal_;
};

}  // namespace mossgate::e2e
