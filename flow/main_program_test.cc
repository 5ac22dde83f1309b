#include "flow/main_program.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "testing/fakes.h"

namespace mossgate {
namespace {

using testing::Rig;
using testing::Visible;

std::string GapCom1(const std::string& name) {
  std::vector<std::string> l(21, "x");
  l[0] = "COM1:";
  l[1] = "9600";
  l[9] = name;
  l[18] = "45";
  l[19] = "GR";
  l[20] = "24";
  std::string out;
  for (const std::string& s : l) out += s + "\r\n";
  return out;
}

TEST(MainProgram, DoorSessionStartsWithTheQuestionThenTheTitle) {
  Rig rig;
  rig.WriteConfig("DROP.DEF", "GAP");
  rig.files.files["DROP.DEF"] = GapCom1("ANN LEE");
  rig.serial.Type("y\r");
  EXPECT_EQ(RunProgram(rig.s()), 0);
  const std::string e = "\x1b";
  std::string expected = e + "[0mDo you want the SysOp to View your game? (Y/N) y\r\n" + e + "[2J\r\n\r\n" + e +
                         "[32C" + e + "[1;37;44mM O S S  G A T E" + e + "[0m\r\n\r\n" + e + "[1;36m" + e +
                         "[34CVersion 1.20\r\n\r\n\r\n";
  EXPECT_EQ(Visible(rig.serial.sent.substr(0, expected.size())), Visible(expected));
  std::string sysop_line = e + "[32CSysOp: THE SYSOP\r\n\r\n\r\n";
  EXPECT_NE(rig.serial.sent.find(e + "[36CTEST BBS\r\n\r\n" + sysop_line), std::string::npos)
      << Visible(rig.serial.sent);
  EXPECT_EQ(rig.files.Get("MOSSGATE.DAT").size(), 23129u);
  EXPECT_EQ(rig.files.Get("MOSSGATE.CLK").size(), 99u);
  // The line is handed back on the way out.
  EXPECT_EQ(rig.serial.closes, 1);
}

TEST(MainProgram, FirstFreshGameOfAnEmptyDirectoryIsAlwaysTheSameMap) {
  std::string first;
  for (int run = 0; run < 2; ++run) {
    Rig rig;
    rig.clock.ms += run * 7777;  // a different time of day must not matter
    rig.WriteConfig("DROP.DEF", "GAP");
    rig.files.files["DROP.DEF"] = GapCom1("ANN LEE");
    rig.serial.Type("y\r");
    RunProgram(rig.s());
    std::string dat = rig.files.Get("MOSSGATE.DAT");
    // Compare the sectors only; players and the day may differ.
    std::string sectors = dat.substr(GameRecord::kSectorFighters, 2432) +
                          dat.substr(GameRecord::kCreditRate, 2 * 2432);
    if (run == 0) {
      first = sectors;
    } else {
      EXPECT_EQ(sectors, first);
    }
  }
}

TEST(MainProgram, SeedsTheGeneratorBeforeDrawingTheFighterPrice) {
  Rig rig;
  rig.WriteConfig("DROP.DEF", "GAP");
  rig.files.files["DROP.DEF"] = GapCom1("ANN LEE");
  rig.serial.Type("y\r");
  // The fresh game draws 3 numbers per sector; the price comes next.
  for (int i = 0; i < 608 * 3; ++i) rig.random.script.push_back(0);
  rig.random.script.push_back(4);
  RunProgram(rig.s());
  ASSERT_GT(rig.random.asked.size(), 608u * 3);
  EXPECT_EQ(rig.random.seeded_at, 608 * 3);
  EXPECT_EQ(rig.random.asked[608 * 3], 10);
  EXPECT_EQ(rig.s().FighterPrice, 96);
}

TEST(MainProgram, MissingConfigurationEndsWithOneBeforeAnythingIsShown) {
  Rig rig;
  rig.files.files["MOSSGATE.TRN"] = "200\r\n";  // only the configuration is missing
  EXPECT_EQ(RunProgram(rig.s()), 1);
  EXPECT_EQ(rig.files.Get("MOSSGATE.ERR"), "ERROR:1   Invoving: MOSSGATE.CFG\r\n");
  EXPECT_EQ(rig.serial.sent, "");
}

TEST(MainProgram, ShortGameFileIsLeftUntouched) {
  Rig rig;
  rig.WriteConfig();
  rig.files.files["MOSSGATE.DAT"] = std::string(100, 'g');
  EXPECT_EQ(RunProgram(rig.s()), EIO);
  EXPECT_EQ(rig.files.Get("MOSSGATE.DAT"), std::string(100, 'g'));
  EXPECT_EQ(rig.files.Get("MOSSGATE.ERR"), "ERROR:30   Invoving: MOSSGATE.DAT\r\n");
  EXPECT_TRUE(testing::ScreenHas(rig.screen(), "The game cannot start"));
}

TEST(MainProgram, DailyCheckAnnouncesTheMaintenanceOnlyOnANewDay) {
  for (bool new_day : {false, true}) {
    SCOPED_TRACE(new_day);
    Rig rig;
    rig.OpenRemote(false);
    LoadGame(rig.s().game_files, rig.s().game);
    if (new_day) rig.clock.today.day += 1;
    DailyCheck(rig.s());
    std::string sent = rig.TakeSent();
    EXPECT_EQ(sent.find("Running Daily Maintenance Program") == 0, new_day) << Visible(sent);
  }
}

TEST(MainProgram, FatalWriteErrorEndsWithTheErrorNumber) {
  Rig rig;
  rig.WriteConfig();
  rig.files.fault = [](const std::string& op, const std::string& name) {
    return op == "replace" && name == "MOSSGATE.DAT" ? ENOSPC : 0;
  };
  EXPECT_EQ(RunProgram(rig.s()), ENOSPC);
  EXPECT_FALSE(rig.files.Exists("MOSSGATE.DAT"));
}

}  // namespace
}  // namespace mossgate
