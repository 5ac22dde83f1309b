// The emulator behind the end-to-end tests: if it misreads what curses
// sends, every screen assertion built on it is worthless.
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
  vt.Feed("\x1b[?1049lbye");
  EXPECT_FALSE(vt.AlternateActive());
  EXPECT_EQ(vt.Current().RowText(1), "shell$bye");
  EXPECT_EQ(vt.Alternate().RowText(1), "TITLEY.");
}

}  // namespace
}  // namespace mossgate::e2e
