#include "conquest/combat.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "conquest/conquest.h"
#include "testing/fake_lock.h"
#include "testing/fakes.h"
#include "testing/two_commanders.h"

namespace mossgate {
namespace {

using testing::FakeLock;
using testing::kEsc;
using testing::kMax;
using testing::Rig;
using testing::Visible;

class CombatTest : public testing::TwoCommanderGame {
 protected:
  void Enrol(int n, const std::string& alias, int x, int y) {
    rig.AddPlayer(n, "PLAYER " + alias, alias, x, y);
  }
  void MoveFleetOf(int n, int x, int y) {
    player(n).FleetX = static_cast<int8_t>(x);
    player(n).FleetY = static_cast<int8_t>(y);
  }
  // As the game's Run; every draw must come from the script.
  std::string Run(const std::string& keys, const std::function<void()>& f) {
    size_t draws = rig.random.asked.size() + rig.random.script.size();
    std::string sent = TwoCommanderGame::Run(keys, f);
    EXPECT_EQ(rig.random.asked.size(), draws);
    return sent;
  }
  std::string Fight(const std::string& keys) {
    return Run(keys, [&] { FightOtherShip(rig.s()); });
  }
};

TEST_P(CombatTest, FightOtherShipDialogueAndVictoryBytes) {
  rig.door().AnsiGraphics = 1;
  MoveFleetOf(2, 5, 12);
  player(2).Fighters = 2;
  rig.random.script = {1, 1};
  std::string sent = Fight("y\ra\r\r");
  EXPECT_EQ(
      Visible(sent),
      Visible("\r\n\r\n" + kEsc + "[1;37mDo you want to Attack " + kEsc + "[35mBEE" + kEsc + "[37m ? y\r\n" +
              "\r\nYou have 100 Fighters\r\nYour Opponent has 2 Fighters\r\n\r\n" + kEsc +
              "[36m A]ttack,  R]etreat :a\r\n" +
              "How many Fighters do you want to attack with: [CR = ALL] \r\n" + "\r\nAttack in progress\r\n" +
              kEsc + "[36mYou lost " + kEsc + "[33m0" + kEsc + "[36m Fighters\r\n" + kEsc +
              "[34mYour Opponent lost " + kEsc + "[33m2" + kEsc + "[34m Fighters\r\n" + kEsc + "[33m" +
              "\r\n" + "\r\nCongratuations, you just Destroyed your Opponent\r\n" + kEsc +
              "[37mYou Recovered " + kEsc + "[35m1000" + kEsc +
              "[37m Credits\r\nYou also get all of your opponents Sectors!\r\n" + "\r\n\r\n"));
  EXPECT_EQ(me().Fighters, 100);
  EXPECT_EQ(me().Credits, 2000);
  EXPECT_EQ(player(2).Alive, 0);
}

TEST_P(CombatTest, EnterDefendedSectorDialogueCommitsNothingThenEverything) {
  rig.door().AnsiGraphics = 1;
  sector(5, 13).Owner = 2;
  sector(5, 13).SectorFighters = 3;
  rig.random.script = {1, 1, 1};
  // Something else, then 0 fighters, then all of them; then the pause key.
  std::string sent = Run("x\ra\r0\ra\r\rz", [&] { MoveFleet(rig.s(), 8); });
  const std::string status = "\r\n" + kEsc + "[37mYou have " + kEsc + "[35m100" + kEsc + "[37m Fighters\r\n" +
                             kEsc + "[37mYour Opponent has " + kEsc + "[35m3" + kEsc +
                             "[37m Fighters\r\n\r\n" + kEsc + "[36m A]ttack,  R]etreat :";
  const std::string prompt = "How many Fighters do you want to attack with: [CR = ALL]";
  auto report = [&](const std::string& lost, const std::string& their_loss) {
    return "\r\nAttack in progress\r\n" + kEsc + "[36mYou lost " + kEsc + "[33m" + lost + kEsc +
           "[36m Fighters\r\n" + kEsc + "[34mYour Opponent lost " + kEsc + "[33m" + their_loss + kEsc +
           "[34m Fighters\r\n" + kEsc + "[33m";
  };
  EXPECT_EQ(Visible(sent),
            Visible("\r\n\r\n" + std::string("\r\n\r\n") + kEsc + "[1;31m You are being Attacked by " + kEsc +
                    "[0;31mBEE'S" + kEsc + "[1;31m fighers!\r\n" + status + "x\r\n" + status + "a\r\n" +
                    prompt + "0\r\n" + report("0", "0") + status + "a\r\n" + prompt + "\r\n" +
                    report("0", "3") + "\r\n" + "\r\nCongradulations, you just Wiped out the Fighters\r\n" +
                    kEsc + "[35mPress any key to continue..."));
  EXPECT_EQ(me().FleetY, 13);
  EXPECT_EQ(me().TurnsLeft, 99);
  EXPECT_EQ(sector(5, 13).Owner, 1);
  EXPECT_EQ(Saved().sector(5, 13).Owner, 1);
  EXPECT_EQ(Saved().player(1).TurnsLeft, 99);
}

// Entered with each of the twelve keys, a retreat steps back the same way;
// the turn stays spent and the sector keeps its owner and fighters.
TEST_P(CombatTest, RetreatStepsBackAfterEveryKey) {
  struct Case {
    int key;
    const char* typed;
    int x, y;  // the defended sector entered from (10, 8)
  } cases[] = {
      {0, "N\r", 10, 9}, {0, "U\r", 10, 9}, {8, "", 10, 9},    {0, "S\r", 10, 7},
      {0, "D\r", 10, 7}, {2, "", 10, 7},    {0, "E\r", 11, 8}, {0, "R\r", 11, 8},
      {6, "", 11, 8},    {0, "W\r", 9, 8},  {0, "L\r", 9, 8},  {4, "", 9, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed[0] ? c.typed : std::to_string(c.key).c_str());
    MoveFleetOf(1, 10, 8);
    me().TurnsLeft = 10;
    sector(c.x, c.y).Owner = 2;
    sector(c.x, c.y).SectorFighters = 7;
    std::string sent = Run(std::string(c.typed) + "r\rz", [&] { MoveFleet(rig.s(), c.key); });
    EXPECT_NE(sent.find(" You are being Attacked by BEE'S fighers!"), std::string::npos);
    EXPECT_EQ(me().FleetX, 10);
    EXPECT_EQ(me().FleetY, 8);
    EXPECT_EQ(me().TurnsLeft, 9);
    EXPECT_EQ(sector(c.x, c.y).Owner, 2);
    EXPECT_EQ(sector(c.x, c.y).SectorFighters, 7);
    ExpectSavedOnlyAtTheEnd();
    sector(c.x, c.y) = Sector{};
  }
}

TEST_P(CombatTest, ADefenceThatWipesOutTheFleetSendsItBack) {
  me().Fighters = 1;
  sector(5, 13).Owner = 2;
  sector(5, 13).SectorFighters = 1;
  rig.random.script = {2};
  std::string sent = Run("a\r\rz", [&] { MoveFleet(rig.s(), 8); });
  EXPECT_NE(
      sent.find("Your Opponent lost 1 Fighters\r\n\r\n\r\nI am sorry, but you are all out of fighters.\r\n"
                "Press any key to continue..."),
      std::string::npos)
      << Visible(sent);
  EXPECT_EQ(sent.find("Congradulations"), std::string::npos);
  EXPECT_EQ(me().Fighters, 0);
  EXPECT_EQ(me().FleetY, 12);
  EXPECT_EQ(sector(5, 13).Owner, 2);
  EXPECT_EQ(sector(5, 13).SectorFighters, 0);
}

TEST_P(CombatTest, WithoutFightersOnlyZeroCanBeCommitted) {
  me().Fighters = 0;
  sector(5, 13).Owner = 2;
  sector(5, 13).SectorFighters = 5;
  // 1 is asked again, 0 is taken; the dialogue then ends at once.
  std::string sent = Run("a\r1\r0\rz", [&] { MoveFleet(rig.s(), 8); });
  EXPECT_NE(sent.find("[CR = ALL]1\r\nHow many Fighters do you want to attack with: [CR = ALL]0\r\n"),
            std::string::npos)
      << Visible(sent);
  EXPECT_NE(sent.find("I am sorry, but you are all out of fighters."), std::string::npos);
  EXPECT_EQ(me().FleetY, 12);
  EXPECT_TRUE(rig.random.asked.empty());
}

// Which commitments each variant takes: the how-many prompt comes again
// until one is in range, so the prompts counted tell which answer was taken.
TEST_P(CombatTest, EachVariantTakesOnlyItsRangeOfCommitments) {
  struct Case {
    AttackVariant variant;
    const char* keys;
    int32_t defenders;
    std::deque<int> draws;
    int prompts;
    const char* report;
  } cases[] = {
      // A negative count and more than the fleet are asked again; a text
      // that is no number is 0, which fights nothing; then the retreat.
      {AttackVariant::kFightOtherShip,
       "a\r-1\r11\rabc\rr\r",
       300,
       {},
       3,
       "You lost 0 Fighters\r\nYour Opponent lost 0 Fighters"},
      {AttackVariant::kEnterDefendedSector,
       "a\r-1\r11\rabc\rr\r",
       300,
       {},
       3,
       "You lost 0 Fighters\r\nYour Opponent lost 0 Fighters"},
      // Occupying wants at least one fighter.
      {AttackVariant::kOccupySector,
       "a\r-1\r11\rabc\r0\r10\r",
       1,
       {1},
       5,
       "You lost 0 Fighters\r\nYour Opponent lost 1 Fighters"},
      // The whole fleet, typed as a number, is in range.
      {AttackVariant::kFightOtherShip,
       "a\r10\r",
       1,
       {1},
       1,
       "You lost 0 Fighters\r\nYour Opponent lost 1 Fighters"},
  };
  const std::string prompt = "How many Fighters do you want to attack with: [CR = ALL]";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    me().Fighters = 10;
    player(2).Fighters = c.defenders;
    rig.random.script = c.draws;
    std::string sent = Run(c.keys, [&] { AttackDialogue(rig.s(), Defenders{2}, c.variant); });
    int prompts = 0;
    for (size_t at = sent.find(prompt); at != std::string::npos; at = sent.find(prompt, at + 1)) ++prompts;
    EXPECT_EQ(prompts, c.prompts) << Visible(sent);
    EXPECT_NE(sent.find(c.report), std::string::npos) << Visible(sent);
    EXPECT_EQ(me().Fighters, 10);
  }
}

// A damaged negative fleet can still answer the question and leave.
TEST_P(CombatTest, ANegativeFleetCommitsNothingAndCanRetreat) {
  me().Fighters = -5;
  player(2).Fighters = 300;
  std::string sent =
      Run("a\r\rr\r", [&] { AttackDialogue(rig.s(), Defenders{2}, AttackVariant::kFightOtherShip); });
  EXPECT_NE(sent.find("You lost 0 Fighters"), std::string::npos) << Visible(sent);
  EXPECT_EQ(me().Fighters, -5);
}

// A line cut short by the sysop's shell comes back empty: all fighters go.
TEST_P(CombatTest, AnEmptyLineAfterTheShellCommitsEverything) {
  rig.OpenLocal(false);
  rig.env["MOSSGATE_SYSOP_SHELL"] = "1";
  int shells = 0;
  rig.platform->run_shell = [&](const std::function<void()>&) { ++shells; };
  MoveFleetOf(2, 5, 12);
  player(2).Fighters = 300;
  me().Fighters = 3;
  rig.random.script = {0};
  rig.console.Type("y\ra\r");
  rig.console.TypeExtended(63);
  EXPECT_EQ(rig.Run([&] { FightOtherShip(rig.s()); }), std::nullopt);
  EXPECT_EQ(shells, 1);
  EXPECT_TRUE(testing::ScreenHas(rig.screen(), "You lost 3 Fighters"));
  EXPECT_EQ(me().Fighters, 0);
  EXPECT_EQ(player(2).Fighters, 300);
  EXPECT_TRUE(rig.random.script.empty());
}

TEST_P(CombatTest, TheScanAsksEveryFleetInTheSectorInOrder) {
  Enrol(3, "CEE", 30, 1);
  Enrol(7, "GEE", 31, 1);
  Enrol(9, "IEE", 32, 1);
  MoveFleetOf(3, 5, 12);
  MoveFleetOf(7, 5, 12);
  // A destroyed player's fleet and an empty slot never match.
  player(9).FleetX = -1;
  player(9).Alive = 0;
  EXPECT_EQ(Visible(Fight("n\rno\r")),
            Visible("\r\n\r\nDo you want to Attack CEE ? n\r\nDo you want to Attack GEE ? no\r\n"
                    "Sorry, there aren`t any other players in this sector\r\n\r\n"));
  // Allies and empty fleets are asked about too.
  me().Ally = 3;
  player(3).Fighters = 0;
  EXPECT_EQ(Fight("n\rn\r").find("Do you want to Attack CEE ? n"), 4u);

  MoveFleetOf(3, 30, 1);
  MoveFleetOf(7, 30, 1);
  EXPECT_EQ(Visible(Fight("")),
            Visible("\r\n\r\nSorry, there aren`t any other players in this sector\r\n\r\n"));
}

TEST_P(CombatTest, DecliningPlayerNinetyNineEndsTheScanSilently) {
  Enrol(99, "ZED", 30, 1);
  MoveFleetOf(99, 5, 12);
  EXPECT_EQ(Visible(Fight("n\r")), Visible("\r\n\r\nDo you want to Attack ZED ? n\r\n\r\n\r\n"));
}

TEST_P(CombatTest, AnEmptyFleetIsDestroyedWhateverTheAnswer) {
  for (std::string answer : {"r", "x", ""}) {
    SCOPED_TRACE(answer);
    rig.AddPlayer(2, "BOB RAY", "BEE", 20, 3);
    MoveFleetOf(2, 5, 12);
    player(2).Fighters = 0;
    std::string sent = Fight("y\r" + answer + "\r");
    EXPECT_EQ(
        Visible(sent),
        Visible("\r\n\r\nDo you want to Attack BEE ? y\r\n\r\nYou have 100 Fighters\r\nYour Opponent has 0 "
                "Fighters\r\n\r\n A]ttack,  R]etreat :" +
                answer +
                "\r\n\r\n\r\nCongratuations, you just Destroyed your Opponent\r\nYou Recovered 1000 "
                "Credits\r\nYou also get all of your opponents Sectors!\r\n\r\n\r\n"));
    EXPECT_EQ(player(2).Alive, 0);
  }
}

TEST_P(CombatTest, BothFleetsGoneTogether) {
  MoveFleetOf(2, 5, 12);
  me().Fighters = 1;
  player(2).Fighters = 1;
  rig.random.script = {2};
  std::string sent = Fight("y\ra\r\r");
  EXPECT_NE(sent.find("\r\n\r\n\r\nI am sorry, but you are all out of fighters.\r\n"
                      "\r\nCongratuations, you just Destroyed your Opponent\r\n"),
            std::string::npos)
      << Visible(sent);
  EXPECT_EQ(me().Fighters, 0);
  EXPECT_EQ(player(2).Alive, 0);
}

TEST_P(CombatTest, ARetreatFromAFleetLeavesBothStanding) {
  MoveFleetOf(2, 5, 12);
  player(2).Fighters = 300;
  // The 3 committed fall to one hit of 3; the status comes again, then R.
  rig.random.script = {0};
  me().Fighters = 10;
  std::string sent = Fight("y\ra\r3\rr\r");
  EXPECT_NE(sent.find("You lost 3 Fighters\r\nYour Opponent lost 0 Fighters"), std::string::npos)
      << Visible(sent);
  EXPECT_EQ(me().Fighters, 7);
  EXPECT_EQ(player(2).Fighters, 300);
  EXPECT_EQ(player(2).Alive, 1);
  EXPECT_EQ(sent.find("I am sorry"), std::string::npos);
  EXPECT_NE(sent.find("Fighters\r\n\r\nYou have 7 Fighters\r\n"), std::string::npos) << Visible(sent);
  ExpectSavedOnlyAtTheEnd();
}

TEST_P(CombatTest, DestroyOpponentTakesTheWholeEmpire) {
  Enrol(3, "CEE", 30, 2);
  Enrol(4, "DEE", 31, 2);
  Enrol(5, "EEE", 32, 2);
  Enrol(6, "FEE", 33, 2);
  Enrol(7, "GEE", 34, 2);
  player(2).Ally = 4;
  player(4).Ally = 2;
  player(5).Ally = -2;  // a proposal to the loser
  me().Ally = 2;        // the winner's own alliance with the loser ends too
  player(6).Ally = 7;   // others' alliances stay
  player(7).Ally = -6;
  player(2).Credits = 500;
  player(2).CloakDays = 4;
  player(2).Fighters = 0;  // beaten
  // Far-away sectors change hands with everything in them.
  Sector far{.SectorFighters = 9,
             .StockCredits = 8,
             .StockFighters = 7,
             .CreditRate = 6,
             .FighterRate = 5,
             .Owner = 2};
  sector(1, 16) = far;
  sector(38, 1) = far;
  rig.game().LastDay = 21;

  // The whole handover (HandOverEmpire, tested on its own) is in the game
  // and on disk; then the news.
  GameState expected = rig.game();
  EXPECT_EQ(HandOverEmpire(expected, 1, 2), 500);
  std::string sent = Run("", [&] { DestroyOpponent(rig.s(), 2); });
  // The change counter is the store's (shared play counts every change).
  SetGeneration(expected, Generation(rig.game()));
  EXPECT_TRUE(rig.game() == expected);
  EXPECT_EQ(rig.game().player(2).CloakDays, 4);
  GameState stored = expected;
  for (int p = 1; p <= MaxPlayers; ++p) stored.player(p).CloakDays = 0;  // they live in MOSSGATE.CLK
  EXPECT_TRUE(Saved() == stored);
  EXPECT_EQ(Visible(sent), Visible("\r\nCongratuations, you just Destroyed your Opponent\r\n"
                                   "You Recovered 500 Credits\r\n"
                                   "You also get all of your opponents Sectors!\r\n"));
}

TEST_P(CombatTest, RecoveredCreditsSaturate) {
  me().Credits = kMax - 5;
  player(2).Credits = 100;
  player(2).Fighters = 0;
  Run("", [&] { DestroyOpponent(rig.s(), 2); });
  EXPECT_EQ(me().Credits, kMax);
}

// The caller hangs up in the middle of a fight: the saved fleet holds every
// committed fighter before the engagement ran and its survivors after it.
TEST_P(CombatTest, AHangUpDuringAFightLosesNoFighters) {
  struct Case {
    const char* when;
    size_t bytes_after_enter;  // sent after the commitment's Enter
    int32_t fleet, defenders;
  } cases[] = {
      {"at Attack in progress", 2, 100, 2},
      {"at the loss report", 2 + 2 + 18, 99, 0},
  };
  for (const Case& c : cases) {
    for (bool shared : {false, true}) {
      SCOPED_TRACE(std::string(c.when) + (shared ? ", shared play" : ""));
      Rig r;
      r.EmptyGame();
      r.AddPlayer(1, "ANN LEE", "ACE", 5, 12);
      r.s().CurrentPlayer = 1;
      r.OpenRemote(false);
      r.game().sector(6, 12).SectorFighters = 2;
      r.game().player(1).FleetX = 6;
      // Shared play stores each attack as it is fought; the exit stores nothing.
      FakeLock lock;
      if (shared) r.ShareGame(lock);
      // 3 against 2: one attacker falls, then both defenders.
      r.random.script = {0, 1, 1};
      r.serial.Type("y\ra\r3");
      r.wait.on_wait = [&] {
        // Waiting for the Enter after "3": the line drops soon after it.
        if (r.serial.incoming.empty() && r.serial.carrier && !r.serial.drop_carrier_after) {
          r.serial.drop_carrier_after = r.serial.sent.size() + c.bytes_after_enter;
          r.serial.Type("\r");
        }
      };
      EXPECT_EQ(r.Run([&] { OccupySector(r.s()); }), 0);
      EXPECT_NE(r.serial.sent.find("[CR = ALL] 3\r\n"), std::string::npos);
      std::string dat = r.files.Get(kGameFile);
      ASSERT_EQ(dat.size(), static_cast<size_t>(kRecordSize));
      GameRecord record;
      std::copy(dat.begin(), dat.end(), record.bytes().begin());
      EXPECT_EQ(record.Fighters(1), c.fleet);
      EXPECT_EQ(record.SectorFighters(6, 12), c.defenders);
      EXPECT_EQ(record.Owner(6, 12), 0);
    }
  }
}

// A hang-up while the victory is told still saves the whole victory; in
// shared play it is stored before its first line.
TEST(CombatHangUp, TheWholeVictoryIsStoredHoweverSoonTheLineDrops) {
  const std::string asked =
      "\r\n\r\nDo you want to Attack BEE ? y\r\n\r\nYou have 100 Fighters\r\n"
      "Your Opponent has 0 Fighters\r\n\r\n A]ttack,  R]etreat :r\r\n\r\n\r\n";
  const std::string told = "Congratuations, you just Destroyed your Opponent\r\n";
  struct Case {
    const char* what;
    bool shared;
    size_t drop_after;  // bytes of the news of the victory that go out
  } cases[] = {
      {"after the first line", false, told.size()},
      {"after the first line, shared play", true, told.size()},
      {"before the first line, shared play", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    rig.EmptyGame();
    rig.AddPlayer(1, "ANN LEE", "ACE", 5, 12);
    rig.AddPlayer(2, "BOB RAY", "BEE", 5, 12).Fighters = 0;
    rig.game().player(2).Credits = 70;
    rig.game().sector(20, 3).Owner = 2;
    rig.s().CurrentPlayer = 1;
    rig.OpenRemote(false);
    FakeLock lock;
    if (c.shared) rig.ShareGame(lock);
    rig.serial.Type("y\rr\r");
    rig.serial.drop_carrier_after = asked.size() + c.drop_after;
    EXPECT_EQ(rig.Run([&] { FightOtherShip(rig.s()); }), 0);
    EXPECT_EQ(Visible(rig.serial.sent), Visible(asked + told.substr(0, c.drop_after)));
    GameState g;
    LoadGame(rig.s().game_files, g);
    EXPECT_EQ(g.player(2).Alive, 0);
    EXPECT_EQ(g.player(2).FleetX, -1);
    EXPECT_EQ(g.player(1).Credits, 1070);
    EXPECT_EQ(g.sector(20, 3).Owner, 1);
  }
}

// The caller hangs up just before an outcome is told: the game saved on the
// way out already holds it.
TEST(CombatHangUp, AnOutcomeIsSavedBeforeItIsTold) {
  struct Case {
    const char* marker;  // the line whose write finds the carrier gone
    void (*command)(Session&);
    int32_t fleet;
    int32_t defenders;
    const char* keys;
    std::deque<int> draws;
    int owner, fleet_y;  // of (5, 13) and the fleet, in the saved game
  } cases[] = {
      {"Congradulations, you just Wiped out the Fighters",
       [](Session& s) { MoveFleet(s, 8); },
       100,
       1,
       "a\r\r",
       {1},
       1,
       13},
      {"I am sorry, but you are all out of fighters.",
       [](Session& s) { MoveFleet(s, 8); },
       1,
       300,
       "a\r\r",
       {0},
       2,
       12},
      {"Congratuations, you just got controll of the sector!", OccupySector, 100, 1, "y\ra\r\r", {1}, 1, 13},
  };
  for (const Case& c : cases) {
    for (bool shared : {false, true}) {
      SCOPED_TRACE(std::string(c.marker) + (shared ? ", shared play" : ""));
      FakeLock lock;
      auto play = [&](std::optional<size_t> drop) {
        auto rig = std::make_unique<Rig>();
        rig->EmptyGame();
        rig->AddPlayer(1, "ANN LEE", "ACE", 5, 12);
        rig->AddPlayer(2, "BOB RAY", "BEE", 20, 3);
        rig->s().CurrentPlayer = 1;
        rig->OpenRemote(false);
        Sector& there = rig->game().sector(5, 13);
        there.Owner = 2;
        there.SectorFighters = c.defenders;
        Player& me = rig->game().player(1);
        me.Fighters = c.fleet;
        if (c.command == OccupySector) me.FleetY = 13;
        if (shared) rig->ShareGame(lock);
        rig->random.script = c.draws;
        rig->serial.Type(c.keys);
        rig->serial.drop_carrier_after = drop;
        rig->Run([&] { c.command(rig->s()); });
        rig->door().FlushOutput();
        return rig;
      };
      // Once to the end to find the marker, then with the line gone during
      // the line end written before it.
      size_t at = play(std::nullopt)->serial.sent.find(c.marker);
      ASSERT_NE(at, std::string::npos);
      ASSERT_GE(at, 2u);
      auto rig = play(at - 1);
      EXPECT_EQ(rig->serial.sent.size(), at) << Visible(rig->serial.sent);
      std::string dat = rig->files.Get(kGameFile);
      ASSERT_EQ(dat.size(), static_cast<size_t>(kRecordSize));
      GameRecord record;
      std::copy(dat.begin(), dat.end(), record.bytes().begin());
      EXPECT_EQ(record.Owner(5, 13), c.owner);
      EXPECT_EQ(record.FleetY(1), c.fleet_y);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothModes, CombatTest, ::testing::Bool(), testing::ModeName);

}  // namespace
}  // namespace mossgate
