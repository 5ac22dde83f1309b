#include "door/caller_charset.h"

#include <gtest/gtest.h>

#include "door/door.h"
#include "testing/fakes.h"

namespace mossgate {
namespace {

using testing::Rig;
using testing::Visible;

TEST(CallerCharset, TheHostsOptionThenItsVariableThenTheFolderThenCp437) {
  const struct {
    const char* option;
    const char* variable;
    const char* folder;
    CallerCharset chosen;
  } cases[] = {
      {"", "", "", CallerCharset::kCp437},          {"utf8", "cp437", "auto", CallerCharset::kUtf8},
      {"", "UTF-8", "cp437", CallerCharset::kUtf8}, {"", "", " Auto ", CallerCharset::kAuto},
      {"", "latin1", "UTF8", CallerCharset::kUtf8},  // a word the door does not know is no choice
      {"", "", "437", CallerCharset::kCp437},       {"CP437", "utf8", "", CallerCharset::kCp437},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChooseCallerCharset(c.option, c.variable, c.folder), c.chosen)
        << c.option << "|" << c.variable << "|" << c.folder;
  }
  EXPECT_EQ(CharsetOptionValue("--charset=utf8"), "utf8");
  EXPECT_EQ(CharsetOptionValue("--charset"), std::nullopt);
  EXPECT_EQ(CharsetOptionValue("-D"), std::nullopt);
}

TEST(CallerCharset, TheColumnOfTheLastWholeCursorReport) {
  const std::pair<std::string, int> cases[] = {
      {"\x1b[1;2R", 2},
      {"\x1b[24;3R", 3},
      {"xy\x1b[5;80R", 80},        // typed ahead of the report
      {"\x1b[1;3R\x1b[1;2R", 2},   // the last counts
      {"\x1b[1;2", 0},             // not ended
      {"\x1b[;2R\x1b[1;R", 0},     // a number missing
      {"\x1b[1;2;3R\x1b[A", 0},    // not a report
      {"\x1b[1;99999999999R", 0},  // no terminal is that wide
      {"1;2R", 0},
  };
  for (const auto& [reply, column] : cases) EXPECT_EQ(ReportedColumn(reply), column) << Visible(reply);
}

struct Session {
  std::optional<int> status;
  std::string sent;  // up to the sysop question
  int64_t ms = 0;    // the time DoorStart took
};

// A door session started for an ANSI (or plain) caller on COM1 whose
// terminal sends answer once the door has written something. The sysop
// question is answered once the probe's time is up.
Session StartWith(Rig& rig, const std::string& cfg_charset, std::vector<std::string> args,
                  const std::string& answer, bool ansi = true) {
  rig.files.files["MOSSGATE.CFG"] =
      "TEST BBS\r\nTHE SYSOP\r\nDOOR.SYS\r\nHISCORE.TXT\r\nHISCORE.ANS\r\nGAP\r\n\r\n" + cfg_charset + "\r\n";
  std::string drop = testing::GapCom1("JOE CALLER");
  if (!ansi) drop.replace(drop.find("GR"), 2, "NG");
  rig.files.files["DOOR.SYS"] = drop;
  rig.platform->args = {"-D", "DOOR.SYS"};
  rig.platform->charset = args.empty() ? "" : args[0];
  const int64_t start = rig.clock.ms;
  bool answered = false, told = false;
  rig.wait.on_wait = [&] {
    if (!answered && !rig.serial.sent.empty()) {
      rig.serial.Type(answer);
      answered = true;
    }
    if (!told && rig.clock.ms > start + Door::kCharsetProbeMs) {
      rig.serial.Type("y\r");
      told = true;
    }
  };
  Session s;
  s.status = rig.Run([&] { rig.door().DoorStart("MossGate 1.20", "MOSSGATE.CFG"); });
  s.sent = rig.serial.sent.substr(0, rig.serial.sent.find("Do you want"));
  s.ms = rig.clock.ms - start;
  return s;
}

const std::string kProbe = "\x1b[0m\r\xc3\xa9\x1b[6n\r\x1b[K";

TEST(CallerCharset, AutoAsksAnAnsiTerminalAndTakesItsWord) {
  const struct {
    std::string cfg, option, answer;
    bool ansi;
    bool utf8;
    bool probed;
  } cases[] = {
      {"AUTO", "", "\x1b[1;2R", true, true, true},     // one column on: UTF-8
      {"AUTO", "", "\x1b[1;3R", true, false, true},    // two: CP437
      {"", "auto", "abc\x1b[7;2R", true, true, true},  // typed ahead, then the report
      {"AUTO", "", "", true, false, true},             // no answer at all
      {"AUTO", "", "\x1b[1;2", true, false, true},     // an answer cut short
      {"AUTO", "", "\x1b[1;2R", false, false, false},  // a plain terminal is never asked
      {"UTF8", "", "\x1b[1;2R", true, true, false},    // nothing is asked unless asked for
      {"AUTO", "cp437", "\x1b[1;2R", true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cfg + "|" + c.option + "|" + Visible(c.answer) + (c.ansi ? "" : " plain"));
    Rig rig;
    Session s = StartWith(rig, c.cfg, c.option.empty() ? std::vector<std::string>{} : std::vector{c.option},
                          c.answer, c.ansi);
    ASSERT_EQ(s.status, std::nullopt);
    EXPECT_EQ(rig.door().CallerUtf8(), c.utf8);
    if (c.probed) {
      EXPECT_EQ(Visible(s.sent), Visible(kProbe));
      // An answer ends the wait; without one it is bounded.
      EXPECT_LE(s.ms, Door::kCharsetProbeMs + Door::kWaitSliceMs);
    } else {
      EXPECT_EQ(s.sent.find("\x1b[6n"), std::string::npos);
    }
  }
}

TEST(CallerCharset, TheEnvironmentChoosesWhenTheHostGivesNoOption) {
  Rig rig;
  rig.env[kCharsetVariable] = "utf8";
  ASSERT_EQ(StartWith(rig, "", {}, "").status, std::nullopt);
  EXPECT_TRUE(rig.door().CallerUtf8());
}

// On a UTF-8 line the game still deals in CP437: glyphs out, glyphs in,
// one key a character, and the sysop's screen as for any caller.
class Utf8Line : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.OpenRemote(true);
    rig.door().SetCallerUtf8(true);
  }
  Rig rig;
};

TEST_F(Utf8Line, OutputIsTheGlyphsAndTheSysopSeesCp437) {
  Door& d = rig.door();
  d.DoorColor(kYellow);
  d.DoorWriteLn("\xc9\xcd\xbb \xfe\xdb caf\x82");
  EXPECT_EQ(rig.TakeSent(), "\x1b[1;33m\u2554\u2550\u2557 \u25a0\u2588 caf\u00e9\r\n");
  EXPECT_EQ(rig.screen().RowText(1), "\xc9\xcd\xbb \xfe\xdb caf\x82");
  // Counted as the CP437 it is, as for a CP437 caller.
  EXPECT_EQ(d.BytesSent, 7 + 11 + 2);
}

TEST_F(Utf8Line, TheTextFilesAreTranslatedTheSameWay) {
  rig.door().PageLength = 23;
  rig.files.files["MOSSGATE.HST"] = "\xda\xc4\xbf caf\x82\r\n";
  rig.door().DoorShowTextFile("MOSSGATE.HST");
  EXPECT_EQ(rig.TakeSent(), "\x1b[1;37m\x1b[2J\u250c\u2500\u2510 caf\u00e9\r\n");
  rig.files.files["MOSSGATE.ANS"] = "\x1b[1;33m\xdb\xb0\r\n\x1a";
  rig.door().DoorShowScreenFile("MOSSGATE.ANS");
  EXPECT_EQ(rig.TakeSent(), "\x1b[1;33m\u2588\u2591\r\n");
  EXPECT_TRUE(testing::ScreenHas(rig.console.last_shown, "\xdb\xb0"));
  // An empty screen file's end mark goes as it is.
  rig.files.files["MOSSGATE.ANS"] = "";
  rig.door().DoorShowScreenFile("MOSSGATE.ANS");
  EXPECT_EQ(rig.TakeSent(), "\x1a");
}

TEST_F(Utf8Line, PacingCountsCharactersNotBytes) {
  Door& d = rig.door();
  d.BaudText = "2400";
  d.DoorWrite(
      "\xdb\xdb"
      "a");
  EXPECT_EQ(rig.serial.delay_ms, 3 * 3);
  // The delays fall between characters, never inside one.
  EXPECT_EQ(rig.serial.sent_at_delay, (std::vector<size_t>{3, 6, 7}));
}

TEST_F(Utf8Line, TypedCharactersAreStoredAsTheirCp437Bytes) {
  // é ü ¢ £ ╬ ░ kept; € and an emoji have no glyph; a broken sequence and
  // a stray continuation byte are dropped whole.
  rig.serial.Type("J\u00e9\u00fc\u00a2\u00a3\u256c\u2591\u20ac\U0001F600\xc3x\xa9!\r");
  EXPECT_EQ(Visible(rig.door().DoorReadLineMax(72)), Visible("J\x82\x81\x9b\x9c\xce\xb0x!"));
  EXPECT_EQ(rig.TakeSent(), "J\u00e9\u00fc\u00a2\u00a3\u256c\u2591x!\r\n");
}

TEST_F(Utf8Line, LengthsCountCharacters) {
  rig.serial.Type("\u00e9\u00e9\u00e9\u00e9\r");
  EXPECT_EQ(rig.door().DoorReadLineMax(3), "\x82\x82\x82");
}

TEST_F(Utf8Line, ACharacterOfSeveralBytesIsOneKey) {
  rig.serial.Type("\u00e9x");
  rig.door().DoorPause();
  rig.serial.Type("\r");
  EXPECT_EQ(rig.door().DoorReadLine(), "X");
  // Its start alone is dropped once the rest does not come.
  rig.serial.Type("\xc3");
  rig.wait.on_wait = [&] {
    if (rig.serial.incoming.empty()) rig.serial.Type("ok\r");
  };
  EXPECT_EQ(rig.door().DoorReadLine(), "OK");
}

}  // namespace
}  // namespace mossgate
