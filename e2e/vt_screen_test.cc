// The screen behind the end-to-end tests, over libvterm: if the wrapper
// misreads a cell, a colour or the cursor, every screen assertion built on
// it is worthless.
#include "vt_screen.h"

#include <gtest/gtest.h>

#include <string>

namespace mossgate::e2e {
namespace {

TEST(VtScreen, PlacesTextWrapsLateAndDoesNotScrollAtTheLastCell) {
  VtScreen vt(10, 3);
  vt.Feed("\x1b[3;1H0123456789");  // fills the bottom row
  EXPECT_EQ(vt.Current().RowText(3), "0123456789");
  EXPECT_EQ(vt.Current().RowText(1), "");
  vt.Feed("\x1b[1;9Habc");  // wraps onto the next row only when needed
  EXPECT_EQ(vt.Current().RowText(1), "        ab");
  EXPECT_EQ(vt.Current().RowText(2), "c");
  vt.Feed("\x1b[2;1H\xe2\x96\x91\xc3\xa9x\x1b[3b");
  EXPECT_EQ(vt.Current().RowText(2), "\u2591\u00e9xxxx");
  EXPECT_EQ(vt.CursorCol(), 7);
  EXPECT_EQ(vt.Current().Find("xxx"), (std::pair<int, int>{2, 3}));
}

TEST(VtScreen, ErasesAndScrollsWithinTheRegion) {
  VtScreen vt(5, 4);
  vt.Feed("aaaaa\r\nbbbbb\r\nccccc\r\nddddd");
  vt.Feed("\x1b[2;3r\x1b[3;1H\n");  // line feed at the region's bottom
  EXPECT_EQ(vt.Current().Text(), "aaaaa\nccccc\n\nddddd\n");
  vt.Feed("\x1b[1;3H\x1b[K\x1b[4;2H\x1b[1K");
  EXPECT_EQ(vt.Current().Text(), "aa\nccccc\n\n  ddd\n");
  vt.Feed("\x1b[2;2H\x1b[2P\x1b[2@");
  EXPECT_EQ(vt.Current().RowText(2), "c  cc");
  vt.Feed("\x1b[2J");
  EXPECT_EQ(vt.Current().Text(), "\n\n\n\n");
}

TEST(VtScreen, KeepsColoursAndTheAlternateScreen) {
  VtScreen vt(20, 2);
  vt.Feed("shell$");
  vt.Feed("\x1b[?1049h\x1b[1;1H\x1b[97;44mTITLE\x1b[0m\x1b[38;5;11;48;5;1mY\x1b[39;49m.");
  EXPECT_TRUE(vt.AlternateActive());
  EXPECT_EQ(vt.Current().At(1, 1).fg, 15);
  EXPECT_EQ(vt.Current().At(1, 1).bg, 4);
  EXPECT_EQ(vt.Current().At(6, 1).fg, 11);
  EXPECT_EQ(vt.Current().At(6, 1).bg, 1);
  EXPECT_EQ(vt.Current().At(7, 1).fg, -1);
  EXPECT_FALSE(vt.Current().At(1, 1).bold);
  EXPECT_FALSE(vt.Current().At(1, 1).reverse);
  EXPECT_EQ(vt.Current().RowText(1), "TITLEY.");
  vt.Feed("\x1b[?1049lbye");
  EXPECT_FALSE(vt.AlternateActive());
  EXPECT_EQ(vt.Current().RowText(1), "shell$bye");
  vt.Feed("\x1b[1;7mB\x1b[m");
  EXPECT_TRUE(vt.Current().At(10, 1).bold);
  EXPECT_TRUE(vt.Current().At(10, 1).reverse);
}

TEST(VtScreen, InsertModeLineDrawingAndTheBell) {
  VtScreen vt(12, 2);
  vt.Feed("abcdef\x1b[1;2H\x1b[4hXY\x1b[4lZ");  // inserts, then overwrites again
  EXPECT_EQ(vt.Current().RowText(1), "aXYZcdef");
  EXPECT_EQ(vt.CursorCol(), 5);
  EXPECT_EQ(vt.CursorRow(), 1);
  vt.Feed("\x1b[2;1H\x1b(0lqk\x1b(Bx\a\a");
  EXPECT_EQ(vt.Current().RowText(2), "\u250c\u2500\u2510x");
  EXPECT_EQ(vt.Bells(), 2);
  // A wide character takes two columns; the text after it is found where it is drawn.
  vt.Feed("\x1b[2;6H\xe4\xb8\xad!");
  EXPECT_EQ(vt.Current().Find("!"), (std::pair<int, int>{2, 8}));
}

}  // namespace
}  // namespace mossgate::e2e
