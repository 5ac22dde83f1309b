/*
 * Checks the sysop's view of a screen file by writing bytes into an AnsiScreenWriter and reading
 * the screen model back: characters, attributes, cursor position and bells. Each test makes its
 * own Screen first and then the writer, which keeps a reference to it. Colours, cursor and saved
 * position carry over from one write to the next, so the order of writes within a test matters.
 * The last test sends the installed intro files down the same path and compares them row by row.
 */
#include "door/ansi_screen.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "door/door.h"
#include "testing/fakes.h"

namespace mossgate {
namespace {

using testing::kEsc;

// Packs a cell's colours, background in the high four bits and foreground in the low four: Attr(1,
// 7) is 0x71. The arguments are PC colour numbers, which run in another order than the ANSI ones:
// 33 with bold reads back as 6 + 8 = 14, and 44 as background 1.
uint8_t Attr(int fg, int bg) { return static_cast<uint8_t>(bg << 4 | fg); }

TEST(AnsiScreenWriter, ColoursFollowSgrWithBoldAsBrightAndReverse) {
  Screen screen;
  AnsiScreenWriter w(screen);
  w.Write(kEsc + "[1;33mA" + kEsc + "[0;44mB" + kEsc + "[7mC" + kEsc + "[31mD" + kEsc + "[0mE" + kEsc +
          "[5;1;32;40mF" + kEsc + "[mG");
  EXPECT_EQ(screen.RowText(1), "ABCDEFG");
  EXPECT_EQ(screen.At(1, 1).attr, Attr(14, 0));
  EXPECT_EQ(screen.At(2, 1).attr, Attr(7, 1));
  EXPECT_EQ(screen.At(3, 1).attr, Attr(1, 7));  // reversed: blue on grey
  // Reverse is still on from C, so the new red (4) lands in the background and the blue (1) stays
  // in front.
  EXPECT_EQ(screen.At(4, 1).attr, Attr(1, 4));  // reversed red
  EXPECT_EQ(screen.At(5, 1).attr, Attr(7, 0));
  EXPECT_EQ(screen.At(6, 1).attr, Attr(10, 0));
  EXPECT_EQ(screen.At(7, 1).attr, Attr(7, 0));  // an empty list resets
}

TEST(AnsiScreenWriter, StartsFromTheScreensColours) {
  Screen screen;
  screen.SetForeground(14);
  screen.SetBackground(1);
  AnsiScreenWriter w(screen);
  // The starting 14 counts as colour 6 with bold, so 31 gives red 4 + 8 = 12, still on blue.
  w.Write("a" + kEsc + "[31mb");
  EXPECT_EQ(screen.At(1, 1).attr, Attr(14, 1));
  EXPECT_EQ(screen.At(2, 1).attr, Attr(12, 1));  // bold stays on
}

TEST(AnsiScreenWriter, CursorMovesStayInsideTheWindow) {
  Screen screen;
  screen.SetWindow(1, 1, 80, 24);
  AnsiScreenWriter w(screen);
  struct Step {
    std::string seq;
    int x, y;
  } steps[] = {
      {kEsc + "[5;10H", 10, 5}, {kEsc + "[2A", 10, 3},  {kEsc + "[B", 10, 4},       {kEsc + "[3C", 13, 4},
      {kEsc + "[D", 12, 4},     {kEsc + "[0A", 12, 3},  {kEsc + "[99;99f", 80, 24}, {kEsc + "[30A", 80, 1},
      {kEsc + "[200D", 1, 1},   {kEsc + "[7;3f", 3, 7}, {kEsc + "[H", 1, 1},        {kEsc + "[;5H", 5, 1},
  };
  // The steps share one cursor, each starting where the last one ended, so they cannot be
  // reordered. The sequences name the row first, the struct x first. A missing number counts as 1,
  // and so does the 0 in a move: row 4 becomes row 3.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.seq.substr(1));
    w.Write(s.seq);
    EXPECT_EQ(screen.WhereX(), s.x);
    EXPECT_EQ(screen.WhereY(), s.y);
  }
}

TEST(AnsiScreenWriter, ClearsSavesAndRestores) {
  Screen screen;
  AnsiScreenWriter w(screen);
  w.Write("first line\r\nsecond");
  // The cursor is saved at column 7 of row 2, right after "second". The erase then runs from
  // column 7 of row 1, which takes "line" and leaves "first". The restore brings back the
  // position, while the blue background stays on for the clear below.
  w.Write(kEsc + "[s" + kEsc + "[1;7H" + kEsc + "[44m" + kEsc + "[K" + kEsc + "[uX");
  EXPECT_EQ(screen.RowText(1), "first");
  EXPECT_EQ(screen.At(7, 1).attr, Attr(7, 1));  // erased in the current colours
  EXPECT_EQ(screen.At(80, 1).attr, Attr(7, 1));
  EXPECT_EQ(screen.RowText(2), "secondX");

  w.Write(kEsc + "[2J");
  EXPECT_EQ(screen.RowText(1), "");
  EXPECT_EQ(screen.RowText(2), "");
  EXPECT_EQ(screen.At(40, 12).attr, Attr(7, 1));
  EXPECT_EQ(screen.WhereX(), 1);
  EXPECT_EQ(screen.WhereY(), 1);
}

TEST(AnsiScreenWriter, UnknownAndBrokenSequencesAreDropped) {
  Screen screen;
  AnsiScreenWriter w(screen);
  // Private modes, an erase this screen does not know, a charset escape, a
  // list too long to be real, a scroll region: none of them shows or acts.
  w.Write("a" + kEsc + "[?7h" + kEsc + "[1J" + kEsc + "(B" + kEsc + "[" + std::string(40, '1') + "m" + kEsc +
          "[3;20r" + kEsc + "7b");
  EXPECT_EQ(screen.RowText(1), "ab");
  EXPECT_EQ(screen.At(2, 1).attr, Attr(7, 0));
  // A control byte inside a sequence ends it and is itself shown.
  w.Write(kEsc + "[12\x01" + "c");
  // The literal is split because "\x01c" would be read as the single byte 0x1C.
  EXPECT_EQ(screen.RowText(1),
            "ab\x01"
            "c");
}

TEST(AnsiScreenWriter, ShowsCp437GlyphsAndActsOnLineControls) {
  Screen screen;
  AnsiScreenWriter w(screen);
  // 0x1A and 0x09 must show as glyphs, not end the text or move to a tab stop. The y takes the
  // place of the x, and the bell takes up no cell.
  w.Write("\xdb\xb2\xfe\x1a\x09\r\n  x\by\a");
  EXPECT_EQ(screen.RowText(1), "\xdb\xb2\xfe\x1a\x09");
  EXPECT_EQ(screen.RowText(2), "  y");
  EXPECT_EQ(screen.Bells(), 1);
}

TEST(AnsiScreenWriter, SequencesSplitAcrossWritesStillAct) {
  Screen screen;
  AnsiScreenWriter w(screen);
  std::string bytes = kEsc + "[1;32mG" + kEsc + "[10;20HZ";
  for (char c : bytes) w.Put(static_cast<uint8_t>(c));
  EXPECT_EQ(screen.At(1, 1).ch, 'G');
  EXPECT_EQ(screen.At(1, 1).attr, Attr(10, 0));
  EXPECT_EQ(screen.At(20, 10).ch, 'Z');
}

// Finds the game directory from this source file's own path, so it does not depend on the working
// directory. Binary mode keeps the CR LF pairs as stored. A file that cannot be opened comes back
// as an empty string, which the caller has to check.
std::string GameFile(const std::string& name) {
  std::string here = __FILE__;
  std::ifstream in(here.substr(0, here.rfind("door/")) + "game/" + name, std::ios::binary);
  std::ostringstream data;
  data << in.rdbuf();
  return data.str();
}

// The installed intro screens: the ANSI one draws, within 80 by 24, the same
// picture as its plain twin, in colour, and leaves the terminal reset.
TEST(IntroScreens, AnsiAndPlainShowTheSamePicture) {
  std::string ans = GameFile("MOSSGATE.ANS");
  std::string asc = GameFile("MOSSGATE.ASC");
  ASSERT_FALSE(ans.empty());
  ASSERT_FALSE(asc.empty());
  EXPECT_EQ(ans.substr(ans.size() - 4), kEsc + "[0m");
  EXPECT_EQ(asc.find(kEsc), std::string::npos);
  EXPECT_EQ(asc.find('\x1a'), std::string::npos);
  for (const std::string* file : {&ans, &asc}) {
    for (size_t i = 0; i < file->size(); ++i) {
      if ((*file)[i] == '\n') {
        EXPECT_EQ((*file)[i - 1], '\r') << "at byte " << i;
      }
    }
  }
  Screen screen;
  // Text already on the screen shows up in the row comparison unless the ANSI file clears or
  // overwrites it.
  screen.Write("title screen left over");
  AnsiScreenWriter w(screen);
  w.Write(ans);
  EXPECT_LE(screen.WhereY(), 24);
  std::vector<std::string> plain = SplitTextLines(asc);
  ASSERT_LE(plain.size(), 24u);
  bool coloured = false;
  // Rows below the end of the plain picture are compared too, and must be blank.
  for (int row = 1; row <= Screen::kRows; ++row) {
    std::string expected = row <= static_cast<int>(plain.size()) ? plain[static_cast<size_t>(row - 1)] : "";
    EXPECT_EQ(screen.RowText(row), expected) << "row " << row;
    EXPECT_LE(expected.size(), 79u);
    for (int col = 1; col <= Screen::kCols; ++col) coloured = coloured || screen.At(col, row).attr != 0x07;
  }
  EXPECT_TRUE(coloured);
}

}  // namespace
}  // namespace mossgate
