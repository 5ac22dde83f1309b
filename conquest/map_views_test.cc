// Every expected byte below is written out from the rules of the two views,
// not produced by the code under test.
#include <gtest/gtest.h>

#include "conquest/conquest.h"
#include "testing/fakes.h"

namespace mossgate {
namespace {

using testing::kEsc;
using testing::Rig;
using testing::Visible;

const std::string kSq = "\xFE";
// Tens stand above ones. Column x has its digits at character 2x + 2 of a line: two characters of
// row label, then a blank and a square for each column. Column 10 is therefore at character 22,
// after 21 blanks.
const std::string kHeaders =
    "                     1 1 1 1 1 1 1 1 1 1 2 2 2 2 2 2 2 2 2 2 3 3 3 3 3 3 3 3 3\r\n"
    "   1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8\r\n";
const std::string kCharLegend =
    "                * = Your Sectors          @ = Your Allys Sectors\r\n"
    "                - = Un-Occupied Sectors   & = Occupied Sectors\r\n"
    "                      X = Where your Main Fleet is Located\r\n";
// The text is 59 characters long, so centring it on 80 columns leaves 10 free to its left, which
// is the [10C before it in both colour legends.
const std::string kGoods = "Dark Sectors have goods in them that haven`t been picked up";
// Both colour legends start with bold on (the white before them).
const std::string kViewLegend =
    kEsc + "[10C" + kGoods + "\r\n" + kEsc + "[34m     Blue    = Your Sectors       " + kEsc +
    "[31m     Red     = Your Allys Sectors\r\n" + kEsc + "[33m     Yellow  = Un-Occupied Sectors" + kEsc +
    "[35m     Magenta = Occupied Sectors\r\n" + kEsc + "[0;37m" + kEsc +
    "[15C\xDB - Where your Main Fleet is Located\r\n";
// NextSectors indents with cursor moves where ViewMap writes blanks, so the two legends need
// separate strings. The last line takes two moves, 5 and then 15, with light grey selected between
// them, which puts the fleet's mark 5 places further right than in the map's legend.
const std::string kNextLegend =
    kEsc + "[10C" + kGoods + "\r\n" + kEsc + "[34m" + kEsc + "[5CBlue    = Your Sectors" + kEsc + "[7C" +
    kEsc + "[31mRed     = Your Allys Sectors\r\n" + kEsc + "[5C" + kEsc +
    "[33mYellow  = Un-Occupied Sectors" + kEsc + "[5C" + kEsc + "[35mMagenta = Occupied Sectors\r\n" + kEsc +
    "[5C" + kEsc + "[0;37m" + kEsc + "[15C\xDB - Where your Main Fleet is Located\r\n";
const std::string kPause = "Press any key to continue...";
// The fleet's square: grey background, then everything off and bold on.
const std::string kFleetSquare = kEsc + "[34;47m" + kSq + kEsc + "[0m" + kEsc + "[1m";

// Equal bytes; on a difference, where it starts and what surrounds it.
void ExpectSameBytes(const std::string& actual, const std::string& expected) {
  // Leaving here on equality means the scan below stops either at a differing byte or at the end
  // of the shorter string.
  if (actual == expected) return;
  size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  // The test against 40 keeps the unsigned subtraction from wrapping round: a difference at byte
  // 25 shows from 0, one at byte 100 from 60. As from is never past the end of either string,
  // substr cannot throw even when one is a prefix of the other.
  size_t from = at > 40 ? at - 40 : 0;
  // ADD_FAILURE does not end the test, so a loop over cases goes on and reports its later ones
  // too.
  ADD_FAILURE() << "first difference at byte " << at << " of " << actual.size() << " (expected "
                << expected.size() << ")\n  actual:   ..." << Visible(actual.substr(from, 100))
                << "\n  expected: ..." << Visible(expected.substr(from, 100));
}

// A count of 0 or less gives an empty string.
std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The usual order in a test is Start, then Own and the alliance, then Show, whose result is
// compared byte for byte or searched for one row.
class MapViewsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.EmptyGame();
    // The fleets of players 2 and 3 stay at 30,5 and 31,5 throughout. The whole-map tests expect
    // plain neutral squares there, so they also check that other fleets do not show.
    rig.AddPlayer(2, "BOB RAY", "BEE", 30, 5);
    rig.AddPlayer(3, "CAL DEE", "CEE", 31, 5);
    // They own only what a test gives them.
    rig.game().sector(30, 5).Owner = 0;
    rig.game().sector(31, 5).Owner = 0;
    // Player 1 is only added by Start, so a test must call that before it runs a view, which reads
    // the current player's fleet and ally.
    rig.s().CurrentPlayer = 1;
  }
  // The current player, with the fleet on an own sector at (x, y).
  void Start(int x, int y, bool ansi) {
    rig.AddPlayer(1, "ANN LEE", "ACE", x, y);
    rig.OpenRemote(ansi);
  }
  // The owner is narrowed to the stored signed byte, so a test can also pass values that name no
  // player. Leaving out the credits sets them to 0, but StockFighters keeps whatever it held.
  void Own(int x, int y, int owner, int32_t stock_credits = 0) {
    rig.game().sector(x, y).Owner = static_cast<int8_t>(owner);
    rig.game().sector(x, y).StockCredits = stock_credits;
  }
  // Runs a view, with a key for its pause when it makes one; what the
  // caller received.
  std::string Show(void (*view)(Session&), bool pauses = true) {
    // A copy of the whole game, so that a change to any part that the comparison covers is
    // noticed, not just one to the sectors on show.
    GameState before = rig.game();
    // The key has to be waiting before the view runs, since the pause comes inside it.
    if (pauses) rig.serial.Type("k");
    EXPECT_EQ(rig.Run([&] { view(rig.s()); }), std::nullopt);
    // The key must be used up: a view that fails to pause would leave it here. With pauses false
    // nothing was typed, so this says little, and the missing prompt in the expected bytes shows
    // that no pause was made.
    EXPECT_TRUE(rig.serial.incoming.empty());
    EXPECT_TRUE(rig.game() == before) << "a view changes nothing";
    return rig.TakeSent();
  }
  Rig rig;
};

TEST_F(MapViewsTest, CharacterMapWithEveryClassAndTheFleetAtOneOne) {
  Start(1, 1, false);
  Own(2, 1, 1, 5);  // goods make no difference in characters
  rig.game().player(1).Ally = 2;
  Own(38, 16, 2);
  Own(1, 16, 3);
  Own(38, 1, 3);
  // The marks add up to the 38 columns: one of player 3's, 36 neutral and one of the ally's here,
  // and the fleet, one own, 35 neutral and one of player 3's in row 1.
  std::string rows = "16 &" + Repeat(" -", 36) + " @\r\n";
  for (int y = 15; y >= 10; --y) rows += std::to_string(y) + Repeat(" -", 38) + "\r\n";
  for (int y = 9; y >= 2; --y) rows += std::string(" ").append(std::to_string(y)) + Repeat(" -", 38) + "\r\n";
  rows += " 1 X *" + Repeat(" -", 35) + " &\r\n";
  // On a plain terminal clearing the screen comes out as three line breaks; the fourth is the one
  // ViewMap adds before its first row.
  ExpectSameBytes(Show(ViewMap),
                  "\r\n\r\n\r\n" + std::string("\r\n") + rows + kHeaders + "\r\n\r\n" + kCharLegend + kPause);
}

TEST_F(MapViewsTest, CharacterMapAtTheOtherCornerAndTheMiddle) {
  // Only the row with the fleet is written out, in line; the loop builds the others as wholly
  // neutral.
  struct Case {
    int x, y;
    bool expert;
    int row;
    std::string line;
  } cases[] = {
      {38, 16, false, 16, "16" + Repeat(" -", 37) + " X"},
      {20, 8, false, 8, " 8" + Repeat(" -", 19) + " X" + Repeat(" -", 18)},
      {20, 8, true, 8, " 8" + Repeat(" -", 19) + " X" + Repeat(" -", 18)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    Start(c.x, c.y, false);
    rig.s().ExpertMode = c.expert;
    std::string rows;
    for (int y = 16; y >= 1; --y) {
      std::string label = std::string(y < 10 ? " " : "").append(std::to_string(y));
      rows += (y == c.row ? c.line : label + Repeat(" -", 38)) + "\r\n";
    }
    // Expert mode leaves the legend out but still pauses.
    std::string legend = c.expert ? "" : "\r\n\r\n" + kCharLegend;
    ExpectSameBytes(Show(ViewMap), "\r\n\r\n\r\n\r\n" + rows + kHeaders + legend + kPause);
    // The fleet's sector belongs to player 1, so left as it is it would show as * in the next
    // case, where a neutral mark is expected.
    rig.game().sector(c.x, c.y) = Sector{};
  }
}

TEST_F(MapViewsTest, ColourMapWithEveryClassAndTheFleetOnGrey) {
  Start(38, 16, true);
  rig.game().player(1).Ally = 2;
  Own(1, 16, 1, 1);  // one credit in stock: dark blue
  Own(2, 16, 1);
  Own(3, 16, 2);
  Own(4, 16, 2, 7);  // dark red
  Own(5, 16, 3);
  rig.game().sector(5, 16).StockFighters = 9;  // another's goods do not show
  std::string expected = kEsc + "[2J";
  // Five squares with an owner, 32 neutral ones and the fleet make 38. Each dark shade has a raw
  // [0m ahead of its colour code, sent by Select, and the code itself then switches bold off again
  // because the door does not know of the raw one.
  expected += "\r\n" + kEsc + "[1;37m16" + kEsc + "[0m" + kEsc + "[0;34m " + kSq + kEsc + "[34m " + kSq +
              kEsc + "[1;31m " + kSq + kEsc + "[0m" + kEsc + "[0;31m " + kSq + kEsc + "[1;35m " + kSq + kEsc +
              "[33m" + Repeat(" " + kSq, 32) + " " + kFleetSquare;
  // The fleet ended row 16, so the door has to send bold anew with white, and yellow is selected
  // by the first square. From row 14 on, RowStart selects yellow again after the label and the
  // squares add no code of their own.
  expected += "\r\n" + kEsc + "[1;37m15" + kEsc + "[33m" + Repeat(" " + kSq, 38);
  for (int y = 14; y >= 10; --y)
    expected += "\r\n" + kEsc + "[37m" + std::to_string(y) + kEsc + "[33m" + Repeat(" " + kSq, 38);
  for (int y = 9; y >= 1; --y)
    expected += "\r\n" + kEsc + "[37m " + std::to_string(y) + kEsc + "[33m" + Repeat(" " + kSq, 38);
  // The legend ends in light grey with bold off, so the prompt's colour needs the 1; in front. In
  // expert mode the headers come last, bold is still on and [35m is enough.
  expected += "\r\n" + kEsc + "[37m" + kHeaders + "\r\n" + kViewLegend + kEsc + "[1;35m" + kPause;
  ExpectSameBytes(Show(ViewMap), expected);
}

TEST_F(MapViewsTest, ColourMapAtTheOtherCornerAndTheMiddle) {
  const std::string neutral_row = kEsc + "[33m" + Repeat(" " + kSq, 38);
  {
    SCOPED_TRACE("1,1");
    Start(1, 1, true);
    std::string expected = kEsc + "[2J" + "\r\n" + kEsc + "[1;37m16" + neutral_row;
    for (int y = 15; y >= 10; --y) expected += "\r\n" + kEsc + "[37m" + std::to_string(y) + neutral_row;
    for (int y = 9; y >= 2; --y) expected += "\r\n" + kEsc + "[37m " + std::to_string(y) + neutral_row;
    // RowStart has already selected yellow when the fleet's square comes first, hence the [33m
    // before its blank. After that square the colour in force is unknown, so yellow is sent in
    // full for the other 37.
    expected +=
        "\r\n" + kEsc + "[37m 1" + kEsc + "[33m " + kFleetSquare + kEsc + "[1;33m" + Repeat(" " + kSq, 37);
    expected += "\r\n" + kEsc + "[37m" + kHeaders + "\r\n" + kViewLegend + kEsc + "[1;35m" + kPause;
    ExpectSameBytes(Show(ViewMap), expected);
    rig.game().sector(1, 1) = Sector{};
  }
  {
    SCOPED_TRACE("20,8 expert");
    rig.s().ExpertMode = true;
    Start(20, 8, true);
    // The view above left bold on, and without this the first label would come as [37m instead of
    // [1;37m.
    rig.door().BrightOn = 0;  // as a session starts
    std::string expected = kEsc + "[2J" + "\r\n" + kEsc + "[1;37m16" + neutral_row;
    for (int y = 15; y >= 10; --y) expected += "\r\n" + kEsc + "[37m" + std::to_string(y) + neutral_row;
    expected += "\r\n" + kEsc + "[37m 9" + neutral_row;
    expected += "\r\n" + kEsc + "[37m 8" + kEsc + "[33m" + Repeat(" " + kSq, 19) + " " + kFleetSquare + kEsc +
                "[1;33m" + Repeat(" " + kSq, 18);
    for (int y = 7; y >= 1; --y) expected += "\r\n" + kEsc + "[37m " + std::to_string(y) + neutral_row;
    expected += "\r\n" + kEsc + "[37m" + kHeaders + "\r\n" + kEsc + "[35m" + kPause;
    ExpectSameBytes(Show(ViewMap), expected);
  }
}

// One own sector among the neutral ones, at places on either side of
// where squares are compared eight at a time: the colour changes there and
// back, and nowhere else.
TEST_F(MapViewsTest, AColourChangeMidRowIsSentWhereTheSquareIs) {
  Start(1, 1, true);
  rig.s().ExpertMode = true;
  // From column 1, RunEnd compares columns 2 to 9, 10 to 17, 18 to 25 and 26 to 33 as words, then
  // 34 to 38 singly. The list takes first and last places of words, one inside a word and two in
  // the tail.
  for (int x : {2, 8, 9, 10, 16, 17, 18, 30, 37, 38}) {
    SCOPED_TRACE(x);
    Own(x, 16, 1);
    rig.door().BrightOn = 0;  // as a session starts
    std::string row =
        "\r\n" + kEsc + "[1;37m16" + kEsc + "[33m" + Repeat(" " + kSq, x - 1) + kEsc + "[34m " + kSq;
    // At column 38 no square follows, so no change back to yellow is sent in this row.
    if (x < MapWidth) row += kEsc + "[33m" + Repeat(" " + kSq, MapWidth - x);
    std::string sent = Show(ViewMap);
    // The first line break found is the one before row 16 and the second ends that row, so only
    // the clear code and row 16 are compared.
    EXPECT_EQ(sent.substr(0, sent.find("\r\n", sent.find("\r\n") + 2)), kEsc + "[2J" + row);
    Own(x, 16, 0);
  }
}

// The window at both corners and in the middle, in both renderings. The
// same map serves both: colour 1 and 9 are own sectors with and without
// goods, 4 and 12 the ally's, 13 another player's.
TEST_F(MapViewsTest, NextSectorsWindowsAreCutAtTheEdges) {
  // In the colour cases a row can open with two codes: RowStart selects the last row's colour
  // again, then the first square changes it, as with [31m and [33m in row 2 at 1,1. There the rows
  // 0 and -1 below the map each leave one blank and no line break, which together indent the
  // column numbers by two.
  struct Case {
    int x, y;
    bool ansi, expert;
    std::string expected;
  } cases[] = {
      {1, 1, false, false,
       "\r\n\r\n\r\n"
       " 3 - - @\r\n"
       " 2 - & -\r\n"
       " 1 X * -\r\n"
       "   1 2 3\r\n\r\n" +
           kCharLegend + "\r\n\r\n" + kPause},
      {1, 1, true, false,
       "\r\n\r\n\r\n" + kEsc + "[1;37m 3" + kEsc + "[33m " + kSq + " " + kSq + kEsc + "[31m " + kSq + "\r\n" +
           kEsc + "[37m 2" + kEsc + "[31m" + kEsc + "[33m " + kSq + kEsc + "[35m " + kSq + kEsc + "[33m " +
           kSq + "\r\n" + kEsc + "[37m 1" + kEsc + "[33m " + kFleetSquare + kEsc + "[0m" + kEsc + "[34m " +
           kSq + kEsc + "[1;33m " + kSq + "\r\n" + kEsc + "[37m " + kEsc + "[33m" + kEsc + "[37m " + kEsc +
           "[33m" + kEsc + "[37m 1 2 3\r\n\r\n" + kNextLegend + "\r\n\r\n" + kEsc + "[1;35m" + kPause},
      {38, 16, false, false,
       "\r\n\r\n\r\n"
       "\r\n"
       "\r\n"
       "16 - - X\r\n"
       "15 & - -\r\n"
       "14 - - -\r\n"
       "   6 7 8\r\n\r\n" +
           kCharLegend + "\r\n\r\n" + kPause},
      {38, 16, true, true,
       "\r\n\r\n\r\n" + kEsc + "[1;37m\r\n" + kEsc + "[37m\r\n" + kEsc + "[37m16" + kEsc + "[33m " + kSq +
           " " + kSq + " " + kFleetSquare + "\r\n" + kEsc + "[1;37m15" + kEsc + "[35m " + kSq + kEsc +
           "[33m " + kSq + " " + kSq + "\r\n" + kEsc + "[37m14" + kEsc + "[33m " + kSq + " " + kSq + " " +
           kSq + "\r\n" + kEsc + "[37m   6 7 8\r\n\r\n\r\n\r\n"},
      {20, 8, false, false,
       "\r\n\r\n\r\n"
       "10 - - - - -\r\n"
       " 9 - - - - -\r\n"
       " 8 - @ X @ -\r\n"
       " 7 - - - - -\r\n"
       " 6 - - - - -\r\n"
       "   8 9 0 1 2\r\n\r\n" +
           kCharLegend + "\r\n\r\n" + kPause},
      {20, 8, true, false,
       "\r\n\r\n\r\n" + kEsc + "[1;37m10" + kEsc + "[33m" + Repeat(" " + kSq, 5) + "\r\n" + kEsc + "[37m 9" +
           kEsc + "[33m" + Repeat(" " + kSq, 5) + "\r\n" + kEsc + "[37m 8" + kEsc + "[33m " + kSq + kEsc +
           "[0m" + kEsc + "[0;31m " + kSq + " " + kFleetSquare + kEsc + "[1;31m " + kSq + kEsc + "[33m " +
           kSq + "\r\n" + kEsc + "[37m 7" + kEsc + "[33m" + Repeat(" " + kSq, 5) + "\r\n" + kEsc + "[37m 6" +
           kEsc + "[33m" + Repeat(" " + kSq, 5) + "\r\n" + kEsc + "[37m   8 9 0 1 2\r\n\r\n" + kNextLegend +
           "\r\n\r\n" + kEsc + "[1;35m" + kPause},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + (c.ansi ? " colour" : " characters"));
    // Players 2 and 3 need not be added again, since a view goes by the owner byte of a sector and
    // reads no player's record but the current one's.
    rig.EmptyGame();
    Start(c.x, c.y, c.ansi);
    rig.door().BrightOn = 0;  // as a session starts
    rig.s().ExpertMode = c.expert;
    rig.game().player(1).Ally = 2;
    // The first three fall in the window at 1,1, the next in the one at 38,16 and the last two on
    // either side of the fleet at 20,8, so no case sees another's sectors.
    Own(2, 1, 1, 1);
    Own(2, 2, 3);
    Own(3, 3, 2);
    Own(36, 15, 3);
    Own(19, 8, 2, 50);
    Own(21, 8, 2);
    // NextSectors pauses only outside expert mode, unlike ViewMap, which pauses in both.
    ExpectSameBytes(Show(NextSectors, !c.expert), c.expected);
  }
}

// A row that ends on a dark square starts the next one with that colour
// again, bold switched off first as for every dark square.
TEST_F(MapViewsTest, ADarkColourIsSelectedAgainAtTheNextRowStart) {
  Start(20, 8, true);
  rig.door().BrightOn = 0;  // as a session starts
  rig.s().ExpertMode = true;
  rig.game().player(1).Ally = 2;
  // Column 22 is the last of the window, which runs from 18 to 22, so the dark square is the one
  // whose colour is still in force when the row ends.
  Own(22, 9, 1, 5);
  Own(22, 7, 2, 5);
  const std::string dark_blue = kEsc + "[0m" + kEsc + "[0;34m";
  const std::string dark_red = kEsc + "[0m" + kEsc + "[0;31m";
  const std::string four = Repeat(" " + kSq, 4);
  std::string expected = "\r\n\r\n\r\n";
  expected += kEsc + "[1;37m10" + kEsc + "[33m" + Repeat(" " + kSq, 5) + "\r\n";
  expected += kEsc + "[37m 9" + kEsc + "[33m" + four + dark_blue + " " + kSq + "\r\n";
  // The label's white turned bold on again, so dark blue is sent with its full reset although the
  // row's first square is yellow and replaces it at once.
  expected += kEsc + "[1;37m 8" + dark_blue + kEsc + "[1;33m" + Repeat(" " + kSq, 2) + " " + kFleetSquare +
              kEsc + "[1;33m" + Repeat(" " + kSq, 2) + "\r\n";
  expected += kEsc + "[37m 7" + kEsc + "[33m" + four + dark_red + " " + kSq + "\r\n";
  expected += kEsc + "[1;37m 6" + dark_red + kEsc + "[1;33m" + Repeat(" " + kSq, 5) + "\r\n";
  expected += kEsc + "[37m   8 9 0 1 2\r\n\r\n\r\n\r\n";
  ExpectSameBytes(Show(NextSectors, false), expected);
}

TEST_F(MapViewsTest, OnlyAConcludedAllianceShowsAsAlly) {
  Start(20, 8, false);
  Own(21, 8, 2);
  // Only 2 names player 2. Ally 0 is turned into -1 inside Side, which matches no owner, and for
  // the others the sector at 21,8 keeps the look of another player's.
  for (int ally : {2, -2, 0, NoAlly}) {
    SCOPED_TRACE(ally);
    rig.game().player(1).Ally = static_cast<int8_t>(ally);
    std::string sent = Show(NextSectors);
    EXPECT_NE(sent.find(ally == 2 ? " 8 - - X @ -\r\n" : " 8 - - X & -\r\n"), std::string::npos)
        << Visible(sent);
  }
}

// An alliance stored with oneself changes nothing: one's own comes first.
TEST_F(MapViewsTest, OwnSectorsStayOwnWhenTheAllyIsOneself) {
  Start(20, 8, false);
  Own(21, 8, 1);
  // Side tests for the current player before the ally, so both of its writes to entry 1 of the
  // table give the same kind.
  rig.game().player(1).Ally = 1;
  std::string sent = Show(NextSectors);
  EXPECT_NE(sent.find(" 8 - - X * -\r\n"), std::string::npos) << Visible(sent);
}

// A stored owner that names no slot is nobody's, whatever the alliance
// stands at: -1 must not pass for the "no ally" of Ally 0.
TEST_F(MapViewsTest, AnOwnerOutsideTheSlotsShowsUnoccupied) {
  Start(20, 8, false);
  // These are the values next to the range 1 to 99 and the ends of a signed byte. The look-up
  // takes the byte as unsigned, so -1 reads entry 255 and -128 entry 128.
  for (int owner : {-1, 0, 100, 127, -128}) {
    for (int ally : {0, NoAlly, -1}) {
      SCOPED_TRACE(std::to_string(owner) + " ally " + std::to_string(ally));
      rig.game().player(1).Ally = static_cast<int8_t>(ally);
      // The 5 credits make it a sector with goods, which must not change the mark of a neutral one
      // either.
      Own(21, 8, owner, 5);
      std::string sent = Show(NextSectors);
      EXPECT_NE(sent.find(" 8 - - X - -\r\n"), std::string::npos) << Visible(sent);
    }
  }
}

}  // namespace
}  // namespace mossgate
