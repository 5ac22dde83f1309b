// The game across days: the real program, with its clock moved by faketime,
// is played on two consecutive dates. The first call of the second day
// brings the stored game up to date before the caller plays on it, and
// every session leaves both high-score bulletins behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "game_dir.h"
#include "pty_session.h"
#include "shell_steps.h"
#include "stored_game.h"
#include "temp_dir.h"

namespace mossgate::e2e {
namespace {

constexpr int kSectors = 38 * 16;

ProgramOptions OnDate(const TempDir& dir, const std::string& when) {
  return UnderFaketime(when, MOSSGATE_BINARY, {"L"}, dir.path());
}

// One local call by TESTER: the name, the enrolment when asked, then quit
// from the main menu. Returns everything the program wrote, as text.
std::string Call(const TempDir& dir, const std::string& when, bool enrol) {
  PtySession s(OnDate(dir, when));
  EXPECT_TRUE(s.Expect("Enter your Name: ")) << s.Screen().Current().Text();
  s.Send("Tester\r");
  EXPECT_TRUE(s.Expect("Press any key to continue...")) << s.Screen().Current().Text();
  s.Send(" ");
  if (enrol) {
    EXPECT_TRUE(s.Expect("Do you want to play MossGate? ")) << s.Screen().Current().Text();
    s.Send("Y\r");
    EXPECT_TRUE(s.Expect("Enter the Alias that you would like to use: ")) << s.Screen().Current().Text();
    s.Send("Ace\r");
  }
  EXPECT_TRUE(s.Expect("Which: ")) << s.Screen().Current().Text();
  EXPECT_EQ(QuitFromMainMenu(s), 0) << s.Screen().Current().Text();
  return s.PlainOutput();
}

void ExpectBulletinsListAce(const TempDir& dir) {
  std::string plain = dir.Read("HISCORE.TXT");
  std::string ansi = dir.Read("HISCORE.ANS");
  EXPECT_EQ(plain.substr(0, 61), "\xDA" + std::string(57, '\xC4') + "\xBF\r\n");
  EXPECT_NE(plain.find("\r\n  1.  ACE" + std::string(32, ' ')), std::string::npos) << plain;
  EXPECT_EQ(ansi.substr(0, 7), "\x1b[0;31m");
  EXPECT_NE(ansi.find("\r\n \x1b[32m 1\x1b[36m.  \x1b[37mACE\x1b[32C\x1b[34m"), std::string::npos);
}

TEST(Days, TheFirstCallOfTheNextDayBringsTheGameUpToDate) {
  TempDir dir;
  // The intro screen at login puts the sysop's screen on the terminal while
  // the maintenance's line is still on it.
  InstallGame(dir, {.bbs = "Days BBS", .turns = 150, .intro = Intro::kWelcome});

  // The first day: the game is made today, so nothing is to be done.
  std::string first = Call(dir, "2026-03-14 10:00:00", /*enrol=*/true);
  EXPECT_EQ(first.find("Running Daily Maintenance Program"), std::string::npos);
  std::string day1 = dir.Read("MOSSGATE.DAT");
  ASSERT_EQ(day1.size(), kRecordSize);
  EXPECT_EQ(StoredU16(day1, kLastDay), 14);
  EXPECT_EQ(static_cast<int16_t>(StoredU16(day1, kTurnsLeft)), 100);
  ExpectBulletinsListAce(dir);
  dir.Write("HISCORE.TXT", "");
  dir.Write("HISCORE.ANS", "");

  // A second call the same day changes nothing.
  std::string again = Call(dir, "2026-03-14 18:00:00", /*enrol=*/false);
  EXPECT_EQ(again.find("Running Daily Maintenance Program"), std::string::npos);
  EXPECT_EQ(dir.Read("MOSSGATE.DAT"), day1);
  ExpectBulletinsListAce(dir);

  // The next day: the maintenance runs with its two dots before the login,
  // and the caller plays on, and leaves, the updated game.
  std::string second = Call(dir, "2026-03-15 09:00:00", /*enrol=*/false);
  size_t run = second.find("Running Daily Maintenance Program..");
  ASSERT_NE(run, std::string::npos) << second;
  EXPECT_EQ(second.find("Running Daily Maintenance Program...", run), std::string::npos);
  EXPECT_LT(second.find("SysOp: Sysop"), run);
  EXPECT_LT(run, second.find("Which: "));
  std::string day2 = dir.Read("MOSSGATE.DAT");
  ASSERT_EQ(day2.size(), kRecordSize);
  EXPECT_EQ(StoredU16(day2, kLastDay), 15);
  EXPECT_EQ(static_cast<int16_t>(StoredU16(day2, kTurnsLeft)), 150);
  int owned = 0;
  for (int i = 0; i < kSectors; ++i) {
    size_t at = static_cast<size_t>(i) * 4;
    int32_t grown = StoredI32(day1, kStockCredits + at) + StoredI32(day1, kCreditRate + at);
    EXPECT_EQ(StoredI32(day2, kStockCredits + at), grown) << "sector " << i;
    owned += StoredI32(day2, kOwner + at) == 1;
  }
  EXPECT_EQ(owned, 1);
  ExpectBulletinsListAce(dir);
}

}  // namespace
}  // namespace mossgate::e2e
