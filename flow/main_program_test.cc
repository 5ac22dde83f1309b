#include "flow/main_program.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

#include "testing/fake_lock.h"
#include "testing/fakes.h"

namespace mossgate {
namespace {

using testing::GapCom1;
using testing::kEsc;
using testing::MessageRecord;
using testing::Rig;
using testing::Visible;

TEST(MainProgram, DoorSessionStartsWithTheQuestionThenTheTitle) {
  Rig rig;
  rig.WriteConfig("DROP.DEF", "GAP");
  rig.files.files["DROP.DEF"] = GapCom1("ANN LEE");
  rig.serial.Type("y\r");
  EXPECT_EQ(RunProgram(rig.s()), 0);
  std::string expected = kEsc + "[0mDo you want the SysOp to View your game? (Y/N) y\r\n" + kEsc +
                         "[2J\r\n\r\n" + kEsc + "[32C" + kEsc + "[1;37;44mM O S S  G A T E" + kEsc +
                         "[0m\r\n\r\n" + kEsc + "[1;36m" + kEsc + "[34CVersion 1.20\r\n\r\n\r\n";
  EXPECT_EQ(Visible(rig.serial.sent.substr(0, expected.size())), Visible(expected));
  std::string sysop_line = kEsc + "[32CSysOp: THE SYSOP\r\n\r\n\r\n";
  EXPECT_NE(rig.serial.sent.find(kEsc + "[36CTEST BBS\r\n\r\n" + sysop_line), std::string::npos)
      << Visible(rig.serial.sent);
  EXPECT_EQ(rig.files.Get("MOSSGATE.DAT").size(), 23129u);
  EXPECT_EQ(rig.files.Get("MOSSGATE.CLK").size(), 99u);
  // The line is handed back on the way out.
  EXPECT_EQ(rig.serial.closes, 1);
}

TEST(MainProgram, ReturningCallerGetsTimeMessagesProposalsThenTheMenu) {
  Rig rig;
  rig.WriteConfig("DROP.DEF", "GAP");
  // No minutes in the drop file and no turns file.
  std::string drop = GapCom1("ANN LEE");
  drop.replace(drop.find("45\r\n"), 2, "0");
  drop.replace(drop.find("GR\r\n"), 2, "NG");
  rig.files.files["DROP.DEF"] = drop;
  rig.files.files["MOSSGATE.ASC"] = "INTRO\r\n";
  rig.EmptyGame();
  rig.AddPlayer(1, "ANN LEE", "ANNIE", 5, 5);
  rig.AddPlayer(2, "BOB", "BOBBY", 9, 9).Ally = -1;  // proposes to Ann
  rig.s().Save();
  const std::string for_bob = MessageRecord(2, 1, "stays");
  rig.files.files["MOSSGATE.MSG"] = MessageRecord(1, 2, "first") + for_bob + MessageRecord(1, 2, "second");
  // Sysop question, two message pauses, the proposals' pause, Q and yes.
  rig.serial.Type("y\r   Q\rY\r");

  EXPECT_EQ(RunProgram(rig.s()), 0);
  const std::string& sent = rig.serial.sent;
  size_t first = sent.find("Message From BOBBY\r\n");
  size_t first_text = sent.find("first\r\n");
  size_t second_text = sent.find("second\r\n");
  size_t proposal = sent.find("BOBBY has Proposed an Aliance with you.\r\n");
  size_t menu = sent.find("MOSS GATE MAIN MENU");
  ASSERT_NE(first, std::string::npos) << Visible(sent);
  EXPECT_LT(sent.find("INTRO\r\n"), first);
  EXPECT_LT(first, first_text);
  EXPECT_LT(first_text, second_text);
  EXPECT_LT(second_text, proposal);
  EXPECT_LT(proposal, menu);
  EXPECT_EQ(sent.find("stays"), std::string::npos);
  // A drop file's 0 minutes are 100.
  EXPECT_NE(sent.find("  Time: 100  Which: "), std::string::npos) << Visible(sent);
  EXPECT_EQ(sent.find("OUT OF TIME"), std::string::npos);
  // The quit, its line end, the main program's two, then the exit.
  EXPECT_NE(sent.find("quit? Y\r\n\r\n\r\n\r\nClosing Door . . ."), std::string::npos) << Visible(sent);
  EXPECT_EQ(rig.files.Get("MOSSGATE.MSG"), for_bob);
  EXPECT_EQ(rig.files.Get("MOSSGATE.ERR"), "ERROR:10   Invoving: MOSSGATE.TRN\r\n");
  EXPECT_EQ(rig.s().TurnsPerDay, 200);
  EXPECT_EQ(rig.s().CurrentPlayer, 1);
  // The sysop's list of players learns when Ann played.
  EXPECT_EQ(rig.files.Get("MOSSGATE.PLY"), "1996-06-15 ANN LEE\r\n");
  // The status line was drawn after the login; the exit scrolled it up.
  EXPECT_TRUE(testing::ScreenHas(rig.screen(), "->ANN LEE<-"));
}

// The scan writes the file back once; a caller who hangs up at the second
// message's pause has the first one gone and the second kept.
TEST(MainProgram, ACallerWhoLeavesDuringTheScanKeepsTheMessagesNotYetPassed) {
  Rig rig;
  rig.WriteConfig("DROP.DEF", "GAP");
  rig.files.files["DROP.DEF"] = GapCom1("ANN LEE");
  rig.EmptyGame();
  rig.AddPlayer(1, "ANN LEE", "ANNIE", 5, 5);
  rig.AddPlayer(2, "BOB", "BOBBY", 9, 9);
  rig.s().Save();
  const std::string second = MessageRecord(1, 2, "second");
  const std::string for_bob = MessageRecord(2, 1, "stays");
  rig.files.files["MOSSGATE.MSG"] = MessageRecord(1, 2, "first") + for_bob + second;
  // The sysop question and the first message's pause.
  rig.serial.Type("y\r ");
  rig.wait.on_wait = [&] {
    if (rig.serial.sent.find("second\r\n") != std::string::npos) rig.serial.carrier = false;
  };
  EXPECT_EQ(RunProgram(rig.s()), 0);
  EXPECT_NE(rig.serial.sent.find("second\r\n"), std::string::npos) << Visible(rig.serial.sent);
  EXPECT_EQ(Visible(rig.files.Get("MOSSGATE.MSG")), Visible(for_bob + second));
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
    std::string sectors =
        dat.substr(GameRecord::kSectorFighters, 2432) + dat.substr(GameRecord::kCreditRate, 2 * 2432);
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

// An empty or short game file is what is left of a galaxy: it is never
// replaced by a new one, in either mode, and the caller hears why.
TEST(MainProgram, AnEmptyOrShortGameFileIsLeftUntouched) {
  for (const char* play : {"", "SINGLE"}) {
    for (const std::string& damaged : {std::string(), std::string(100, 'g')}) {
      SCOPED_TRACE(std::string(play) + " " + std::to_string(damaged.size()));
      Rig rig;
      testing::FakeLock lock;
      rig.platform->game_lock = &lock;
      rig.WriteConfig("DROP.DEF", "GAP", play);
      rig.files.files["DROP.DEF"] = GapCom1("ANN LEE");
      rig.files.files["MOSSGATE.DAT"] = damaged;
      rig.serial.Type("y\r");
      EXPECT_EQ(RunProgram(rig.s()), EIO);
      EXPECT_EQ(rig.files.Get("MOSSGATE.DAT"), damaged);
      EXPECT_FALSE(rig.files.Exists("MOSSGATE.CLK"));
      EXPECT_EQ(rig.files.Get("MOSSGATE.ERR"), "ERROR:30   Invoving: MOSSGATE.DAT\r\n");
      EXPECT_TRUE(testing::ScreenHas(rig.screen(), "The game cannot start"));
      std::string sent = Visible(rig.serial.sent);
      EXPECT_NE(sent.find("(Y/N) y"), std::string::npos) << sent;
      EXPECT_NE(sent.find(kDamagedGameCaller), std::string::npos) << sent;
      EXPECT_EQ(sent.find("new player"), std::string::npos) << sent;
      EXPECT_FALSE(lock.held);
    }
  }
  // The sysop's own game says it on the screen, before any name is asked.
  Rig rig;
  rig.WriteConfig();
  rig.platform->args = {"L"};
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
    LoadGame(rig.s().game_files, rig.game());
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

// The winner of the day's conquest is declared by the first session of the
// next day, and the session goes on in the new game.
// In shared play the first node to see the new day runs it, and stores the
// day, the win and the fresh game in one step with its own game.
TEST(DailyCheck, DeclaresAWinnerOnlyOnTheFirstCallOfTheNextDay) {
  for (bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "shared play" : "one node at a time");
    Rig rig;
    rig.OpenRemote(/*ansi=*/false);
    rig.EmptyGame();
    rig.clock.today = {4, 7, 1996};
    rig.game().LastDay = 4;
    rig.AddPlayer(5, "ANN LEE", "NOVA", 1, 1);
    for (int x = 1; x <= MapWidth; ++x) {
      for (int y = 1; y <= MapHeight; ++y) rig.game().sector(x, y).Owner = 5;
    }
    rig.AddPlayer(3, "CY MOE", "ORBIT", 2, 2).Alive = 0;
    rig.game().player(3).FleetX = -5;
    rig.game().sector(2, 2).Owner = 5;
    rig.game().player(3).CloakDays = 4;
    rig.s().Save();
    rig.files.files["MOSSGATE.MSG"] = "old mail\r\n";
    testing::FakeLock lock;
    if (shared) rig.ShareGame(lock);
    rig.TakeSent();
    // The day of the conquest: no maintenance, no winner.
    DailyCheck(rig.s());
    EXPECT_EQ(rig.TakeSent(), "");
    EXPECT_EQ(rig.game().player(5).UserName, "ANN LEE");

    rig.clock.today = {5, 7, 1996};
    rig.files.log.clear();
    DailyCheck(rig.s());
    EXPECT_EQ(Visible(rig.TakeSent()),
              Visible("Running Daily Maintenance Program..We have a Winner!\r\n\r\n\r\n"
                      "That Players Name is: NOVA\r\n\r\n\r\n"
                      "The Game will now be Reset.\r\n\r\n"));
    EXPECT_EQ(rig.files.Get("MOSSGATE.HST"), "07/05/96  ANN LEE" + std::string(23, ' ') + "NOVA\r\n");
    EXPECT_FALSE(rig.files.Exists("MOSSGATE.MSG"));
    for (const GameState& g : {rig.game(), [&] {
                                 GameState stored;
                                 LoadGame(rig.s().game_files, stored);
                                 return stored;
                               }()}) {
      EXPECT_EQ(g.LastDay, 5);
      EXPECT_TRUE(g.player(5).UserName.empty());
      EXPECT_EQ(g.sector(1, 1).Owner, 0);
      EXPECT_EQ(g.player(3).CloakDays, 3) << "a fresh game keeps the cloak days";
    }
    if (shared) {
      int journals = 0;
      for (const std::string& entry : rig.files.log) journals += entry == "replace MOSSGATE.JNL" ? 1 : 0;
      EXPECT_EQ(journals, 1) << "the day, the win and the fresh game in one step";
      EXPECT_FALSE(lock.held);
      // The next node finds the new day done.
      std::unique_ptr<Session> other = rig.OtherNode(1);
      EXPECT_FALSE(SharedDailyCheck(*other));
      EXPECT_EQ(rig.TakeSent(), "");
    }
  }
}

}  // namespace
}  // namespace mossgate
