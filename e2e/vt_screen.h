// A small terminal emulator for end-to-end tests: it takes what a program
// wrote to its pseudo-terminal (UTF-8 text and the xterm control sequences
// that curses uses) and keeps the screen a person would see, cell by cell
// with colours, so a test can ask what is on the screen instead of
// guessing how the program chose to draw it.
//
// Understood: printable UTF-8 (every character one column wide), CR, LF,
// BS, TAB, BEL; cursor movement (CUP, CUU/CUD/CUF/CUB, CHA, VPA, HPA, CNL,
// CPL, save/restore), erasing (ED, EL, ECH), inserting and deleting (ICH,
// DCH, IL, DL), scrolling (DECSTBM, SU, SD, IND, RI), REP, SGR colours
// (8, 16 and 256-colour forms, bold, reverse), the alternate screen
// (?1049, ?1047, ?47), deferred wrap at the right margin, and the DEC line
// drawing set. Everything else is parsed and ignored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mossgate::e2e {

struct VtCell {
  char32_t ch = U' ';
  int fg = -1;  // -1 the terminal's default, else 0 to 255 as in SGR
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

  void Feed(std::string_view bytes);

  // What is shown now.
  const VtGrid& Current() const { return alternate_active_ ? alternate_ : main_; }
  // The alternate screen as last drawn, also after the program has left it
  // (full-screen programs draw there and leave it on exit).
  const VtGrid& Alternate() const { return alternate_; }
  bool AlternateActive() const { return alternate_active_; }
  // 1-based.
  int CursorCol() const { return x_ + 1; }
  int CursorRow() const { return y_ + 1; }
  int Bells() const { return bells_; }

 private:
  VtGrid& Grid() { return alternate_active_ ? alternate_ : main_; }
  void Print(char32_t c);
  void Control(uint8_t c);
  void Escape(uint8_t c);
  void Csi(uint8_t final);
  void Sgr();
  void SetMode(bool on);
  void LineFeed();
  void ScrollUp(int top, int bottom, int n);
  void ScrollDown(int top, int bottom, int n);
  void EraseCells(int row, int from, int to);  // 0-based, inclusive
  VtCell Blank() const;
  int Param(size_t i, int fallback) const;
  void Clamp();

  enum class State { kText, kEscape, kCsi, kOsc, kOscEscape, kCharset, kSkipOne };

  int cols_, rows_;
  VtGrid main_, alternate_;
  bool alternate_active_ = false;
  int x_ = 0, y_ = 0;  // 0-based
  bool wrap_pending_ = false;
  int top_ = 0, bottom_ = 0;  // scroll region, 0-based inclusive
  VtCell pen_;
  int saved_x_ = 0, saved_y_ = 0;
  VtCell saved_pen_;
  bool dec_graphics_ = false;
  bool autowrap_ = true;
  char32_t last_printed_ = U' ';
  int bells_ = 0;

  State state_ = State::kText;
  std::string params_;
  char private_ = 0;
  std::vector<int> args_;
  char32_t utf8_ = 0;
  int utf8_left_ = 0;
};

}  // namespace mossgate::e2e
