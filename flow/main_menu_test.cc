/*
 * Drives the main menu over a fake serial line and compares the bytes the caller would get. Three
 * tests call ShowMainMenu directly for its plain, ANSI and expert forms; the others type a command
 * line through Dispatch and look at the output, the session flags, the fleet's position or the
 * files. Each test starts from one commander, ACE at sector 5,12, and expected texts and
 * coordinates build on that. Commands within a test share one session, so what one of them changes
 * is still there for the next. The suite runs twice, once for each value of its Bool parameter.
 */
#include "flow/main_menu.h"

#include <gtest/gtest.h>

#include "testing/fakes.h"
#include "testing/two_commanders.h"

namespace mossgate {
namespace {

using testing::kEsc;
using testing::Visible;

// Matched byte for byte, and its size is also used to cut the menu off the front of a longer
// output. The ANSI form moves the cursor 30 columns where this one has 30 spaces.
const std::string kPlainMenu =
    "\r\n\r\n" + std::string(30, ' ') +
    "MOSS GATE MAIN MENU\r\n\r\n"
    "[A]lly Menu         [B]uy Items         [D]efend Sector     [E]nter a Message\r\n"
    "[F]ight Other Ship  [G]raphic Toggle    [I]nfo on Sectors   [L]and on Sector\r\n"
    "[M]ove              [N]ext Sectors      [O]ccupy Sector     [Q]uit Game\r\n"
    "[R]ank Players      [S]tatus of Empire  [T]ake Fighters     [V]iew Map\r\n"
    "[W]inning Players   [X]pert Mode        [?]Help             [2,4,6,8] Movement\r\n";

// One item as the caller's terminal gets it once bold is on: "[" and the
// text in yellow, the key in light green or (A, L) light blue.
std::string Item(bool bracket, const std::string& key, const std::string& rest, int gap) {
  // No bracket when the item before already ended in "  [": that "[" went out with the earlier
  // text and must not be expected twice.
  std::string s = bracket ? kEsc + "[33m[" : "";
  s += kEsc + (key == "A" || key == "L" ? "[34m" : "[32m") + key + kEsc + "[33m" + rest;
  // A positive gap is a cursor move that fills the 20-column cell: "[A]lly Menu" is 11 wide, so
  // its gap is 9. A negative gap ends the row, and 0 adds nothing because the text brings its own
  // spaces.
  if (gap > 0) s += kEsc + "[" + std::to_string(gap) + "C";
  if (gap < 0) s += "\r\n";
  return s;
}

class MainMenu : public testing::TwoCommanderGame {
 protected:
  void SetUp() override {
    rig.EmptyGame();
    rig.AddPlayer(1, "JOHN DOE", "ACE", 5, 12);
    rig.s().LoginName = "JOHN DOE";
    rig.s().PlayAs(1);
  }
  // Runs one command line; the bytes the caller got.
  std::string Dispatch(const std::string& keys) {
    StoreSetUp();
    rig.serial.Type(keys);
    rig.Run([&] { DispatchCommand(rig.s()); });
    // Keys must cover each pause or question the command raises and no more, since a leftover key
    // would be read as the start of the next command.
    EXPECT_TRUE(rig.serial.incoming.empty());
    return rig.TakeSent();
  }
};

TEST_P(MainMenu, PlainMenuAndThePromptLine) {
  rig.OpenRemote(false);
  rig.door().MinutesLeft = 37;
  ShowMainMenu(rig.s());
  std::string sent = rig.TakeSent();
  EXPECT_EQ(Visible(sent.substr(0, kPlainMenu.size())), Visible(kPlainMenu));
  // The sector report sits between the items and the prompt line.
  const std::string prompt = "\r\nSector: 5,12  Time: 37  Which: ";
  // Stops the test here on short output: the subtraction below would wrap around and substr would
  // throw.
  ASSERT_GE(sent.size(), prompt.size());
  EXPECT_EQ(Visible(sent.substr(sent.size() - prompt.size())), Visible(prompt));
}

TEST_P(MainMenu, AnsiMenuColoursEveryPiece) {
  rig.OpenRemote(true);
  ShowMainMenu(rig.s());
  std::string sent = rig.TakeSent();
  // Bold is set once, in the heading's colour sequence, so the items after it carry plain colour
  // codes only.
  std::string expected = "\r\n\r\n" + kEsc + "[1;36m" + kEsc + "[30CMOSS GATE MAIN MENU\r\n\r\n" +
                         Item(true, "A", "]lly Menu", 9) + Item(true, "B", "]uy Items", 9) +
                         Item(true, "D", "]efend Sector", 5) + Item(true, "E", "]nter a Message", -1) +
                         Item(true, "F", "]ight Other Ship  [", 0) + Item(false, "G", "]raphic Toggle", 4) +
                         Item(true, "I", "]nfo on Sectors   [", 0) + Item(false, "L", "]and on Sector", -1) +
                         Item(true, "M", "]ove", 14) + Item(true, "N", "]ext Sectors", 6) +
                         Item(true, "O", "]ccupy Sector", 5) + Item(true, "Q", "]uit Game", -1) +
                         Item(true, "R", "]ank Players", 6) + Item(true, "S", "]tatus of Empire  [", 0) +
                         Item(false, "T", "]ake Fighters", 5) + Item(true, "V", "]iew Map", -1) +
                         Item(true, "W", "]inning Players   [", 0) + Item(false, "X", "]pert Mode", 8) +
                         Item(true, "?", "]Help", 13) + Item(true, "2,4,6,8", "] Movement", -1);
  EXPECT_EQ(Visible(sent.substr(0, expected.size())), Visible(expected));
}

TEST_P(MainMenu, ExpertModeLeavesOnlyTheReportAndThePrompt) {
  rig.OpenRemote(false);
  rig.door().MinutesLeft = 37;
  ShowMainMenu(rig.s());
  std::string full = rig.TakeSent();
  rig.s().ExpertMode = true;
  ShowMainMenu(rig.s());
  // Dropping the menu text from the full output leaves the sector report and the prompt, which
  // must be all that expert mode sends.
  EXPECT_EQ(Visible(rig.TakeSent()), Visible(full.substr(kPlainMenu.size())));
}

TEST_P(MainMenu, FirstCharacterSelectsAndTheRestIsIgnored) {
  rig.OpenRemote(false);
  std::string status = Dispatch("s\r");
  EXPECT_NE(status.find(" Name of Commander: ACE"), std::string::npos);
  // Only the echo may differ: "STATUS" is 6 characters and "s" is 1, so cutting those off must
  // leave equal text.
  EXPECT_EQ(Dispatch("STATUS\r").substr(6), status.substr(1));
  EXPECT_NE(Dispatch("r\r").find("Ranking Players.."), std::string::npos);
  EXPECT_NE(Dispatch("RANKINGS\r").find("Ranking Players.."), std::string::npos);
  for (std::string ally : {"a", "A", "ALLY", "ally"}) {
    SCOPED_TRACE(ally);
    EXPECT_NE(Dispatch(ally + "\rq\r").find("ALLY MENU"), std::string::npos);
    EXPECT_FALSE(rig.s().QuitFlag);  // leaving the ally menu is no quit
  }
}

TEST_P(MainMenu, EveryKeyReachesItsOwnAction) {
  rig.OpenRemote(false);
  struct Case {
    // What follows the first Enter answers the action's own question or pause. These answers must
    // leave the fleet at 5,12, where the steps further down begin.
    const char* keys;
    const char* marker;  // written only by that key's action
  } cases[] = {
      {"a\rq\r", "ALLY MENU"},
      {"b\rx\r", "Welcome to the Inter-Galactic Store."},
      {"d\r0\r", "Enter number of fighters to defend sector: "},
      {"e\r\r", "Enter # of player to send message to: "},
      {"f\r", "Sorry, there aren`t any other players in this sector"},
      {"i\r0\r", "Enter the X Coordinate: "},
      {"l\rl\r", "SECTOR MENU"},
      {"m\r\r", "Move: ([N]orth, [E]ast, [S]outh, [W]est):  "},
      {"n\rx", "\r\n   3 4 5 6 7\r\n"},
      {"o\r", "You have controll of this sector already!"},
      {"r\rx", "Ranking Players.."},
      {"s\r", " Name of Commander: ACE"},
      {"t\r0\r", "Enter number of fighters to take from sector: "},
      {"v\rx", "\r\n   1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    std::string sent = Dispatch(c.keys);
    EXPECT_NE(sent.find(c.marker), std::string::npos) << Visible(sent);
    EXPECT_FALSE(rig.s().QuitFlag);
  }
  // The direction digits move one step each, without Enter.
  struct Step {
    const char* key;
    int x, y;
  } steps[] = {{"8", 5, 13}, {"6", 6, 13}, {"2", 6, 12}, {"4", 5, 12}};
  // Each step starts where the last one ended, so the order matters: 8 raises y to 13, 6 raises x
  // to 6, then 2 and 4 undo them.
  for (const Step& st : steps) {
    SCOPED_TRACE(st.key);
    Dispatch(st.key);
    EXPECT_EQ(rig.s().me().FleetX, st.x);
    EXPECT_EQ(rig.s().me().FleetY, st.y);
  }
}

TEST_P(MainMenu, EnterAloneAndUnusedKeysDoNothing) {
  rig.OpenRemote(false);
  GameState before = rig.game();
  // The empty string is Enter alone; 1, 3 and 5 lie between the movement digits; \xfe is negative
  // where char is signed.
  for (std::string key : {"", "c", "H", "j", "K", "p", "U", "y", "Z", "1", "3", "5", "!", "\xfe"}) {
    SCOPED_TRACE(key);
    std::string sent = Dispatch(key + "\r");
    if (key == "U" && shared()) {
      // Off the menu, the list of who is online in shared play.
      EXPECT_NE(sent.find("Commanders Online Now:"), std::string::npos) << Visible(sent);
    } else {
      EXPECT_EQ(Visible(sent), Visible(key + "\r\n\r\n"));
    }
    EXPECT_FALSE(rig.s().QuitFlag);
    EXPECT_FALSE(rig.s().ExpertMode);
    EXPECT_EQ(rig.door().AnsiGraphics, 0);
  }
  // Compares the whole game state with the copy taken before the loop, so a change by any of these
  // keys would show.
  EXPECT_TRUE(rig.game() == before);
}

TEST_P(MainMenu, XAndGToggle) {
  rig.OpenRemote(true);
  Dispatch("x\r");
  EXPECT_TRUE(rig.s().ExpertMode);
  Dispatch("X\r");
  EXPECT_FALSE(rig.s().ExpertMode);

  // White first, then the flip; without ANSI the colour request is silent.
  EXPECT_EQ(Visible(Dispatch("g\r")), Visible("g\r\n" + kEsc + "[1;37m\r\n"));
  EXPECT_EQ(rig.door().AnsiGraphics, 0);
  EXPECT_EQ(Visible(Dispatch("g\r")), Visible("g\r\n\r\n"));
  EXPECT_EQ(rig.door().AnsiGraphics, 1);
}

TEST_P(MainMenu, QuitNeedsAnAnswerThatStartsWithY) {
  rig.OpenRemote(false);
  struct Case {
    std::string keys;
    bool quit;
  } cases[] = {
      {"n\r", false}, {"no\r", false}, {"\r", false},   {"x\r", false},
      {"y\r", true},  {"yes\r", true}, {"Yes\r", true}, {"Y\r", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    // Starts from the opposite value, so the answer has to write the flag both ways: "n" must
    // clear it, not just leave it alone.
    rig.s().QuitFlag = !c.quit;
    std::string sent = Dispatch("q\r" + c.keys);
    // The echo is the answer without its Enter: "yes\r" comes back as "yes", and a bare Enter as
    // nothing.
    std::string echo = c.keys.substr(0, c.keys.size() - 1);
    EXPECT_EQ(Visible(sent), Visible("q\r\n\r\n\r\nAre you sure you want to quit? " + echo + "\r\n\r\n"));
    EXPECT_EQ(rig.s().QuitFlag, c.quit);
  }
}

TEST_P(MainMenu, HelpAndWinnersShowTheirFiles) {
  rig.OpenRemote(false);
  rig.files.files["MOSSGATE.DOC"] = "HOW TO PLAY\r\n";
  rig.files.files["MOSSGATE.HST"] = "07/04/96  JOHN DOE\r\n";
  // Help returns without a pause, so no key follows its Enter; the winners' list needs the extra
  // x.
  EXPECT_EQ(Visible(Dispatch("?\r")), Visible("?\r\n\r\n\r\n\r\nHOW TO PLAY\r\n\r\n"));
  EXPECT_EQ(Visible(Dispatch("w\rx")),
            Visible("w\r\n\r\n\r\n\r\n\r\n\r\n\r\n07/04/96  JOHN DOE\r\nPress any key to continue...\r\n"));
  // A missing history still pauses.
  rig.files.files.erase("MOSSGATE.HST");
  std::string sent = Dispatch("W\rx");
  EXPECT_NE(sent.find("Error With: MOSSGATE.HST\r\nPress any key to continue..."), std::string::npos)
      << Visible(sent);
  // Compared whole, so this also shows that the commands before it in this test wrote no error of
  // their own.
  EXPECT_EQ(rig.files.Get("MOSSGATE.ERR"), "ERROR:5   Invoving: MOSSGATE.HST\r\n");
  ExpectLogged("ERROR:5   Invoving: MOSSGATE.HST");
}

INSTANTIATE_TEST_SUITE_P(BothModes, MainMenu, ::testing::Bool(), testing::ModeName);

}  // namespace
}  // namespace mossgate
