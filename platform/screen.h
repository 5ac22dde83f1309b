// The local console's 80 by 25 text screen as a model: one CP437 byte and
// one attribute per cell, a current window that output scrolls in, and a
// cursor kept relative to that window. Front ends render it; tests read it
// cell by cell.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace mossgate {

class Screen {
 public:
  static constexpr int kCols = 80;
  static constexpr int kRows = 25;

  struct Cell {
    uint8_t ch = ' ';
    uint8_t attr = 0x07;  // background << 4 | foreground
  };

  Screen();

  // Writes one byte at the cursor. Backspace, carriage return, line feed and
  // bell act; every other byte is shown as its glyph.
  void Put(uint8_t c);
  void Write(std::string_view text);
  // Where the colours change in a run of text: from its byte `at` on.
  struct ColoursFrom {
    uint32_t at;
    uint8_t fg, bg;
  };
  // A run written at once, its colours changing where colours say (in
  // order of at): the screen as the writes and colour changes one by one
  // would have left it.
  void Write(std::string_view text, std::span<const ColoursFrom> colours);

  // Window corners are absolute, 1-based and inclusive; invalid ones are
  // ignored. The cursor goes to the window's top-left corner.
  void SetWindow(int left, int top, int right, int bottom);
  // Fills the window with blanks in the current colours; cursor home.
  void ClearWindow();
  // Clears from the cursor to the end of its window row.
  void ClearToEol();
  // Window-relative, 1-based; a position outside the window is ignored.
  void GotoXY(int x, int y);
  int WhereX() const { return cur_x_ - win_left_ + 1; }
  int WhereY() const { return cur_y_ - win_top_ + 1; }
  int WindowLeft() const { return win_left_; }
  int WindowTop() const { return win_top_; }
  int WindowRight() const { return win_right_; }
  int WindowBottom() const { return win_bottom_; }

  void SetForeground(int fg) { fg_ = fg & 0x0F; }
  void SetBackground(int bg) { bg_ = bg & 0x07; }
  int Foreground() const { return fg_; }
  int Background() const { return bg_; }
  uint8_t Attr() const { return AttrOf(fg_, bg_); }
  // A cell's attribute for a foreground and a background, as the setters
  // above keep them.
  static constexpr uint8_t AttrOf(int fg, int bg) {
    return static_cast<uint8_t>((bg & 0x07) << 4 | (fg & 0x0F));
  }

  // Absolute, 1-based.
  const Cell& At(int col, int row) const { return Row(row)[col - 1]; }
  // The characters of an absolute row, trailing blanks removed.
  std::string RowText(int row) const;

  // What was written as a teletype prints it, for a terminal that cannot
  // place its cursor: the bytes with backspace, carriage return, line feed
  // and bell, a line end for a cleared window, blanks (after a carriage
  // return when going back) for a cursor moved along its row, and a line
  // end for a move to another row. The one-row window of the status line is
  // left out. TranscriptEnd counts every byte ever written there; the last
  // kTranscriptKept of them stay to be read.
  static constexpr size_t kTranscriptKept = 8192;
  uint64_t TranscriptEnd() const { return transcript_end_; }
  // The kept bytes from position pos on (from the oldest kept when pos is
  // older).
  std::string_view TranscriptFrom(uint64_t pos) const;
  // Whether the transcript is kept (it is from the start). Only a console
  // that prints as a teletype reads it, and keeping it costs about as much
  // as placing the glyphs; while it is not kept nothing is added.
  void KeepTranscript(bool keep) { keep_transcript_ = keep; }

  // Bells rung so far; the front end sounds the new ones.
  int Bells() const { return bells_; }
  // Grows on every change, so a front end redraws only when needed.
  uint64_t Version() const { return version_; }

 private:
  // Cells past the last row's end, for the blocks a row's glyphs are stored
  // in: a block that runs past a row keeps what the cells there held.
  static constexpr int kSpareCells = 16;

  // Places the n bytes from begin on, each in its attribute in attrs, which
  // goes on for sixteen more, to be read and not placed.
  void Place(const char* begin, size_t n, const uint8_t* attrs);
  // The line feed at a window's last row scrolls it, and the row that comes
  // in is blank in attr.
  void LineFeed(uint8_t attr);
  void ScrollUp(uint8_t attr);
  // Blanks in attr from column from to column to of row y.
  void Blank(int y, int from, int to, uint8_t attr);
  // Adds to the transcript; bytewise: as if each byte came on its own.
  void Typed(std::string_view bytes, bool bytewise = false);
  // Adds a cursor move to the kept transcript: start, then blanks blanks.
  void TypedMove(std::string_view start, size_t blanks);
  // The move from the cursor to absolute ax, ay as TypedMove adds it.
  void TypedMoveTo(int ax, int ay);
  // Counts what was added and drops what is no longer kept.
  void Kept(size_t added, bool bytewise);

  // The cells of absolute row y (1-based).
  Cell* Row(int y) { return cells_.data() + size_t{row_of_[y - 1]} * kCols; }
  const Cell* Row(int y) const { return cells_.data() + size_t{row_of_[y - 1]} * kCols; }

  std::array<Cell, kRows * kCols + kSpareCells> cells_{};
  // Where each absolute row's cells are kept: a window as wide as the
  // screen scrolls by turning these round rather than moving its cells.
  std::array<uint8_t, kRows> row_of_{};
  int win_left_ = 1, win_top_ = 1, win_right_ = kCols, win_bottom_ = kRows;
  int cur_x_ = 1, cur_y_ = 1;  // absolute
  int fg_ = 7, bg_ = 0;
  int bells_ = 0;
  uint64_t version_ = 0;
  bool keep_transcript_ = true;
  std::string transcript_;
  uint64_t transcript_end_ = 0;
};

}  // namespace mossgate
