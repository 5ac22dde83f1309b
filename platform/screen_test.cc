#include "platform/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace mossgate {
namespace {

TEST(Screen, ControlBytesActAndOthersAreGlyphs) {
  Screen s;
  // The backspace steps back onto the b, and the c replaces it.
  s.Write("ab\bc");
  EXPECT_EQ(s.RowText(1), "ac");
  s.Write("\rX");
  EXPECT_EQ(s.RowText(1), "Xc");
  s.Write("\n");
  EXPECT_EQ(s.WhereY(), 2);
  EXPECT_EQ(s.WhereX(), 2);  // line feed keeps the column
  s.Write("\a");
  EXPECT_EQ(s.Bells(), 1);
  s.Put(1);
  s.Put(254);
  EXPECT_EQ(s.At(2, 2).ch, 1);
  EXPECT_EQ(s.At(3, 2).ch, 254);
  // Backspace stops at the window's left edge.
  s.Write("\r\b\b");
  EXPECT_EQ(s.WhereX(), 1);
}

TEST(Screen, WrapsAndScrollsInsideTheWindowOnly) {
  Screen s;
  s.GotoXY(1, 25);
  s.Write("status");
  s.SetWindow(1, 1, 80, 24);
  s.Write(std::string(80, 'a'));
  EXPECT_EQ(s.WhereY(), 2);
  EXPECT_EQ(s.WhereX(), 1);
  for (int i = 0; i < 30; ++i) s.Write("line\r\n");
  EXPECT_EQ(s.RowText(25), "status");
  EXPECT_EQ(s.RowText(24), "");
  EXPECT_EQ(s.RowText(23), "line");

  // A window of the last row alone, as the status line is, scrolls onto
  // itself.
  s.SetWindow(1, 25, 80, 25);
  s.Write(std::string(85, 'n'));
  EXPECT_EQ(s.RowText(25), "nnnnn");
  EXPECT_EQ(s.RowText(24), "");
  EXPECT_EQ(s.RowText(23), "line");
}

TEST(Screen, ColoursAndClearing) {
  Screen s;
  s.SetForeground(14);
  s.SetBackground(9);  // backgrounds are 0 to 7
  s.Write("y");
  // 9 & 7 is 1, so the attribute is 1 << 4 | 14.
  EXPECT_EQ(s.At(1, 1).attr, 0x1E);
  s.SetBackground(1);
  s.ClearWindow();
  EXPECT_EQ(s.At(80, 25).attr, 0x1E);
  EXPECT_EQ(s.At(80, 25).ch, ' ');
  EXPECT_EQ(s.WhereX(), 1);
}

TEST(Screen, InvalidPositionsAreIgnored) {
  Screen s;
  s.GotoXY(10, 5);
  s.GotoXY(0, 3);
  s.GotoXY(81, 3);
  s.GotoXY(3, 26);
  EXPECT_EQ(s.WhereX(), 10);
  EXPECT_EQ(s.WhereY(), 5);
  s.SetWindow(1, 25, 80, 25);
  s.GotoXY(5, 2);
  EXPECT_EQ(s.WhereY(), 1);
  // Far past a window that does not start at the screen's edge.
  s.SetWindow(10, 5, 30, 9);
  s.GotoXY(3, 2);
  s.GotoXY(INT32_MAX, 2);
  s.GotoXY(3, INT32_MAX);
  EXPECT_EQ(s.WhereX(), 3);
  EXPECT_EQ(s.WhereY(), 2);
}

TEST(ScreenTranscript, IsWhatATeletypePrintsWithoutTheStatusLine) {
  Screen screen;
  screen.Write("Name: ab\bc\r\n");
  screen.GotoXY(5, 2);  // along the row
  screen.Write("x");
  screen.GotoXY(2, 2);  // back along it
  screen.Write("y\a");
  screen.GotoXY(3, 4);  // another row
  screen.ClearWindow();
  screen.SetWindow(1, 25, 80, 25);
  screen.Write("status");
  screen.SetWindow(1, 1, 80, 24);
  screen.Write("on");
  // The moves appear as four blanks to column 5, a carriage return and one blank back to column 2,
  // then a line end and two blanks for column 3 of row 4. The clearing adds the next line end.
  // "status" is missing, as its window starts on row 25.
  const std::string typed = "Name: ab\bc\r\n    x\r y\a\r\n  \r\non";
  EXPECT_EQ(std::string(screen.TranscriptFrom(0)), typed);
  EXPECT_EQ(std::string(screen.TranscriptFrom(screen.TranscriptEnd() - 2)), "on");

  // Only the newest bytes are kept; the count goes on.
  std::string lots(3 * Screen::kTranscriptKept, 'z');
  screen.Write(lots);
  EXPECT_EQ(screen.TranscriptEnd(), typed.size() + lots.size());
  std::string_view kept = screen.TranscriptFrom(0);
  // Not an exact size: 29 typed bytes and 24576 more make 24605, of which 8192 + 8220 % 8193 =
  // 8219 stay.
  EXPECT_GE(kept.size(), Screen::kTranscriptKept);
  EXPECT_EQ(kept.find_first_not_of('z'), std::string_view::npos);
}

TEST(ScreenTranscript, IsNotKeptWhenNobodyReadsIt) {
  Screen kept, not_kept;
  not_kept.KeepTranscript(false);
  for (Screen* s : {&kept, &not_kept}) {
    s->Write("ab\r\ncd");
    s->GotoXY(7, 1);
    s->ClearWindow();
    s->Write("e");
  }
  EXPECT_EQ(std::string(kept.TranscriptFrom(0)), "ab\r\ncd\r\n      \r\ne");
  EXPECT_EQ(not_kept.TranscriptEnd(), 0u);
  EXPECT_EQ(not_kept.TranscriptFrom(0), "");
  EXPECT_EQ(not_kept.RowText(1), kept.RowText(1));
  EXPECT_EQ(not_kept.WhereX(), kept.WhereX());
}

// Clearing blanks its cells in the current colours and no others, for
// widths on either side of the eight cells filled at a time and of a
// whole row.
TEST(Screen, ClearingBlanksExactlyItsCells) {
  struct Case {
    int left, right;
    bool to_end_of_row;
    int from_x;  // window-relative, for a clear to the row's end
  } cases[] = {
      {1, 80, false, 1}, {5, 5, false, 1},  {5, 11, false, 1}, {5, 12, false, 1}, {5, 13, false, 1},
      {5, 20, false, 1}, {5, 21, false, 1}, {2, 80, false, 1}, {1, 79, false, 1}, {3, 40, true, 1},
      {3, 40, true, 30}, {3, 40, true, 31}, {3, 40, true, 38}, {1, 80, true, 72}, {1, 80, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.left) + "-" + std::to_string(c.right) + (c.to_end_of_row ? " to end" : "") +
                 " from " + std::to_string(c.from_x));
    Screen s;
    for (int r = 1; r <= Screen::kRows; ++r) {
      s.GotoXY(1, r);
      s.Write(std::string(r == Screen::kRows ? 79 : 80, 'x'));
    }
    s.SetWindow(c.left, 4, c.right, 6);
    s.SetForeground(14);
    s.SetBackground(1);
    if (c.to_end_of_row) {
      s.GotoXY(c.from_x, 2);
      s.ClearToEol();
    } else {
      s.ClearWindow();
    }
    for (int r = 1; r <= Screen::kRows; ++r) {
      for (int col = 1; col <= Screen::kCols; ++col) {
        bool in_window = col >= c.left && col <= c.right && r >= 4 && r <= 6;
        bool cleared = c.to_end_of_row ? r == 5 && col >= c.left + c.from_x - 1 && col <= c.right : in_window;
        bool last = r == Screen::kRows && col == Screen::kCols;
        ASSERT_EQ(s.At(col, r).ch, cleared || last ? ' ' : 'x') << col << "," << r;
        ASSERT_EQ(s.At(col, r).attr, cleared ? 0x1E : 0x07) << col << "," << r;
      }
    }
  }
}

// Windows scrolled one after another, each far enough that only lines
// written on scrolled-in blank rows remain in it; the rows and columns
// outside the window keep what the screen showed before.
TEST(Screen, ScrollingMovesTheWindowsRowsAndNothingElse) {
  struct Window {
    int left, top, right, bottom;
  };
  const std::vector<Window> cases[] = {
      {{1, 1, 80, 24}},
      {{1, 1, 80, 25}, {1, 5, 80, 9}},
      {{1, 5, 80, 9}, {1, 1, 80, 24}, {1, 20, 80, 25}},
      {{10, 5, 30, 9}, {1, 3, 80, 12}, {1, 1, 80, 1}, {75, 1, 80, 25}},
  };
  for (const auto& windows : cases) {
    Screen s;
    std::vector<std::string> rows;
    for (int r = 1; r <= Screen::kRows; ++r) {
      rows.push_back(std::string(79, static_cast<char>('A' + r - 1)));
      s.GotoXY(1, r);
      s.Write(rows.back());
    }
    int colour = 1;
    for (const Window& w : windows) {
      SCOPED_TRACE(std::to_string(w.left) + "," + std::to_string(w.top) + " to " + std::to_string(w.right) +
                   "," + std::to_string(w.bottom));
      s.SetWindow(w.left, w.top, w.right, w.bottom);
      s.SetBackground(colour++);
      const int height = w.bottom - w.top + 1;
      const int width = w.right - w.left + 1;
      const int lines = 2 * height + 1;
      for (int i = 1; i <= lines; ++i) s.Write(std::to_string(i % 10) + "\r\n");
      for (int j = 0; j < height; ++j) {
        std::string shown = j + 1 < height ? std::to_string((lines - height + 2 + j) % 10) : "";
        std::string& row = rows[static_cast<size_t>(w.top - 1 + j)];
        row.resize(Screen::kCols, ' ');
        row.replace(static_cast<size_t>(w.left - 1), static_cast<size_t>(width),
                    shown.append(width - shown.size(), ' '));
        while (!row.empty() && row.back() == ' ') row.pop_back();
      }
      for (int r = 1; r <= Screen::kRows; ++r) EXPECT_EQ(s.RowText(r), rows[static_cast<size_t>(r - 1)]) << r;
      EXPECT_EQ(s.At(w.right, w.bottom).attr, s.Attr());
      if (w.bottom < Screen::kRows) {
        EXPECT_NE(s.At(w.right, w.bottom + 1).attr, s.Attr());
      }
      EXPECT_EQ(s.WhereY(), height);
    }
  }
}

// Everything a reader of the screen can see, cell by cell.
std::string Seen(const Screen& s) {
  std::string out;
  for (int row = 1; row <= Screen::kRows; ++row) {
    for (int col = 1; col <= Screen::kCols; ++col) {
      out.push_back(static_cast<char>(s.At(col, row).ch));
      out.push_back(static_cast<char>(s.At(col, row).attr));
    }
  }
  out +=
      "|" + std::to_string(s.WhereX()) + "," + std::to_string(s.WhereY()) + "|" + std::to_string(s.Bells());
  out += "|" + std::to_string(s.TranscriptEnd()) + "|" + std::string(s.TranscriptFrom(0));
  out += "|" + std::to_string(s.Attr());
  return out;
}

TEST(Screen, ATextWrittenAtOnceWithItsColoursLeavesWhatItsBytesOneByOneLeave) {
  std::string glyphs;
  for (int i = 0; i < 700; ++i) glyphs.push_back(static_cast<char>(32 + i % 200));
  // Every byte below 14 (those that act and those shown) at every place
  // among the glyphs around it, and every byte value once.
  std::string low;
  for (int b = 0; b < 14; ++b) {
    for (int at = 0; at < 9; ++at)
      low += std::string(at, 'g') + static_cast<char>(b) + std::string(16 - at, 'h');
  }
  for (int b = 0; b < 256; ++b) low.push_back(static_cast<char>(b));
  // Runs of every length up to twenty, ended by a byte that acts or
  // followed by one shown.
  for (int n = 1; n <= 20; ++n) low += std::string(n, 'r') + (n % 2 != 0 ? '\r' : '\t');
  // Rows of glyphs and line ends, far longer than the screen takes at a
  // time, with a colour every few bytes, one just after each line end and
  // one where a row of 21 wraps, so that a row scrolled in is blank in the
  // colour of what scrolled it.
  std::string lines;
  std::vector<Screen::ColoursFrom> striped;
  for (int row = 0; row < 30; ++row) {
    striped.push_back({static_cast<uint32_t>(lines.size() + 21), 9, 6});
    lines += glyphs.substr(static_cast<size_t>(row) * 7, 37) + "\r\n";
    striped.push_back(
        {static_cast<uint32_t>(lines.size()), static_cast<uint8_t>(row % 16), static_cast<uint8_t>(row % 8)});
  }
  for (uint32_t at = 1; at < lines.size(); at += 3)
    striped.push_back({at, static_cast<uint8_t>(at % 16), static_cast<uint8_t>(at / 3 % 8)});
  std::sort(striped.begin(), striped.end(), [](const auto& a, const auto& b) { return a.at < b.at; });
  struct Case {
    const char* name;
    int left, top, right, bottom;
    std::string text;
    std::vector<Screen::ColoursFrom> colours = {};
  };
  const Case cases[] = {
      {"wraps and scrolls the whole screen", 1, 1, 80, 24, glyphs + "\r\n" + glyphs},
      {"wraps and scrolls a narrow window", 10, 5, 30, 9, glyphs + "\b\b\rx\n\ay" + glyphs},
      {"control bytes at the edges", 1, 1, 80, 25, "\b\r\n\a" + std::string(80, 'e') + "\n\r\b\a"},
      {"low bytes among glyphs, whole rows", 1, 1, 80, 24, low},
      {"low bytes among glyphs, a narrow window", 3, 2, 13, 20, low},
      // Past twice what the transcript keeps, where it drops back.
      {"a long text", 1, 1, 80, 24, std::string(2 * Screen::kTranscriptKept + 5000, 'q') + glyphs},
      {"colours that change at the start, twice at one byte, at a row's end and after the last byte",
       10,
       5,
       30,
       9,
       glyphs + "\r\nab",
       {{0, 4, 0}, {3, 10, 2}, {3, 12, 7}, {21, 1, 3}, {300, 15, 0}, {702, 7, 1}, {704, 2, 2}}},
      {"a colour every few bytes and after every line end, the whole screen", 1, 1, 80, 24, lines, striped},
      {"a colour every few bytes and after every line end, a narrow window", 10, 5, 30, 9, lines, striped},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen at_once, by_byte;
    for (Screen* s : {&at_once, &by_byte}) {
      s->Write(std::string(Screen::kTranscriptKept + 1000, 'p'));
      s->SetWindow(c.left, c.top, c.right, c.bottom);
      s->SetForeground(14);
      s->SetBackground(1);
    }
    at_once.Write(c.text, c.colours);
    size_t next = 0;
    for (size_t i = 0; i <= c.text.size(); ++i) {
      for (; next < c.colours.size() && c.colours[next].at == i; ++next) {
        by_byte.SetForeground(c.colours[next].fg);
        by_byte.SetBackground(c.colours[next].bg);
      }
      if (i < c.text.size()) by_byte.Put(static_cast<uint8_t>(c.text[i]));
    }
    EXPECT_EQ(Seen(at_once), Seen(by_byte));
  }
}

// The last bytes of a run are read apart from the rest, and the last cells
// of a piece are stored over their neighbours: runs of every short length,
// ending anywhere along a row and at its end, with or without colours and a
// return, on the whole screen and in a window with cells beside it.
TEST(Screen, AShortTextWrittenAtOnceLeavesWhatItsBytesOneByOneLeave) {
  const std::string glyphs = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
  for (const int left : {1, 5}) {
    const int width = left == 1 ? 80 : 36;
    // Scrolled twice, the whole screen keeps row 23 last, and the
    // neighbours of its last cells are past every row.
    Screen before;
    before.Write(std::string(2000, 'o'));
    before.SetWindow(left, 1, left + width - 1, 25);
    before.GotoXY(1, 25);
    before.Write(std::string(200, 'o'));
    for (size_t n = 1; n <= glyphs.size(); ++n) {
      // From the row's start, and with a few cells to the row's end on
      // either side of one and two blocks of sixteen.
      for (const int to_end : {width, 1, 2, 3, 14, 15, 16, 17, 18, 31, 32, 33}) {
        const int from_x = width - to_end + 1;
        for (int kind = 0; kind < 4; ++kind) {
          const bool coloured = kind % 2 != 0, with_return = kind >= 2;
          SCOPED_TRACE(std::to_string(n) + " bytes from " + std::to_string(from_x) + " of " +
                       std::to_string(width) + (coloured ? ", coloured" : "") +
                       (with_return ? ", a return in the middle" : ""));
          std::string text = glyphs.substr(0, n);
          if (with_return) text[n / 2] = '\r';
          std::vector<Screen::ColoursFrom> colours;
          if (coloured)
            colours = {{static_cast<uint32_t>(n / 3), 12, 1}, {static_cast<uint32_t>(n - 1), 3, 4}};
          Screen at_once = before, by_byte = before;
          at_once.GotoXY(from_x, 23);
          by_byte.GotoXY(from_x, 23);
          at_once.Write(text, colours);
          size_t next = 0;
          for (size_t i = 0; i <= text.size(); ++i) {
            for (; next < colours.size() && colours[next].at == i; ++next) {
              by_byte.SetForeground(colours[next].fg);
              by_byte.SetBackground(colours[next].bg);
            }
            if (i < text.size()) by_byte.Put(static_cast<uint8_t>(text[i]));
          }
          EXPECT_EQ(Seen(at_once), Seen(by_byte));
        }
      }
    }
  }
}

}  // namespace
}  // namespace mossgate
