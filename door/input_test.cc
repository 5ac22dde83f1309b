#include <gtest/gtest.h>

#include "door/door.h"
#include "testing/fakes.h"

namespace mossgate {
namespace {

using testing::Rig;
using testing::Visible;

TEST(IsYes, OnlyAFirstYInEitherCaseIsYes) {
  for (const char* yes : {"Y", "y", "YES", "yo", "Y N"}) EXPECT_TRUE(IsYes(yes)) << yes;
  // The empty line's marker and an answer cut short by the sysop are no.
  for (const char* no : {"", "N", "n", " Y", "\xFE", "1"}) EXPECT_FALSE(IsYes(no)) << no;
}

class Readers : public ::testing::Test {
 protected:
  void SetUp() override { rig.OpenRemote(true); }
  Rig rig;
};

TEST_F(Readers, ReadLineEchoesAsTypedAndReturnsCapitals) {
  rig.serial.Type("abc\r");
  EXPECT_EQ(rig.door().DoorReadLine(), "ABC");
  EXPECT_EQ(rig.TakeSent(), "abc\r\n");
}

TEST_F(Readers, EmptyLineIsEmptyInputAndBackspaceOnEmptySendsNothing) {
  rig.serial.Type("\b\r");
  EXPECT_EQ(rig.door().DoorGetLine(), EmptyInput);
  EXPECT_EQ(rig.TakeSent(), "");
}

TEST_F(Readers, BackspaceErasesTheLastCharacter) {
  rig.serial.Type("ab\bc\r");
  EXPECT_EQ(rig.door().DoorGetLine(), "AC");
  EXPECT_EQ(rig.TakeSent(), "ab\b \bc");
}

TEST_F(Readers, ControlBytesAreNeitherEchoedNorStoredButCp437LettersAre) {
  // Every C0 byte but the editing keys (BS, CR, LF) and ESC, which begins a
  // key of its own; and DEL on an empty line.
  std::string controls;
  for (int c = 0; c < 32; ++c) {
    if (c != 8 && c != 10 && c != 13 && c != 27) controls.push_back(static_cast<char>(c));
  }
  for (bool local : {false, true}) {
    SCOPED_TRACE(local ? "local keyboard" : "caller");
    std::string typed =
        "\x7f"
        "a" +
        controls + "\x80\xE9\xFF" + "b\r";
    if (local) {
      rig.console.Type(typed);
    } else {
      rig.serial.Type(typed);
    }
    EXPECT_EQ(Visible(rig.door().DoorReadLineMax(72)), Visible("a\x80\xE9\xFF"
                                                               "b"));
    EXPECT_EQ(Visible(rig.TakeSent()), Visible("a\x80\xE9\xFF"
                                               "b\r\n"));
  }
}

// The keys of today's terminals: DEL for Backspace, LF or CR LF or CR NUL
// for Enter, escape sequences for the cursor and function keys.
TEST_F(Readers, TodaysTerminalKeys) {
  enum Reader { kLine, kCommand };
  struct Case {
    const char* what;
    std::string typed;
    Reader reader;
    std::vector<std::string> lines;  // what successive reads return
    std::string echo;
  } cases[] = {
      {"DEL erases",
       "ab\x7f"
       "c\r",
       kLine,
       {"AC"},
       "ab\b \bc"},
      {"DEL on an empty line sends nothing", "\x7f\r", kLine, {EmptyInput}, ""},
      {"LF alone ends a line", "ab\nc\n", kLine, {"AB", "C"}, "abc"},
      {"CR LF is one Enter", "ab\r\n\r\n", kLine, {"AB", EmptyInput}, "ab"},
      {"CR NUL is one Enter", std::string("ab\r\0c\r", 6), kLine, {"AB", "C"}, "abc"},
      {"LF CR is two", "\n\r", kLine, {EmptyInput, EmptyInput}, ""},
      {"cursor keys type nothing", "a\x1b[Ab\x1bOC\x1b[1;5Dc\r", kLine, {"ABC"}, "abc"},
      {"function keys type nothing", "a\x1b[15~\x1bOP\x1b[24;2~b\r", kLine, {"AB"}, "ab"},
      {"ESC and a key is that key", "\x1bx\r", kLine, {"X"}, "x"},
      {"a sequence cut by Enter", "a\x1b[1\r", kLine, {"A"}, "a"},
      {"up", "\x1b[A", kCommand, {"8"}, "\r\n"},
      {"down", "\x1b[B", kCommand, {"2"}, "\r\n"},
      {"right", "\x1bOC", kCommand, {"6"}, "\r\n"},
      {"left", "\x1bOD", kCommand, {"4"}, "\r\n"},
      {"an arrow after text", "m\x1b[B", kCommand, {"2"}, "m\r\n"},
      {"with a modifier", "\x1b[1;2A", kCommand, {"8"}, "\r\n"},
      {"LF at the menu", "r\n", kCommand, {"R"}, "r\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig fresh;
    fresh.OpenRemote(true);
    fresh.serial.Type(c.typed);
    for (const std::string& expected : c.lines) {
      EXPECT_EQ(Visible(c.reader == kLine ? fresh.door().DoorGetLine() : fresh.door().DoorReadCommand()),
                Visible(expected));
    }
    EXPECT_EQ(Visible(fresh.TakeSent()), Visible(c.echo));
    // Nothing of it is left over for the next read.
    fresh.serial.Type("z\r");
    EXPECT_EQ(fresh.door().DoorGetLine(), "Z");
  }
}

TEST_F(Readers, ALoneEscIsTakenAfterAMomentAndTheNextKeyIsItsOwn) {
  rig.serial.Type("a\x1b");
  int waits = 0;
  rig.wait.on_wait = [&] {
    if (++waits == 3) rig.serial.Type("[\r");
  };
  EXPECT_EQ(rig.door().DoorGetLine(), "A[");
}

TEST_F(Readers, ALocalCursorKeyMovesAtTheMenuAndTypesNothingElsewhere) {
  rig.console.TypeExtended(72);
  EXPECT_EQ(rig.door().DoorReadCommand(), "8");
  rig.console.Type("a");
  rig.console.TypeExtended(80);
  rig.console.Type("\r");
  EXPECT_EQ(rig.door().DoorGetLine(), "A");
}

TEST_F(Readers, APauseTakesAWholeKey) {
  // An arrow is one key, and the LF of an Enter does not answer the next
  // pause.
  rig.serial.Type("\x1b[A\r\n");
  rig.door().DoorPause();
  rig.door().DoorPause();
  rig.serial.Type("z");
  rig.door().DoorPause();
  EXPECT_TRUE(rig.serial.incoming.empty());
}

TEST_F(Readers, ReadLineMaxKeepsCaseAndLimit) {
  rig.serial.Type("yes\r");
  EXPECT_EQ(rig.door().DoorReadLineMax(1), "y");
  EXPECT_EQ(rig.TakeSent(), "y\r\n");
}

TEST_F(Readers, BufferStopsAt255ButKeysStillEcho) {
  rig.serial.Type(std::string(260, 'q') + "\r");
  std::string line = rig.door().DoorGetLine();
  EXPECT_EQ(line, std::string(255, 'Q'));
  EXPECT_EQ(rig.TakeSent().size(), 260u);
}

TEST_F(Readers, CommandReturnsDirectionDigitsAtOnce) {
  struct Case {
    const char* typed;
    const char* result;
    const char* left_over;
  } cases[] = {
      {"4", "4", ""},   {"M4", "4", ""},        {"2", "2", ""},     {"M2\r", "M2", ""},
      {"8x", "8", "x"}, {"ally\r", "ALLY", ""}, {"\r", "\xFE", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    rig.serial.incoming.clear();
    rig.serial.Type(c.typed);
    EXPECT_EQ(rig.door().DoorReadCommand(), c.result);
    std::string rest(rig.serial.incoming.begin(), rig.serial.incoming.end());
    EXPECT_EQ(rest, c.left_over);
  }
}

TEST_F(Readers, LocalKeyWinsOverTheCallersInTheSamePass) {
  rig.serial.Type("x");
  rig.console.Type("y");
  rig.serial.Type("\r");
  rig.console.Type("\r");
  // Pass 1 takes x from the line and uses y; pass 2 takes CR and uses CR.
  EXPECT_EQ(rig.door().DoorGetLine(), "Y");
}

TEST_F(Readers, SysopKeysWorkOnlyFromTheLocalKeyboard) {
  // The caller's 0 then 68 are a control byte, dropped, and a "D".
  rig.serial.incoming = {0, 68, 13};
  EXPECT_EQ(rig.door().DoorGetLine(), "D");
  // F10 locally runs the chat (ended by the sysop's ESC) and the reader
  // gives back the empty string.
  rig.console.TypeExtended(68);
  rig.console.Type("\x1b");
  EXPECT_EQ(rig.door().DoorGetLine(), "");
  // Another extended key types its scan code: F1 is ";".
  rig.console.TypeExtended(59);
  rig.console.Type("\r");
  EXPECT_EQ(rig.door().DoorGetLine(), ";");
  rig.console.TypeExtended(67);
  EXPECT_EQ(rig.Run([&] { rig.door().DoorGetLine(); }), 0);
  EXPECT_NE(rig.TakeSent().find("Closing Door . . ."), std::string::npos);
}

TEST_F(Readers, PauseAndMoreConsumeOneKey) {
  rig.serial.Type("zq");
  rig.door().DoorPause();
  EXPECT_EQ(Visible(rig.TakeSent()), Visible("\x1b[1;35mPress any key to continue..."));
  rig.door().DoorMore();
  EXPECT_EQ(Visible(rig.TakeSent()), Visible("\x1b[35m-More-\r\n"));
  EXPECT_TRUE(rig.serial.incoming.empty());
}

TEST(TimeLimit, WarnsAtEachMinuteChangeAndEndsAtZero) {
  Rig rig;
  rig.OpenRemote(false);
  Door& d = rig.door();
  rig.clock.SetMinute(58);
  d.LastTimeMinute = 58;
  d.MinutesLeft = 6;
  d.DoorCheckTime();
  EXPECT_EQ(rig.TakeSent(), "");
  rig.clock.SetMinute(59);
  d.DoorCheckTime();
  EXPECT_EQ(Visible(rig.TakeSent()), Visible("\r\n\a*** WARNING, ONLY 5 MINUTES LEFT ***\r\n"));
  // Minute 59 to minute 1 across the hour counts as two.
  rig.clock.SetMinute(1);
  d.DoorCheckTime();
  EXPECT_EQ(d.MinutesLeft, 3);
  EXPECT_EQ(d.LastTimeMinute, 1);
  rig.TakeSent();
  rig.clock.SetMinute(4);
  EXPECT_EQ(rig.Run([&] { d.DoorCheckTime(); }), 0);
  std::string sent = rig.TakeSent();
  EXPECT_EQ(sent.find("\r\n\a*** WARNING, ONLY 0 MINUTES LEFT ***\r\n\a*** YOU ARE OUT OF TIME ***\r\n"), 0u)
      << Visible(sent);
}

TEST(TimeLimit, MinuteWrapFrom58To1CountsThree) {
  Rig rig;
  rig.OpenLocal();
  Door& d = rig.door();
  rig.clock.SetMinute(58);
  d.LastTimeMinute = 58;
  d.MinutesLeft = 50;
  rig.clock.SetMinute(1);
  d.DoorCheckTime();
  EXPECT_EQ(d.MinutesLeft, 47);
}

TEST(IdleLimit, FourQuietMinutesEndTheSession) {
  Rig rig;
  rig.OpenRemote(false);
  int start = rig.clock.Minute();
  auto status = rig.Run([&] { rig.door().DoorReadLine(); });
  EXPECT_EQ(status, 0);
  std::string sent = rig.TakeSent();
  EXPECT_EQ(sent.find("*** KEYBOARD TIME EXPIRED ***\r\n"), 0u) << Visible(sent);
  EXPECT_EQ((rig.clock.Minute() - start + 60) % 60, 4);
  // The wait blocked in slices rather than spinning.
  EXPECT_LE(rig.wait.waits, 4 * 60 * 1000 / Door::kWaitSliceMs + 2);
}

// A line whose carrier never drops may have nobody on it: the sysop hears
// of an idle end on a line that never sent a byte, and only of that one.
TEST(IdleLimit, ALineThatNeverSentAByteIsNamedToTheSysop) {
  for (bool typed : {false, true}) {
    SCOPED_TRACE(typed);
    Rig rig;
    rig.OpenRemote(false);
    rig.door().ComPort = 1;
    std::string told;
    rig.platform->tell_sysop = [&told](const std::string& line) { told += line + "\n"; };
    if (typed) rig.serial.Type("y\r");
    EXPECT_EQ(rig.Run([&] {
      if (typed) rig.door().DoorReadLine();
      rig.door().DoorReadLine();
    }),
              0);
    EXPECT_EQ(told, typed ? ""
                          : "mossgate: nothing came from the caller's line (COM1) in 4 minutes: the session "
                            "ended as idle\n");
  }
}

TEST(IdleLimit, OutputKeepsTheSessionAlive) {
  Rig rig;
  rig.OpenRemote(false);
  int typed = 0;
  // Every three minutes the caller types a key, which is echoed.
  rig.wait.on_wait = [&] {
    if (rig.clock.ms % (3 * 60000) < Door::kWaitSliceMs && typed < 3) {
      ++typed;
      rig.serial.Type("a");
    }
    if (typed == 3 && rig.serial.incoming.empty()) rig.serial.Type("\r");
  };
  EXPECT_EQ(rig.Run([&] { EXPECT_EQ(rig.door().DoorGetLine(), "AAA"); }), std::nullopt);
}

TEST(IdleLimit, OutputRefreshesOnlyAfterAnIdleCheckHasRun) {
  // Output made while the idle clock has not been looked at since the last
  // refresh does not count: the next wait sees the whole quiet time.
  for (bool checked_in_between : {false, true}) {
    SCOPED_TRACE(checked_in_between);
    Rig rig;
    rig.OpenRemote(false);
    Door& d = rig.door();
    rig.clock.AdvanceMinutes(3);
    if (checked_in_between) d.DoorCheckIdle();
    d.DoorWrite("x");
    rig.clock.AdvanceMinutes(2);
    rig.TakeSent();
    rig.serial.Type("\r");
    auto status = rig.Run([&] { d.DoorGetLine(); });
    EXPECT_EQ(status, checked_in_between ? std::nullopt : std::optional<int>(0));
    EXPECT_EQ(rig.TakeSent().find("*** KEYBOARD TIME EXPIRED ***") == 0, !checked_in_between);
  }
}

TEST(TimeLimit, NoTimeLeftEndsTheSessionWithoutAMinuteChange) {
  struct Case {
    int16_t minutes;
    bool ends;
  } cases[] = {{0, true}, {-3, true}, {1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.minutes);
    Rig rig;
    rig.OpenRemote(false);
    rig.door().MinutesLeft = c.minutes;
    auto status = rig.Run([&] { rig.door().DoorCheckTime(); });
    EXPECT_EQ(status.has_value(), c.ends);
    EXPECT_EQ(rig.TakeSent().find("\a*** YOU ARE OUT OF TIME ***\r\n") == 0, c.ends);
  }
}

TEST(StatusLine, DrawsRow25AndLimitsTheWindow) {
  Rig rig;
  rig.OpenLocal();
  Door& d = rig.door();
  d.DoorName = "MossGate 1.20";
  d.CallerName = "JOHN DOE";
  d.DoorStatusLine();
  const Screen& sc = rig.screen();
  std::string row = sc.RowText(25);
  EXPECT_EQ(row.substr(2, 13), "MossGate 1.20");
  // (60 - 8) / 2 = 26.
  EXPECT_EQ(row.substr(25, 12), "->JOHN DOE<-");
  // The shell is off: F5 would do nothing, so it is not offered.
  EXPECT_EQ(row.substr(49), "        F9-Kick Off  F10-Chat");
  EXPECT_EQ(sc.At(26, 25).attr, 0x19);
  EXPECT_EQ(sc.At(28, 25).attr, 0x1F);
  EXPECT_EQ(sc.At(58, 25).attr, 0x1E);
  EXPECT_EQ(sc.At(1, 25).attr, 0x1B);
  EXPECT_EQ(sc.WindowBottom(), 24);
  EXPECT_EQ(sc.WhereX(), 1);
  EXPECT_EQ(sc.WhereY(), 1);
  EXPECT_EQ(sc.Foreground(), 14);
  EXPECT_EQ(sc.Background(), 0);
  // Output scrolling in rows 1 to 24 never touches the status line.
  for (int i = 0; i < 30; ++i) d.DoorWriteLn("line");
  EXPECT_EQ(sc.RowText(25), row);

  rig.env["MOSSGATE_SYSOP_SHELL"] = "1";
  d.DoorStatusLine();
  EXPECT_EQ(sc.RowText(25).substr(49), "        F9-Kick Off  F10-Chat") << "no shell to run";
  rig.platform->run_shell = [](const std::function<void()>&) {};
  d.DoorStatusLine();
  EXPECT_EQ(sc.RowText(25).substr(49), "F5-Dos  F9-Kick Off  F10-Chat");
  EXPECT_EQ(sc.At(50, 25).attr, 0x1E);
}

}  // namespace
}  // namespace mossgate
