/*
 * Drives the door's sysop chat and shell through a Rig of fakes, and compares the exact bytes sent
 * to the caller with what the local screen shows. Most chat tests hand Run a list of steps, and
 * the wait hook types one step whenever the chat runs out of input, so the order of speakers is
 * fixed. Tests of a session's end go through the rig's own Run instead, which yields the exit
 * status. The shell tests replace run_shell with a function that checks or counts the call, so no
 * interpreter is started.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "door/door.h"
#include "platform/hangup.h"
#include "testing/fakes.h"

namespace mossgate {
namespace {

using testing::Rig;
using testing::Visible;

// What the caller gets before anybody types (ANSI, from the normal state).
const char kChatOpening[] =
    "\r\n\r\n     You are now chatting with the Sysop!\r\n"
    "\r\n\x1b[1;37m\r\n\r\n";

class Chat : public ::testing::Test {
 protected:
  void SetUp() override { rig.OpenRemote(true); }

  // Runs the chat; each time it has nothing to do, the next step types.
  // The sysop's ESC ends it after the last step.
  std::string Run(std::vector<std::function<void()>> steps) {
    // The hook below holds next and steps by reference, so both must outlive each wait of the
    // chat.
    size_t next = 0;
    rig.wait.on_wait = [&] {
      if (next < steps.size()) {
        steps[next++]();
      } else {
        // With no steps at all, the first wait already types this ESC.
        rig.console.Type("\x1b");
      }
    };
    rig.door().DoorChat();
    // The hook refers to variables that end with this call, so it must not stay installed for a
    // later wait.
    rig.wait.on_wait = nullptr;
    std::string sent = rig.TakeSent();
    // sizeof counts the literal's closing NUL, hence the - 1 here and below.
    EXPECT_EQ(sent.substr(0, sizeof kChatOpening - 1), kChatOpening);
    return sent.substr(sizeof kChatOpening - 1);
  }
  std::function<void()> Sysop(const std::string& keys) {
    // keys is captured by value: the word-wrap test stores its steps, and the strings they were
    // made from are gone when they run.
    return [this, keys] { rig.console.Type(keys); };
  }
  std::function<void()> Caller(const std::string& bytes) {
    return [this, bytes] { rig.serial.Type(bytes); };
  }
  // Rows count from 1, so 0 can mean that no row holds the text; of several matches the topmost
  // wins.
  int RowOf(const std::string& text) {
    for (int row = 1; row <= 25; ++row) {
      if (rig.screen().RowText(row).find(text) != std::string::npos) return row;
    }
    return 0;
  }

  Rig rig;
};

TEST_F(Chat, WithoutTheLocalDisplayNothingHappens) {
  rig.door().LocalDisplay = false;
  // The queued ESC would end a chat that did start, so a failure shows in the checks rather than
  // as an endless wait.
  rig.console.Type("hi\x1b");
  rig.door().DoorChat();
  EXPECT_EQ(rig.TakeSent(), "");
  EXPECT_EQ(rig.console.keys.size(), 3u) << "no key is read";
}

TEST_F(Chat, TheExitHintIsForTheSysopOnly) {
  std::string rest = Run({});
  EXPECT_EQ(rest, "");
  EXPECT_NE(RowOf("You are now chatting with the Sysop!"), 0);
  // The hint starts with 12 blanks, so column 13 below is the P of "Press". An empty rest has
  // already shown that none of it went to the caller.
  int hint = RowOf("            Press <ESC> to Exit");
  EXPECT_NE(hint, 0);
  EXPECT_EQ(rig.screen().At(13, hint).attr & 0x0F, 7) << "in the colour before the chat";
}

TEST_F(Chat, ColoursSwitchOnceForEachChangeOfSpeaker) {
  std::string rest = Run({Sysop("ab"), Caller("cd"), Caller("e"), Sysop("f"), Caller("\r")});
  // The opening leaves the sysop's white on, so "ab" needs no colour. "c" brings yellow, "e"
  // nothing new, "f" white, and the caller's Enter yellow again although it shows no character.
  EXPECT_EQ(Visible(rest), Visible("ab\x1b[33mcde\x1b[37mf\x1b[33m\r\n"));
  // Locally too: the sysop in white, the caller in yellow.
  int row = RowOf("abcdef");
  ASSERT_NE(row, 0);
  // find counts from 0 and At from 1. In "abcdef" the c is then at col + 2 and the f at col + 5.
  int col = static_cast<int>(rig.screen().RowText(row).find("abcdef")) + 1;
  EXPECT_EQ(rig.screen().At(col, row).attr & 0x0F, 15);
  EXPECT_EQ(rig.screen().At(col + 2, row).attr & 0x0F, 14);
  EXPECT_EQ(rig.screen().At(col + 5, row).attr & 0x0F, 15);
}

TEST_F(Chat, TheCallersEscIsEchoedAndOnlyTheSysopsEndsIt) {
  // The sysop's "y" comes after both of the caller's ESCs, so its echo proves that the chat was
  // still running.
  std::string rest = Run({Caller("\x1bx"), Caller("\x1b"), Sysop("y")});
  EXPECT_EQ(Visible(rest), Visible("\x1b[33m\x1bx\x1b\x1b[37my"));
}

TEST_F(Chat, BackspaceEnterAndExtendedKeys) {
  // F1 locally types its scan code, ";".
  std::string rest =
      Run({Sysop("ab\b"), Caller("c\b\r"), Sysop(std::string("\0;", 2) + "\r"), Caller("d\x7f\r")});
  // Bytes 8 and 127 both rub out with back, blank, back. Of F1's two bytes only the second is
  // sent, and Enter goes out as CR LF.
  EXPECT_EQ(Visible(rest), Visible("ab\b \b\x1b[33mc\b \b\r\n\x1b[37m;\r\n\x1b[33md\b \b\r\n"));
}

TEST_F(Chat, InLocalModeOnlyTheSysopsKeysAreEchoed) {
  // Replaces the remote session that SetUp opened. All keys are queued beforehand, the ESC
  // included, so no wait hook is needed.
  rig.OpenLocal(true);
  rig.serial.Type("zz");
  rig.console.Type("hi\x1b");
  rig.door().DoorChat();
  EXPECT_NE(RowOf("hi"), 0);
  EXPECT_EQ(rig.serial.incoming.size(), 2u) << "the line is not read";
}

TEST_F(Chat, AHangUpWhileNobodyTypesEndsTheSession) {
  struct Case {
    const char* name;
    bool local;
    bool signal;  // a hang-up signal rather than the carrier dropping
  } cases[] = {
      {"carrier lost", false, false}, {"hang-up signal", false, true}, {"local, signal", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a session of its own, since the one before has ended.
    Rig r;
    if (c.local) {
      r.OpenLocal(true);
    } else {
      r.OpenRemote(true);
    }
    r.EmptyGame();
    int waits = 0;
    r.wait.on_wait = [&] {
      if (c.signal) {
        RequestHangup();
      } else {
        r.serial.carrier = false;
      }
      // Had the chat not noticed, the sysop's ESC would end it at last.
      if (++waits == 10) r.console.Type("\x1b");
    };
    std::optional<int> status = r.Run([&] { r.door().DoorChat(); });
    // The request belongs to no Rig, so left standing it would reach the next case and later
    // tests.
    ClearHangup();
    // An empty optional does not equal 0, so a run that gives no exit status fails here too.
    EXPECT_EQ(status, 0);
    // The hang-up comes during the first wait and must be noticed before a second one.
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(r.files.Get("MOSSGATE.DAT").size(), 23129u);
    if (!c.signal) {
      EXPECT_TRUE(testing::ScreenHas(r.screen(), "*** CARRIER LOST ***"));
    }
  }
}

TEST_F(Chat, AHangUpWhileTheCallerSendsWithoutPauseEndsTheSession) {
  rig.EmptyGame();
  // With input always ready the chat has no reason to wait, so the carrier must be noticed between
  // keys.
  rig.serial.Type(std::string(100000, '\r'));
  rig.serial.drop_carrier_after = 100;  // 50 line ends
  std::optional<int> status = rig.Run([&] { rig.door().DoorChat(); });
  EXPECT_EQ(status, 0);
  // At most 999 of the 100000 bytes may have been taken.
  EXPECT_GT(rig.serial.incoming.size(), 99000u) << "the chat looked up at once";
  EXPECT_TRUE(testing::ScreenHas(rig.screen(), "*** CARRIER LOST ***"));
}

// Typing on past column 75 moves the unfinished word, at most its last 30
// characters, to the next line.
TEST_F(Chat, WordWrapAtColumn75) {
  struct Case {
    const char* name;
    bool caller;
    std::string typed;
    std::string stays;  // on the line
    std::string moves;  // to the next one
  };
  std::string letters;
  // Running through the alphabet makes a split at the wrong place visible, which 75 equal letters
  // would hide.
  for (int i = 0; i < 75; ++i) letters.push_back(static_cast<char>('A' + i % 26));
  // Each text is 75 long. Without a blank, 75 - 30 = 45 letters stay; in 40 + 1 + 34, four of the
  // b's stay and 30 move; in 70 + 1 + 4, the whole "hell" moves and the blank stays.
  std::vector<Case> cases = {
      {"sysop, 75 without a blank", false, letters, letters.substr(0, 45), letters.substr(45)},
      {"caller, 75 without a blank", true, letters, letters.substr(0, 45), letters.substr(45)},
      {"a word of 34 after a blank", false, std::string(40, 'a') + " " + std::string(34, 'b'),
       std::string(40, 'a') + " bbbb", std::string(30, 'b')},
      {"a short word", true, std::string(70, 'a') + " hell", std::string(70, 'a') + " ", "hell"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first two cases wrap the same letters, so RowOf could otherwise find the earlier case's
    // row.
    rig.door().DoorClearScreen();
    // kChatOpening holds only from the normal state, and the chat of the case before has changed
    // the colours.
    rig.door().BrightOn = 0;
    // Drops the bytes of the clearing, which Run would otherwise take for the start of the
    // opening.
    rig.TakeSent();
    // One key per pass, as typed.
    std::vector<std::function<void()>> steps;
    for (char k : c.typed) steps.push_back(c.caller ? Caller(std::string(1, k)) : Sysop(std::string(1, k)));
    std::string rest = Run(steps);
    std::string erase;
    for (size_t i = 0; i < c.moves.size(); ++i) erase += "\b \b";
    std::string colour = c.caller ? "\x1b[33m" : "";
    // The last key is echoed before the wrap, so the moved word is rubbed out on the old line and
    // written again on the new one.
    EXPECT_EQ(Visible(rest), Visible(colour + c.typed + erase + "\r\n" + c.moves));
    // The screen's rows read without their trailing blanks.
    std::string stays = c.stays.substr(0, c.stays.find_last_not_of(' ') + 1);
    int row = RowOf(stays);
    ASSERT_NE(row, 0);
    EXPECT_EQ(rig.screen().RowText(row), stays);
    EXPECT_EQ(rig.screen().RowText(row + 1), c.moves);
  }
}

TEST(Shell, AnnouncesRunsTheInterpreterOnANormalTerminalAndRedrawsTheStatusLine) {
  Rig rig;
  rig.OpenRemote(true);
  rig.env["MOSSGATE_SYSOP_SHELL"] = "1";
  int ran = 0;
  // These checks run at the moment the interpreter would, between suspend and resume.
  rig.platform->run_shell = [&](const std::function<void()>& meanwhile) {
    ++ran;
    EXPECT_EQ(rig.console.suspends, 1) << "the terminal is handed back first";
    EXPECT_EQ(rig.console.resumes, 0);
    EXPECT_TRUE(testing::ScreenHas(rig.console.last_shown, "The Sysop has exited to Dos, Please wait..."));
    // While it runs the line keeps moving, in the driver's paced delays.
    int delayed = rig.serial.delay_ms;
    meanwhile();
    EXPECT_GT(rig.serial.delay_ms, delayed);
  };
  rig.door().DoorShell();
  // Without this count, a shell that was never called would skip the checks above unnoticed.
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(rig.console.resumes, 1);
  EXPECT_EQ(Visible(rig.TakeSent()),
            Visible("\r\n\r\nThe Sysop has exited to Dos, Please wait...\r\nThank you for waiting.\r\n\r\n"));
  EXPECT_NE(rig.screen().RowText(25).find("F5-Dos  F9-Kick Off  F10-Chat"), std::string::npos);
  EXPECT_FALSE(testing::ScreenHas(rig.screen(), "Thank you for waiting.")) << "the window is cleared";
}

// Only the exact value "1" counts: "1 " with a blank and "yes" leave F5 off.
TEST(Shell, OnlyTheLocalF5StartsItAndOnlyWhenTheSysopHasSwitchedItOn) {
  struct Case {
    std::optional<std::string> value;  // MOSSGATE_SYSOP_SHELL
    bool runs;
  } cases[] = {{std::nullopt, false}, {"", false}, {"0", false}, {"yes", false}, {"1 ", false}, {"1", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? "\"" + *c.value + "\"" : "unset");
    Rig rig;
    rig.OpenRemote(true);
    if (c.value) rig.env["MOSSGATE_SYSOP_SHELL"] = *c.value;
    int runs = 0;
    rig.platform->run_shell = [&](const std::function<void()>&) { ++runs; };
    // The caller's 0 then 63 never start it.
    rig.serial.incoming = {0, 63, 13};
    // From the caller, 63 is an ordinary byte after a zero, though it is also the scan code of F5.
    EXPECT_NE(rig.door().DoorGetLine(), "");
    EXPECT_EQ(runs, 0);
    // Drops the echo of the caller's line, so that sent below holds the outcome of F5 alone.
    rig.TakeSent();
    // The local F5: the shell and an empty answer, or nothing at all (not
    // even the "?" of its scan code); the line goes on either way.
    rig.console.TypeExtended(63);
    rig.console.Type("x\r");
    // An empty typed line reads as EmptyInput, so "" can be told apart from it. Without the shell,
    // the "x" comes back in capitals.
    EXPECT_EQ(rig.door().DoorReadCommand(), c.runs ? "" : "X");
    EXPECT_EQ(runs, c.runs ? 1 : 0);
    std::string sent = rig.TakeSent();
    EXPECT_EQ(sent.find("The Sysop has exited to Dos") != std::string::npos, c.runs) << Visible(sent);
    EXPECT_EQ(rig.console.suspends, c.runs ? 1 : 0);
    if (!c.runs) {
      // The echo keeps the typed case; only the returned command is in capitals.
      EXPECT_EQ(sent, "x\r\n");
    }
  }
}

}  // namespace
}  // namespace mossgate
