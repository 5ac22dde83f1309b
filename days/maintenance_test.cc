#include "days/maintenance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include "state/message_file.h"
#include "testing/fakes.h"

namespace mossgate {
namespace {

using testing::kMax;
using testing::Rig;
using testing::Visible;

class Maintenance : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.OpenRemote(/*ansi=*/false);
    rig.EmptyGame();
  }

  // Stores the session's game with last_day and runs the maintenance on the
  // given date; returns what the caller received.
  std::string RunOn(int last_day, int day, int month) {
    rig.game().LastDay = static_cast<uint16_t>(last_day);
    rig.s().Save();
    rig.clock.today = {day, month, 1996};
    rig.TakeSent();
    status =
        rig.Run([&] { DailyMaintenance(rig.s().game_files, rig.game(), rig.door(), rig.s().TurnsPerDay); });
    return rig.TakeSent();
  }

  GameRecord Stored() {
    GameRecord rec;
    int err = 0;
    EXPECT_TRUE(ReadGameRecord(rig.files, rec, err));
    return rec;
  }

  Rig rig;
  std::optional<int> status;
};

TEST_F(Maintenance, CountsTheDaysAcrossAtMostOneMonthEnd) {
  struct Case {
    int last_day, day, month, elapsed;
  } cases[] = {
      {14, 15, 6, 1},   // the next day
      {10, 13, 6, 3},   //
      {1, 31, 1, 30},   // a whole month within one month
      {31, 1, 2, 1},    // January has 31 days
      {28, 1, 3, 1},    // February always 28
      {30, 2, 5, 2},    // April has 30: 2 + 30 - 30
      {30, 1, 7, 1},    // June has 30
      {31, 1, 1, 1},    // December before January
      {15, 14, 6, 30},  // the same date a month on, less one day: 14 + 31 - 15
      {31, 1, 3, -2},   // 1 + 28 - 31: no day is run
      {29, 1, 3, 0},    // a leap day counts as nothing
  };
  rig.s().TurnsPerDay = 150;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.last_day << " -> " << c.day << "/" << c.month);
    rig.game().player(4).TurnsLeft = 7;
    std::string sent = RunOn(c.last_day, c.day, c.month);
    EXPECT_EQ(status, std::nullopt);
    int days = std::max(c.elapsed, 0);
    EXPECT_EQ(sent, std::string(static_cast<size_t>(2 * days), '.'));
    GameRecord rec = Stored();
    EXPECT_EQ(rec.LastDay(), c.day);
    EXPECT_EQ(rec.TurnsLeft(4), days > 0 ? 150 : 7);
  }
}

TEST_F(Maintenance, SmallEmpireProducesItsRatesEveryDayAndTurnsDoNotAccumulate) {
  rig.AddPlayer(1, "ANN LEE", "NOVA", 1, 1);
  rig.game().sector(1, 1).CreditRate = 50;
  rig.game().sector(1, 1).FighterRate = 3;
  rig.game().sector(1, 1).StockCredits = 20;
  rig.game().player(1).TurnsLeft = 40;
  // A destroyed player's sectors go on producing.
  Player& gone = rig.AddPlayer(2, "BO DIX", "WRECK", 5, 5);
  gone.Alive = 0;
  gone.FleetX = -1;
  gone.FleetY = 20;
  rig.game().sector(5, 5).CreditRate = 10;
  rig.s().TurnsPerDay = 120;

  EXPECT_EQ(RunOn(10, 13, 6), "......");
  GameRecord rec = Stored();
  EXPECT_EQ(rec.StockCredits(1, 1), 170);
  EXPECT_EQ(rec.StockFighters(1, 1), 9);
  EXPECT_EQ(rec.StockCredits(5, 5), 30);
  for (int p = 1; p <= MaxPlayers; ++p) EXPECT_EQ(rec.TurnsLeft(p), 120) << p;
  // Owned sectors' defence does not grow; nothing else of the players moves.
  EXPECT_EQ(rec.SectorFighters(1, 1), 0);
  EXPECT_EQ(rec.Credits(1), 1000);
  EXPECT_EQ(rec.UserName(2), "BO DIX");
}

TEST_F(Maintenance, NeutralSectorGrowsItsDefenceFromHalfItsStock) {
  Sector& n = rig.game().sector(7, 3);
  n.FighterRate = 8;
  n.CreditRate = 5;
  n.SectorFighters = 10;
  RunOn(11, 12, 6);
  GameRecord rec = Stored();
  EXPECT_EQ(rec.StockFighters(7, 3), 4);
  EXPECT_EQ(rec.SectorFighters(7, 3), 14);
  EXPECT_EQ(rec.StockCredits(7, 3), 5);

  // The next call plays on what the first one stored.
  LoadGame(rig.s().game_files, rig.game());
  RunOn(12, 13, 6);
  rec = Stored();
  EXPECT_EQ(rec.StockFighters(7, 3), 8);
  EXPECT_EQ(rec.SectorFighters(7, 3), 20);
  EXPECT_EQ(rec.StockCredits(7, 3), 10);
}

TEST_F(Maintenance, CloakDaysCountDownByTheDayDifferenceAndStopAtSix) {
  struct Case {
    int cloak, last_day, day, month, left;
  } cases[] = {
      {2, 10, 13, 6, 0},  // three days
      {7, 14, 15, 6, 6},  // just bought, one day
      {9, 14, 15, 6, 6}, {7, 10, 13, 6, 4},
      {5, 31, 1, 3, 3},  // the difference counts even when no day is run
      {0, 10, 13, 6, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.cloak << " cloak days, " << c.last_day << " -> " << c.day);
    rig.game().player(3).CloakDays = static_cast<uint8_t>(c.cloak);
    RunOn(c.last_day, c.day, c.month);
    EXPECT_EQ(rig.game().player(3).CloakDays, c.left);
    EXPECT_EQ(static_cast<int>(static_cast<uint8_t>(rig.files.Get(kCloakFile).at(2))), c.left);
  }
}

TEST_F(Maintenance, DestroyedPlayerIsDeletedWhenTheDayComesRound) {
  rig.OpenRemote(/*ansi=*/true);
  Player& p = rig.AddPlayer(6, "ANN LEE", "NOVA", 2, 2);
  p.Alive = 0;
  p.FleetX = -7;
  p.FleetY = 12;
  p.Ally = 3;
  p.CloakDays = 4;
  p.Credits = 321;
  rig.s().TurnsPerDay = 150;
  // A living fleet in row 12 is not a defeat on the 12th.
  rig.AddPlayer(8, "CY MOE", "ORBIT", 4, 12).Ally = -6;
  // Mail to and from the slot goes with it; the next commander there reads
  // none of it, and nobody reads it as sent by that commander.
  auto record = [](int to, int from) {
    std::string r = std::to_string(to) + "\r\n" + std::to_string(from) + "\r\n";
    for (int i = 0; i < kMessageLines; ++i) r += "line\r\n";
    return r;
  };
  rig.files.files[kMessageFile] = record(6, 8) + record(8, 8) + record(8, 6) + record(6, 6);

  EXPECT_EQ(Visible(RunOn(11, 12, 6)), Visible(".\r\n\x1b[1;37mDeleting Player \x1b[35mANN LEE\x1b[34m."));
  GameRecord rec = Stored();
  EXPECT_EQ(rec.UserName(6), "");
  EXPECT_EQ(rec.Alias(6), "");
  EXPECT_EQ(rec.FleetX(6), 0);
  EXPECT_EQ(rec.FleetY(6), 0);
  EXPECT_EQ(rec.Ally(6), NoAlly);
  EXPECT_EQ(rig.game().player(6).CloakDays, 0);
  EXPECT_EQ(rig.files.Get(kCloakFile).at(5), '\0');
  // Nothing of the one gone reaches the next commander in the slot, who
  // gets the turns as the day gave them.
  EXPECT_EQ(rec.Credits(6), 0);
  EXPECT_EQ(rec.TurnsLeft(6), 150);
  EXPECT_EQ(rec.Alive(6), 0);
  EXPECT_EQ(rec.UserName(8), "CY MOE");
  EXPECT_EQ(rec.Ally(8), NoAlly);
  EXPECT_EQ(rec.Owner(2, 2), 0);
  EXPECT_EQ(rig.files.Get(kMessageFile), record(8, 8));
}

TEST_F(Maintenance, DestroyedPlayerIsDeletedOnlyOnThatDayAndOnlyOnce) {
  struct Case {
    int defeat_day, last_day, day, month;
    const char* sent;
  } cases[] = {
      {12, 10, 12, 6, ".\r\nDeleting Player ANN LEE..."},  // two days run, one notice
      {12, 10, 11, 6, ".."},
      {12, 11, 13, 6, "...."},  // the run skipped the 12th
      {1, 31, 1, 2, ".."},      // after a month end the day counts as 32
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sent);
    rig.EmptyGame();
    Player& p = rig.AddPlayer(6, "ANN LEE", "NOVA", 2, 2);
    p.Alive = 0;
    p.FleetY = static_cast<int8_t>(c.defeat_day);
    EXPECT_EQ(RunOn(c.last_day, c.day, c.month), c.sent);
    bool deleted = std::string(c.sent).find("Deleting") != std::string::npos;
    EXPECT_EQ(Stored().UserName(6), deleted ? "" : "ANN LEE");
  }
}

TEST_F(Maintenance, ReplacesTheGameAndTheCloakFileTogether) {
  rig.game().Reserved[3] = 0x5A;
  RunOn(14, 15, 6);
  std::vector<std::string> writes;
  for (const std::string& op : rig.files.log) {
    if (op.rfind("read ", 0) != 0) writes.push_back(op);
  }
  // The session's own save at the start of RunOn is the first four.
  ASSERT_EQ(writes.size(), 8u);
  EXPECT_EQ(writes[4], "replace MOSSGATE.JNL");
  EXPECT_EQ(writes[5], "replace MOSSGATE.DAT");
  EXPECT_EQ(writes[6], "replace MOSSGATE.CLK");
  EXPECT_EQ(writes[7], "remove MOSSGATE.JNL");
  EXPECT_EQ(Stored().bytes()[GameRecord::kReserved + 3], 0x5A);
}

TEST_F(Maintenance, GameFileFailuresEndTheProgramWithTheErrorNumber) {
  for (const char* failing : {"read", "replace"}) {
    SCOPED_TRACE(failing);
    rig.game().LastDay = 14;
    rig.s().Save();
    std::string before = rig.files.Get(kGameFile);
    rig.clock.today = {15, 6, 1996};
    rig.files.fault = [&](const std::string& op, const std::string& name) {
      return op == failing && name == kGameFile ? EACCES : 0;
    };
    EXPECT_EQ(
        rig.Run([&] { DailyMaintenance(rig.s().game_files, rig.game(), rig.door(), rig.s().TurnsPerDay); }),
        EACCES);
    rig.files.fault = nullptr;
    EXPECT_EQ(rig.files.Get(kGameFile), before);
  }
}

TEST_F(Maintenance, LostCarrierLeavesTheStoredDaySoTheNextCallRunsItAgain) {
  rig.game().player(2).CloakDays = 5;
  rig.game().LastDay = 10;
  rig.s().Save();
  rig.clock.today = {13, 6, 1996};
  rig.serial.drop_carrier_after = rig.serial.sent.size() + 1;
  EXPECT_EQ(
      rig.Run([&] { DailyMaintenance(rig.s().game_files, rig.game(), rig.door(), rig.s().TurnsPerDay); }), 0);
  EXPECT_EQ(Stored().LastDay(), 10);
  EXPECT_EQ(Stored().TurnsLeft(1), 100);
  EXPECT_EQ(rig.files.Get(kCloakFile).at(1), 2);
}

// Sectors are handed out column by column from (1, 1).
void Own(GameRecord& rec, int player, int count, int& next) {
  for (int i = 0; i < count; ++i, ++next) rec.SetOwner(next / MapHeight + 1, next % MapHeight + 1, player);
}

// The game as the door reads the record.
GameState Loaded(const GameRecord& rec) {
  GameState g;
  StateFromRecord(rec, "", g);
  return g;
}

// Days move forward only: with the full date of the last run kept, the
// maintenance is due only on a later date, and counts the days between;
// a game stored before the date was kept goes by the day of the month.
TEST(MaintenanceDue, OnlyALaterDateIsDueAndTheDaysAreCountedBetweenTheDates) {
  struct Case {
    Date last;  // year 0: not kept
    int last_day;
    Date today;
    bool due, went_back;
  } cases[] = {
      {{3, 1, 2027}, 3, {3, 1, 2027}, false, false},  {{3, 1, 2027}, 3, {2, 1, 2027}, false, true},
      {{3, 1, 2027}, 3, {31, 12, 2026}, false, true}, {{3, 1, 2027}, 3, {4, 1, 2027}, true, false},
      {{3, 1, 2027}, 3, {1, 2, 2027}, true, false},   {{31, 12, 2026}, 31, {1, 1, 2027}, true, false},
      {{0, 0, 0}, 14, {15, 6, 1996}, true, false},    {{0, 0, 0}, 14, {14, 6, 1996}, false, false},
      {{0, 0, 0}, 14, {13, 6, 1996}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.last.year) + "-" + std::to_string(c.last.month) + "-" +
                 std::to_string(c.last.day) + " to " + std::to_string(c.today.year) + "-" +
                 std::to_string(c.today.month) + "-" + std::to_string(c.today.day));
    GameState g;
    g.LastDay = static_cast<uint16_t>(c.last_day);
    SetMaintenanceDate(g, c.last);
    EXPECT_EQ(MaintenanceDue(g, c.today), c.due);
    EXPECT_EQ(DateWentBack(g, c.today), c.went_back);
  }
  EXPECT_EQ(DaysBetween({3, 1, 2027}, {1, 3, 2027}), 57);
  EXPECT_EQ(DaysBetween({28, 2, 2024}, {1, 3, 2024}), 2) << "a leap year";
  EXPECT_EQ(DaysBetween({28, 2, 2100}, {1, 3, 2100}), 1) << "no leap year";
  EXPECT_EQ(DaysBetween({31, 12, 2026}, {1, 1, 2027}), 1);
  EXPECT_EQ(DaysBetween({4, 1, 2027}, {3, 1, 2027}), -1);
}

TEST(EmpireSize, CountsOwnSectorsAndThoseOfEveryPlayerAlliedToIt) {
  GameRecord rec;
  for (int p = 1; p <= MaxPlayers; ++p) rec.SetAlly(p, NoAlly);
  int next = 0;
  Own(rec, 1, 30, next);
  Own(rec, 2, 12, next);
  Own(rec, 3, 5, next);
  Own(rec, 4, 2, next);
  Own(rec, 5, 3, next);
  rec.SetAlly(1, 2);
  rec.SetAlly(2, 1);
  rec.SetAlly(3, 1);   // one-sided: counts for 1, not for 3
  rec.SetAlly(4, -1);  // a proposal counts for nobody
  rec.SetAlly(5, 5);   // allied to itself: own and allied sectors both count
  // A stored owner is read by its low byte, as the loaded game reads it.
  rec.SetOwner(38, 16, 0x100 + 4);
  GameState g = Loaded(rec);
  EXPECT_EQ(EmpireSize(g, 1), 47);
  EXPECT_EQ(EmpireSize(g, 2), 42);
  EXPECT_EQ(EmpireSize(g, 3), 5);
  EXPECT_EQ(EmpireSize(g, 4), 3);
  EXPECT_EQ(EmpireSize(g, 5), 6);
  EXPECT_EQ(EmpireSize(g, 6), 0);
}

TEST(ProduceDay, LargeEmpiresGetTheBonusFromFortySectors) {
  struct Case {
    int own, allied, credit_rate, fighter_rate, credits, fighters;
  } cases[] = {
      {39, 0, 60, 7, 60, 7},      // below the bonus
      {40, 0, 60, 7, 120, 14},    // exactly twice
      {50, 0, 60, 7, 150, 14},    // 60 * 2 + 10 * 3
      {30, 12, 60, 7, 126, 14},   // 60 * 2 + 2 * 3, allies' sectors counted
      {12, 30, 60, 47, 126, 98},  // the ally's side: 47 * 2 + 2 * 2
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.own << " + " << c.allied << " sectors");
    GameRecord rec;
    for (int p = 1; p <= MaxPlayers; ++p) rec.SetAlly(p, NoAlly);
    int next = 0;
    Own(rec, 1, c.own, next);
    Own(rec, 2, c.allied, next);
    if (c.allied > 0) {
      rec.SetAlly(1, 2);
      rec.SetAlly(2, 1);
    }
    rec.SetCreditRate(1, 1, c.credit_rate);
    rec.SetFighterRate(1, 1, c.fighter_rate);
    rec.SetStockCredits(1, 1, 1000);
    GameState g = Loaded(rec);
    ProduceDay(g);
    EXPECT_EQ(g.sector(1, 1).StockCredits, 1000 + c.credits);
    EXPECT_EQ(g.sector(1, 1).StockFighters, c.fighters);
  }
}

TEST(ProduceDay, StocksAndDefencesStopAtTheLimitInsteadOfWrapping) {
  GameRecord rec;
  for (int p = 1; p <= MaxPlayers; ++p) rec.SetAlly(p, NoAlly);
  int next = 0;
  Own(rec, 1, 600, next);
  rec.SetCreditRate(1, 1, 2000000000);
  rec.SetFighterRate(1, 1, 5000000);
  rec.SetStockCredits(1, 1, kMax - 10);
  // A neutral sector near the limit.
  rec.SetFighterRate(38, 16, 8);
  rec.SetSectorFighters(38, 16, kMax - 1);
  rec.SetStockCredits(38, 16, kMax);
  rec.SetCreditRate(38, 16, 3);
  GameState g = Loaded(rec);
  ProduceDay(g);
  EXPECT_EQ(g.sector(1, 1).StockCredits, kMax);
  // 5,000,000 * 30 = 150,000,000 fits and is kept exactly.
  EXPECT_EQ(g.sector(1, 1).StockFighters, 150000000);
  EXPECT_EQ(g.sector(38, 16).SectorFighters, kMax);
  EXPECT_EQ(g.sector(38, 16).StockCredits, kMax);
  EXPECT_EQ(g.sector(38, 16).StockFighters, 4);
}

TEST(ReadTurnsFile, FirstLineGivesTheTurnsWithTwoHundredAsFallback) {
  struct Case {
    const char* content;  // nullptr: no file
    int turns;
    const char* log;
  } cases[] = {
      {"150\r\n300\r\n", 150, ""},
      {"150", 150, ""},
      {"  $96\r\n", 150, ""},
      {"0\r\n", 200, ""},
      {"", 200, ""},
      {"\r\n150\r\n", 200, ""},
      {"many\r\n", 200, ""},
      {"70000\r\n", 4464, ""},    // the low 16 bits
      {"40000\r\n", -25536, ""},  // signed
      {nullptr, 200, "ERROR:10   Invoving: MOSSGATE.TRN\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content ? Visible(c.content) : "missing");
    Rig rig;
    if (c.content) rig.files.files[kTurnsFile] = c.content;
    EXPECT_EQ(ReadTurnsFile(rig.files, rig.door()), c.turns);
    EXPECT_EQ(rig.files.Get("MOSSGATE.ERR"), c.log);
  }
}

TEST(ReadTurnsFile, UnreadableFileIsLoggedAndTheProgramGoesOn) {
  Rig rig;
  rig.files.files[kTurnsFile] = "150\r\n";
  rig.files.fault = [](const std::string& op, const std::string& name) {
    return op == "read" && name == kTurnsFile ? EACCES : 0;
  };
  int16_t turns = 0;
  EXPECT_EQ(rig.Run([&] { turns = ReadTurnsFile(rig.files, rig.door()); }), std::nullopt);
  EXPECT_EQ(turns, 200);
  EXPECT_EQ(rig.files.Get("MOSSGATE.ERR"), "ERROR:10   Invoving: MOSSGATE.TRN\r\n");
}

}  // namespace
}  // namespace mossgate
