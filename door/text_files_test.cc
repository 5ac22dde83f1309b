/*
 * Checks the paged text display and the screen file display byte for byte against a fake serial
 * line, file store and console held by a Rig. A test opens a remote or local game, makes one
 * display call, then compares what the caller was sent with what the sysop's screen shows. Replies
 * are queued before the call, or typed from the wait hook, because the call goes through its
 * prompts before it returns.
 */
#include <gtest/gtest.h>

#include "door/door.h"
#include "testing/fakes.h"

namespace mossgate {
namespace {

using testing::kEsc;
using testing::Rig;
using testing::ScreenHas;
using testing::Visible;

// 35 characters long; the erase counts and cursor columns expected below rest on that length.
const std::string kPlainPrompt = "More? [Y]es  [N]o  [NS]Non-Stop  : ";
// The prompt as sent while bold is already on (after the text's white).
const std::string kAnsiPrompt = kEsc + "[33mMore? " + kEsc + "[36m[" + kEsc + "[32mY" + kEsc + "[36m]" +
                                kEsc + "[33mes  " + kEsc + "[36m[" + kEsc + "[32mN" + kEsc + "[36m]" + kEsc +
                                "[33mo  " + kEsc + "[36m[" + kEsc + "[32mNS" + kEsc + "[36m]" + kEsc +
                                "[33mNon-Stop  : ";

// One group wipes one column: step back, overwrite with a blank, step back again. The door sends
// one fewer than the cursor column, so 35 groups when the bare prompt leaves it in column 36.
std::string Erase(int groups) {
  std::string s;
  for (int i = 0; i < groups; ++i) s += "\b \b";
  return s;
}

std::string Lines(int from, int to) {
  std::string s;
  for (int i = from; i <= to; ++i) s += std::string("L").append(std::to_string(i)) + "\r\n";
  return s;
}

void OpenWithDoc(Rig& rig, bool ansi, int page_length, int lines) {
  rig.OpenRemote(ansi);
  rig.door().PageLength = static_cast<int16_t>(page_length);
  std::string data;
  for (int i = 1; i <= lines; ++i) data += std::string("L").append(std::to_string(i)) + "\r\n";
  rig.files.files["MOSSGATE.DOC"] = data;
}

std::string ShowDoc(Rig& rig) {
  rig.door().DoorShowTextFile("MOSSGATE.DOC");
  return rig.TakeSent();
}

class TextFile : public ::testing::Test {
 protected:
  void Open(bool ansi, int page_length, int lines) { OpenWithDoc(rig, ansi, page_length, lines); }
  std::string Show() { return ShowDoc(rig); }
  Rig rig;
};

// With 3 lines to a page and 7 in the file, the prompt comes after L3 and L6, and L7 leaves the
// count at 1. Neither the empty reply nor "no" is a bare N, so both go on.
TEST_F(TextFile, PlainPromptIsErasedGroupByGroupForPromptAndReply) {
  Open(false, 3, 7);
  rig.serial.Type("\rno\r");
  EXPECT_EQ(Visible(Show()), Visible("\r\n\r\n\r\n" + Lines(1, 3) + kPlainPrompt + Erase(35) + Lines(4, 6) +
                                     kPlainPrompt + "no" + Erase(37) + Lines(7, 7)));
  // A pause of 10 ms after every group on the caller's line.
  EXPECT_EQ(rig.serial.delay_ms, (35 + 37) * 10);
  // The next line starts over the erased prompt on the sysop's screen too.
  EXPECT_TRUE(ScreenHas(rig.screen(), "L4"));
  EXPECT_FALSE(ScreenHas(rig.screen(), "More?"));
}

TEST_F(TextFile, AnsiEraseMovesBackAndClearsTheLine) {
  Open(true, 2, 3);
  rig.serial.Type("y\r");
  // Prompt and y fill 36 columns, so the cursor stands in column 37 and that number is sent as the
  // move left; the terminal stops at its left edge.
  EXPECT_EQ(Visible(Show()), Visible(kEsc + "[1;37m" + kEsc + "[2J" + Lines(1, 2) + kAnsiPrompt + "y" + kEsc +
                                     "[37D" + kEsc + "[K" + kEsc + "[37m" + Lines(3, 3)));
  int row = 0;
  for (int r = 1; r <= 24; ++r) {
    if (rig.screen().RowText(r).rfind("L3", 0) == 0) row = r;
  }
  ASSERT_NE(row, 0);
  // The search matched only the start of the row; this fails if any of the prompt is left behind
  // L3.
  EXPECT_EQ(rig.screen().RowText(row), "L3");
}

// The sysop's cursor does not follow the line here, so the column is worked out as 35 + 1 + 3 =
// 39.
TEST_F(TextFile, WithoutTheLocalCopyTheColumnComesFromTheReply) {
  Open(true, 2, 2);
  rig.door().LocalDisplay = false;
  rig.serial.Type("abc\r");
  std::string sent = Show();
  EXPECT_NE(sent.find("abc" + kEsc + "[39D" + kEsc + "[K"), std::string::npos) << Visible(sent);
}

TEST(TextFilePaging, AnswersNStopsNsRunsOnAndPageLengthZeroNeverAsks) {
  // Page lengths 0 and -1 never match the line count, which is at least 1 when compared.
  struct Case {
    int page_length, lines;
    std::string keys;
    int prompts;
    int shown;  // lines written
  } cases[] = {
      {3, 7, "n\r", 1, 3},                              // stops at once
      {3, 10, "ns\r", 1, 10},                           // the rest without prompts
      {10, 10, "\r", 1, 10},                            // a prompt after the very last line
      {0, 30, "", 0, 30},                               // never
      {-1, 5, "", 0, 5},      {2, 5, "NO\rx\r", 2, 5},  // NO and anything else go on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Rig rig;
    OpenWithDoc(rig, false, c.page_length, c.lines);
    rig.serial.Type(c.keys);
    std::string sent = ShowDoc(rig);
    size_t prompts = 0;
    for (size_t at = sent.find("More? "); at != std::string::npos; at = sent.find("More? ", at + 1))
      ++prompts;
    EXPECT_EQ(prompts, static_cast<size_t>(c.prompts));
    EXPECT_NE(sent.find("L" + std::to_string(c.shown) + "\r\n"), std::string::npos) << Visible(sent);
    EXPECT_EQ(sent.find("L" + std::to_string(c.shown + 1) + "\r\n"), std::string::npos) << Visible(sent);
    // Nothing follows the prompt after the last line, so the output has to end in its final erase
    // group.
    if (c.page_length == c.lines) {
      EXPECT_EQ(sent.substr(sent.size() - 3), "\b \b");
    }
    EXPECT_TRUE(rig.serial.incoming.empty());
  }
}

TEST_F(TextFile, CtrlZEndsTheFileAndLongLinesAreCut) {
  rig.OpenRemote(false);
  rig.door().PageLength = 23;
  // The literal is split after \x1a because the hex escape would take the C as another digit. B
  // has no line end before the mark and still counts as a line.
  rig.files.files["MOSSGATE.HST"] = "A\r\n" + std::string(300, 'x') +
                                    "\r\nB\x1a"
                                    "C\r\n";
  rig.door().DoorShowTextFile("MOSSGATE.HST");
  EXPECT_EQ(rig.TakeSent(), "\r\n\r\n\r\nA\r\n" + std::string(255, 'x') + "\r\nB\r\n");
}

// The screen is cleared before the file is read, so the three line ends come even when the read
// fails.
TEST_F(TextFile, MissingFileIsLoggedWithCodeFiveAndReported) {
  rig.OpenRemote(false);
  rig.door().DoorShowTextFile("MOSSGATE.DOC");
  EXPECT_EQ(rig.TakeSent(), "\r\n\r\n\r\nError With: MOSSGATE.DOC\r\n");
  EXPECT_EQ(rig.files.Get("MOSSGATE.ERR"), "ERROR:5   Invoving: MOSSGATE.DOC\r\n");
}

class ScreenFile : public ::testing::Test {
 protected:
  Rig rig;
};

TEST_F(ScreenFile, SendsBytesUpToCtrlZAndRendersThemLocally) {
  rig.OpenRemote(true);
  rig.files.files["MOSSGATE.ANS"] =
      kEsc + "[2J" + kEsc + "[1;33mHELLO\r\n" + kEsc + "[0;34m\xdb\xdb" + kEsc + "[0m\x1aSECRET";
  rig.door().DoorShowScreenFile("MOSSGATE.ANS");
  EXPECT_EQ(Visible(rig.TakeSent()),
            Visible(kEsc + "[2J" + kEsc + "[1;33mHELLO\r\n" + kEsc + "[0;34m\xdb\xdb" + kEsc + "[0m"));
  // This picture dates from the last Show, before the status line clears the window, so the art is
  // checked here and not in rig.screen().
  const Screen& seen = rig.console.last_shown;
  EXPECT_EQ(seen.RowText(1), "HELLO");
  // Bold adds 8 to the PC colour: ANSI 33 is 6 there, giving 14, while 34 without bold is 1.
  EXPECT_EQ(seen.At(1, 1).attr, 14);
  EXPECT_EQ(seen.RowText(2), "\xdb\xdb");
  EXPECT_EQ(seen.At(1, 2).attr, 1);
  EXPECT_FALSE(ScreenHas(seen, "SECRET"));
  // Then the status line is drawn again over a cleared window.
  EXPECT_TRUE(ScreenHas(rig.screen(), "->TEST CALLER<-"));
  EXPECT_EQ(rig.screen().RowText(1), "");
  EXPECT_EQ(rig.screen().WindowBottom(), 24);
}

TEST_F(ScreenFile, EmptyFileSendsTheEndMark) {
  rig.OpenRemote(false);
  rig.files.files["MOSSGATE.ASC"] = "";
  rig.door().DoorShowScreenFile("MOSSGATE.ASC");
  EXPECT_EQ(rig.TakeSent(), "\x1a");
}

TEST_F(ScreenFile, WithoutTheLocalCopyOnlyTheCallerGetsIt) {
  rig.OpenRemote(true);
  rig.door().LocalDisplay = false;
  rig.files.files["MOSSGATE.ANS"] = "HELLO";
  rig.door().DoorShowScreenFile("MOSSGATE.ANS");
  EXPECT_EQ(rig.TakeSent(), "HELLO");
  EXPECT_FALSE(ScreenHas(rig.screen(), "HELLO"));
  EXPECT_FALSE(ScreenHas(rig.console.last_shown, "HELLO"));
}

TEST_F(ScreenFile, ALocalGameHoldsTheScreenUntilAKey) {
  rig.OpenLocal(true);
  rig.files.files["MOSSGATE.ANS"] = "WELCOME\r\n";
  bool seen_before_key = false;
  // No key is queued beforehand, so the pause has to wait and the hook sees the screen at that
  // moment; the blank typed there lets the call return.
  rig.wait.on_wait = [&] {
    // The art is still there while the door waits for the key.
    seen_before_key =
        ScreenHas(rig.screen(), "WELCOME") && ScreenHas(rig.screen(), "Press any key to continue...");
    rig.console.Type(" ");
  };
  rig.door().DoorShowScreenFile("MOSSGATE.ANS");
  EXPECT_TRUE(seen_before_key);
  EXPECT_TRUE(rig.console.keys.empty());
  EXPECT_FALSE(ScreenHas(rig.screen(), "WELCOME"));
  EXPECT_TRUE(ScreenHas(rig.screen(), "->TEST CALLER<-"));
}

// The early return comes before the status line is drawn, and nothing is cleared first, so the
// message is all the caller gets.
TEST_F(ScreenFile, MissingFileIsLoggedWithCodeFifteen) {
  rig.OpenRemote(false);
  rig.door().DoorShowScreenFile("MOSSGATE.ASC");
  EXPECT_EQ(rig.TakeSent(), "MOSSGATE.ASC not found.\r\n");
  EXPECT_EQ(rig.files.Get("MOSSGATE.ERR"), "ERROR:15   Invoving: MOSSGATE.ASC\r\n");
  EXPECT_EQ(rig.screen().RowText(25), "");  // no status line
}

}  // namespace
}  // namespace mossgate
