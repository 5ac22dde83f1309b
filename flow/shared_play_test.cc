// Shared play through whole sessions: one caller alone sees exactly what
// one node at a time shows, and what other nodes did is told before the
// next menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "conquest/conquest.h"
#include "empire/empire.h"
#include "flow/login.h"
#include "flow/main_program.h"
#include "session/nodes.h"
#include "state/node_registry.h"
#include "testing/fake_lock.h"
#include "testing/fakes.h"
#include "testing/two_nodes.h"

namespace mossgate {
namespace {

using testing::AddPlayerTo;
using testing::FakeLock;
using testing::FakeProcesses;
using testing::GapCom1;
using testing::MessageRecord;
using testing::Rig;
using testing::TwoNodes;
using testing::Visible;

// Where two byte streams part, and a little of each from there.
std::string Apart(const std::string& a, const std::string& b) {
  size_t at = std::mismatch(a.begin(), a.begin() + std::min(a.size(), b.size()), b.begin()).first - a.begin();
  size_t from = at < 40 ? 0 : at - 40;
  return " part at byte " + std::to_string(at) + ":\n" + Visible(a.substr(from, 120)) + "\n" +
         Visible(b.substr(from, 120));
}

// A call on a game of yesterday: Ann's fleet beside her home with Bob's
// fleet south of it, a neutral sector east of it, a message from Bob to
// Ann waiting. The caller is Ann unless named.
struct Call {
  explicit Call(const std::string& play, const std::string& caller = "ANN LEE") {
    rig.WriteConfig("DROP.DEF", "GAP", play);
    rig.files.files["DROP.DEF"] = GapCom1(caller);
    rig.files.files["MOSSGATE.TRN"] = "200\r\n";
    rig.files.files["MOSSGATE.ANS"] = "INTRO\r\n";
    rig.EmptyGame();
    rig.AddPlayer(1, "ANN LEE", "ANNIE", 5, 12);
    rig.AddPlayer(2, "BOB", "BOBBY", 20, 3);
    GameState& g = rig.game();
    g.player(2).FleetX = 5;
    g.player(2).FleetY = 13;
    g.player(2).Fighters = 3;
    g.sector(6, 12).SectorFighters = 2;
    g.LastDay = 14;
    rig.s().Save();
    // As a run starts: nothing read yet.
    rig.game() = GameState{};
    rig.files.files["MOSSGATE.MSG"] = MessageRecord(1, 2, "watch your back");
    rig.platform->game_lock = &lock;
    rig.platform->processes = &processes;
  }
  int Play(const std::string& keys) {
    rig.serial.Type(keys);
    return RunProgram(rig.s());
  }
  Rig rig;
  FakeLock lock;
  FakeProcesses processes;
  testing::HeldLineWatch watch{rig, lock};
};

// Whole calls, every command of the menus among them: the new day, the
// mail, an occupation, a message, a fight that destroys a commander, the
// store; a newcomer's enrolment, the sector and ally menus and the
// transfers. Each is played once with shared play off and once on.
TEST(SharedCall, OneCallerAloneSeesAndStoresWhatOneNodeAtATimeDoes) {
  struct Case {
    const char* caller;
    std::string keys;
    std::vector<const char*> steps;  // seen in the call, so that it went as meant
  } cases[] = {
      {"ANN LEE",
       "y\r"                       // the sysop question
       " "                         // the message's pause
       "6o\ry\ra\r\r"              // east, occupy the neutral sector
       "e\r2\rgive up bob\r\rs\r"  // a message
       "48f\ry\ra\r\r"             // back, north, destroy Bob's fleet
       "b\r1\r10\rb\r2\ry"         // fighters, a cloaking device
       "q\ry\r",                   // and the quit
       {"Running Daily Maintenance Program", "watch your back",
        "Congratuations, you just got controll of the sector!",
        "Congratuations, you just Destroyed your Opponent", "Message Saved...", "You just bought ",
        "You just bought a Cloaking Device!", "Slam! Crash! Bang!"}},
      {"DEE NEW",
       "y\r"                             // the sysop question
       "y\rDEE\r"                        // enrols
       "l\rf\r1\rc\r1\rt\rd\rk\ry\rl\r"  // the sector menu: rates, goods, the end of it
       "d\r30\rt\r10\r"                  // fighters to the home sector and back
       "a\ra\r2\rc\rq\r"                 // proposes to Bob, has no ally to pay
       "s\rr\r n\r "                     // status, rankings, the sectors near
       "q\ry\r",
       {"You must be a new player.", "Production is now down to NIL!", " Fighters Transferred!",
        " Fighters Pick Up!", "Ranking Players", "Dark Sectors",
        "You have just proposed an Alliance with BOBBY", " You Must have an Ally to Send Credits! ",
        "Slam! Crash! Bang!"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caller);
    Call single("SINGLE", c.caller), shared("", c.caller);
    EXPECT_EQ(single.Play(c.keys), 0);
    EXPECT_EQ(shared.Play(c.keys), 0);
    const std::string& sent = single.rig.serial.sent;
    for (const char* step : c.steps) {
      EXPECT_NE(sent.find(step), std::string::npos) << step << " is not in the call:\n" << Visible(sent);
    }
    EXPECT_TRUE(shared.rig.serial.sent == sent) << Apart(shared.rig.serial.sent, sent);
    // The same game stored, but for the shared play's change counter.
    std::string single_dat = single.rig.files.Get(kGameFile), shared_dat = shared.rig.files.Get(kGameFile);
    ASSERT_EQ(shared_dat.size(), single_dat.size());
    EXPECT_NE(Generation(shared.rig.game()), 0u);
    for (size_t i = GameRecord::kReserved; i < GameRecord::kReserved + 4; ++i) shared_dat[i] = single_dat[i];
    EXPECT_TRUE(shared_dat == single_dat);
    for (const char* file : {kCloakFile, "MOSSGATE.MSG", "MOSSGATE.PLY", "HISCORE.TXT", "HISCORE.ANS"}) {
      EXPECT_TRUE(shared.rig.files.Get(file) == single.rig.files.Get(file))
          << file << ":\n"
          << Visible(shared.rig.files.Get(file)) << "\n"
          << Visible(single.rig.files.Get(file));
    }
    EXPECT_EQ(shared.rig.files.Get(kNodeFile), "") << "the node took its line out";
    EXPECT_FALSE(shared.rig.files.Exists("MOSSGATE.ERR")) << shared.rig.files.Get("MOSSGATE.ERR");
    EXPECT_FALSE(shared.lock.held);
    EXPECT_GT(shared.lock.attempts, 10) << "every command took the lock";
  }
}

// Bob's node acts while Ann's waits at her menu: the moment Ann's next
// command is in, Bob has attacked, written and proposed.
void WhileAnnWaits(Call& call, const std::function<void(Session& bob)>& act, const std::string& then) {
  Rig& rig = call.rig;
  rig.wait.on_wait = [&, act, then, done = false]() mutable {
    if (done || !rig.serial.incoming.empty() || rig.serial.sent.find("Which: ") == std::string::npos) return;
    done = true;
    std::unique_ptr<Session> bob = rig.OtherNode(2);
    act(*bob);
    rig.serial.Type(then);
  };
}

TEST(SharedCall, WhatAnotherNodeDidIsToldBeforeTheNextMenu) {
  Call call("");
  call.rig.files.files.erase("MOSSGATE.MSG");
  WhileAnnWaits(
      call,
      [&](Session& bob) {
        bob.Commit([&](GameChange& c) {
          c.game().player(1).Fighters = 64;
          c.game().player(1).Ally = NoAlly;
          c.me().Ally = -1;
        });
        EXPECT_EQ(bob.platform.files.Append("MOSSGATE.MSG", MessageRecord(1, 2, "you are next")), 0);
      },
      "\r  q\ry\r");
  EXPECT_EQ(call.Play("y\r"), 0);
  const std::string& sent = call.rig.serial.sent;
  size_t asked = sent.find("Which: ");
  ASSERT_NE(asked, std::string::npos);
  const std::string told = "\r\n" + testing::kEsc +
                           "[31mYour fleet was attacked!  You lost 36 Fighters.\r\n" + testing::kEsc +
                           "[33mBOBBY has Proposed an Aliance with you.\r\n\r\n";
  size_t news = sent.find(told, asked);
  size_t mail = sent.find("you are next", asked);
  size_t menu = sent.find("MOSS GATE MAIN MENU", asked);
  ASSERT_NE(news, std::string::npos) << Visible(sent.substr(asked));
  EXPECT_LT(news, mail);
  EXPECT_LT(mail, menu);
  EXPECT_EQ(sent.find(told, news + 1), std::string::npos) << "told once";
  EXPECT_EQ(call.rig.files.Get("MOSSGATE.MSG"), "") << "shown and taken out";
}

// Ann's fleet is destroyed by Bob's node while she is asked for her next
// command: the command is not played, she hears it as at a login, and the
// session ends.
TEST(SharedCall, ACommanderDestroyedMeanwhileHearsItAndTheSessionEnds) {
  Call call("");
  WhileAnnWaits(
      call,
      [&](Session& bob) {
        bob.Commit([&](GameChange& c) {
          Player& ann = c.game().player(1);
          ann.Alive = 0;
          ann.Fighters = 0;
          ann.FleetX = -2;
          ann.FleetY = 15;
        });
      },
      "8");
  EXPECT_EQ(call.Play("y\r "), 0);
  const std::string& sent = call.rig.serial.sent;
  size_t asked = sent.rfind("Which: ");
  ASSERT_NE(asked, std::string::npos);
  EXPECT_EQ(Visible(sent.substr(asked)),
            Visible("Which: " + testing::kEsc + "[37m8\r\n\r\n\r\n" + testing::kEsc +
                    "[36m You have been killed by " + testing::kEsc + "[37mBOBBY\r\n\r\n\r\n" +
                    testing::kEsc + "[37m" + testing::kEsc + "[31mClosing Door . . . . " + testing::kEsc +
                    "[32mSlam! Crash! Bang!  (Click) \r\n" + testing::kEsc + "[36mNow Loading " +
                    testing::kEsc + "[34mTEST BBS" + testing::kEsc + "[36m, Please Wait . . ."));
  GameState stored;
  LoadGame(call.rig.s().game_files, stored);
  EXPECT_EQ(stored.player(1).FleetX, -2) << "the move was not played";
  EXPECT_EQ(stored.player(1).TurnsLeft, 200);
  EXPECT_EQ(call.rig.files.Get(kNodeFile), "");
}

// A command typed ahead is played on what the look before the menu found;
// one whose last key came after that look, from the line or from the
// sysop's keyboard, is played on the game as it is when it comes.
TEST(SharedCall, ACommandFinishedAfterTheMenuIsPlayedOnTheGameAsItIsThen) {
  struct Case {
    const char* what;
    std::string ahead, later;
    bool local;
  } cases[] = {{"its Enter later on the line", "s", "\r", false},
               {"typed on the sysop's keyboard", "", "s\r", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Call call("");
    Rig& rig = call.rig;
    rig.wait.on_wait = [&, done = false]() mutable {
      if (done || !rig.serial.incoming.empty() || rig.serial.sent.rfind("Which: ") == std::string::npos ||
          rig.serial.sent.find(" Name of Commander") != std::string::npos) {
        return;
      }
      if (rig.serial.sent.rfind(c.ahead) < rig.serial.sent.rfind("Which: ")) return;
      done = true;
      std::unique_ptr<Session> bob = rig.OtherNode(2);
      bob->Commit([&](GameChange& c) {
        Player& ann = c.game().player(1);
        ann.Alive = 0;
        ann.FleetX = -2;
      });
      if (c.local) {
        rig.console.Type(c.later);
      } else {
        rig.serial.Type(c.later);
      }
    };
    EXPECT_EQ(call.Play("y\r " + c.ahead), 0);
    const std::string& sent = rig.serial.sent;
    size_t asked = sent.rfind("Which: ");
    ASSERT_NE(asked, std::string::npos);
    EXPECT_NE(sent.find("You have been killed by", asked), std::string::npos) << Visible(sent.substr(asked));
    EXPECT_EQ(sent.find(" Name of Commander", asked), std::string::npos) << "the status was not shown";
  }
}

// Menus and commands whose keys were all there at the last look show and
// play what that look found, without looking at the stored game again;
// the first key that came later brings the look, and what another node
// did meanwhile is told then.
TEST(SharedCall, KeysTypedAheadSeeTheLastLookUntilALaterKeyComes) {
  TwoNodes t;
  Session& ann = t.ann();
  Door& d = ann.door;
  auto looked = [&] {
    bool any =
        std::count(t.rig.files.log.begin(), t.rig.files.log.end(), "peek " + std::string(kGameFile)) > 0;
    t.rig.files.log.clear();
    return any;
  };
  t.rig.serial.Type("x\rx\r");
  CatchUp(ann);
  EXPECT_TRUE(looked());
  t.bob->Commit([](GameChange& c) { c.game().player(1).Fighters = 64; });
  t.rig.files.log.clear();
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(d.DoorReadCommand(), "X");
    CatchUp(ann);
    EXPECT_FALSE(looked());
    EXPECT_EQ(t.me().Fighters, 100) << "what the look found";
  }
  t.rig.TakeSent();
  t.rig.serial.Type("x\r");
  EXPECT_EQ(d.DoorReadCommand(), "X");
  CatchUp(ann);
  EXPECT_TRUE(looked());
  EXPECT_EQ(t.me().Fighters, 64);
  EXPECT_NE(t.rig.TakeSent().find("You lost 36 Fighters"), std::string::npos);
}

// What the caller was asked on an older copy is checked again on the
// stored game: a move another node made impossible meanwhile gets the
// usual refusal and changes nothing.
TEST(SharedCall, AMoveAnotherNodeMadeImpossibleIsRefusedAndNotApplied) {
  struct Case {
    const char* what;
    std::function<void(GameState&)> set_up;
    std::string before;
    std::function<void(Session& bob)> meanwhile;
    std::string answer;
    void (*command)(Session&);
    std::string refusal;
  } cases[] = {
      {"fighters taken from a sector Bob took meanwhile",
       [](GameState& g) { g.sector(5, 12).SectorFighters = 10; }, "",
       [](Session& bob) { bob.Commit([&](GameChange& c) { c.game().sector(5, 12).Owner = 2; }); }, "5\r",
       TakeFighters, "I`m sorry, but you cannot do that!"},
      {"a neutral sector Bob occupied first",
       [](GameState& g) {
         g.player(1).FleetX = 6;
         g.sector(6, 12).SectorFighters = 1;
       },
       "y\ra\r",
       [](Session& bob) {
         bob.Commit([&](GameChange& c) {
           c.game().sector(6, 12).Owner = 2;
           c.game().sector(6, 12).SectorFighters = 40;
         });
       },
       "\r", OccupySector, "I`m sorry, but you cannot do that!"},
      {"a fleet that moved on before the attack",
       [](GameState& g) {
         g.player(2).FleetX = 5;
         g.player(2).FleetY = 12;
       },
       "y\ra\r", [](Session& bob) { bob.Commit([&](GameChange& c) { c.me().FleetY = 13; }); }, "\r",
       FightOtherShip, "Sorry, there aren`t any other players in this sector"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TwoNodes t(c.set_up);
    GameState after_bob;
    std::string sent = t.Interleave(
        c.before,
        [&] {
          c.meanwhile(*t.bob);
          after_bob = t.Stored();
        },
        c.answer, [&] { c.command(t.ann()); });
    EXPECT_NE(sent.find(c.refusal), std::string::npos) << Visible(sent);
    EXPECT_TRUE(t.Stored() == after_bob) << "nothing of the refused move was stored";
  }
}

// A node that sees the new day while another holds the game is told to
// wait at once, since the other may be running the day; when it was, this
// node finds the day done and goes on with it, running nothing twice.
TEST(SharedCall, ANodeThatSeesTheNewDayWhileAnotherRunsItWaitsAndGoesOnWithIt) {
  TwoNodes t([](GameState& g) { g.player(1).TurnsLeft = 3; });
  Rig& rig = t.rig;
  rig.clock.today.day += 1;
  t.lock.busy = true;
  t.lock.while_waiting = [&] {
    t.lock.busy = false;
    EXPECT_TRUE(SharedDailyCheck(*t.bob)) << "Bob's node runs the day";
  };
  bool ran = true;
  std::string sent = rig.Play("", [&] { ran = SharedDailyCheck(t.ann()); });
  EXPECT_FALSE(ran);
  EXPECT_EQ(Visible(sent), Visible("Another node is updating the game, Please wait...\r\n"));
  EXPECT_EQ(t.lock.waits, std::vector<int>{kLockSliceMs});
  EXPECT_EQ(t.ann().game.LastDay, rig.clock.today.day);
  EXPECT_EQ(t.me().TurnsLeft, 200) << "Ann plays on in the new day";
  EXPECT_TRUE(t.ann().game == t.Stored());
  EXPECT_FALSE(t.lock.held);
}

// A caller whose line drops, or who types nothing more, leaves the game
// whole to the others: the move made stays, the lock is free, the node's
// line is out of the registry, and Bob's node stores at once.
TEST(SharedCall, ACallerWhoHangsUpOrIdlesOutLeavesTheGameToTheOthers) {
  for (bool hangs_up : {true, false}) {
    SCOPED_TRACE(hangs_up ? "the carrier drops" : "the caller idles out");
    Call call("");
    Rig& rig = call.rig;
    const NodeEntry bob_entry{1, 200, "1996-06-15 09:58", 2, "BOB", "fake200.0"};
    ASSERT_EQ(WriteNodes(rig.files, {bob_entry}), 0);
    call.processes.running = {200};
    size_t dropped_at = 0;
    if (hangs_up) {
      // At the menu after the move.
      rig.wait.on_wait = [&] {
        if (!rig.serial.incoming.empty() || !rig.serial.carrier) return;
        rig.serial.carrier = false;
        dropped_at = rig.serial.sent.size();
      };
    }
    EXPECT_EQ(call.Play("y\r 8"), 0);
    const std::string& sent = rig.serial.sent;
    ASSERT_NE(sent.find("Sector: \x1b[1;36m5,13"), std::string::npos) << Visible(sent);
    if (hangs_up) {
      ASSERT_GT(dropped_at, 0u);
      EXPECT_EQ(Visible(sent.substr(dropped_at)), "") << "nothing goes to a caller who is gone";
    } else {
      EXPECT_NE(sent.find("*** KEYBOARD TIME EXPIRED ***\r\n"), std::string::npos) << Visible(sent);
      EXPECT_NE(sent.find("Slam! Crash! Bang!"), std::string::npos);
    }
    EXPECT_FALSE(call.lock.held);
    EXPECT_EQ(ReadNodes(rig.files), std::vector<NodeEntry>{bob_entry});
    GameState stored;
    LoadGame(rig.s().game_files, stored);
    EXPECT_EQ(stored.player(1).FleetY, 13);
    EXPECT_EQ(stored.player(1).TurnsLeft, 199);
    EXPECT_NE(rig.files.Get("MOSSGATE.PLY").find("ANN LEE"), std::string::npos);

    call.lock.waits.clear();
    std::unique_ptr<Session> bob = rig.OtherNode(2);
    bob->Commit([&](GameChange& c) { c.me().FleetX = 6; });
    EXPECT_TRUE(call.lock.waits.empty()) << "Bob waited for the lock";
    LoadGame(rig.s().game_files, stored);
    EXPECT_EQ(stored.player(2).FleetX, 6);
    EXPECT_EQ(stored.player(1).FleetY, 13);
    EXPECT_FALSE(rig.files.Exists("MOSSGATE.ERR")) << rig.files.Get("MOSSGATE.ERR");
  }
}

// Two nodes whose local dates differ (one a day ahead, as two time zones
// far apart make it), each checking for the new day in turn: the day runs
// once, on the later date, and the node behind runs nothing, saying so
// once; two days later it runs both days at once.
TEST(SharedCall, DaysMoveForwardOnlyWhateverEachNodesLocalDate) {
  TwoNodes t([](GameState& g) {
    g.LastDay = 15;
    SetMaintenanceDate(g, {15, 6, 1996});
    g.player(1).CloakDays = 5;
  });
  Rig& rig = t.rig;
  const Date ahead{16, 6, 1996}, behind{15, 6, 1996};
  rig.clock.today = ahead;
  EXPECT_TRUE(SharedDailyCheck(t.ann()));
  t.ann().Commit([](GameChange& c) { c.me().TurnsLeft = 3; });
  for (int round = 0; round < 4; ++round) {
    // Each brings the game up to date before the menu, as CatchUp does.
    rig.clock.today = behind;
    t.bob->Refresh();
    EXPECT_FALSE(SharedDailyCheck(*t.bob)) << round;
    rig.clock.today = ahead;
    t.ann().Refresh();
    EXPECT_FALSE(SharedDailyCheck(t.ann())) << round;
  }
  GameState stored = t.Stored();
  EXPECT_EQ(stored.player(1).TurnsLeft, 3) << "no day ran again";
  EXPECT_EQ(stored.player(1).CloakDays, 4);
  EXPECT_EQ(stored.LastDay, 16);
  EXPECT_EQ(MaintenanceDate(stored).day, 16);
  EXPECT_EQ(rig.files.Get("MOSSGATE.ERR"),
            "ERROR:32   Invoving: the date 1996-06-15 is before the last maintenance's 1996-06-16\r\n");

  rig.clock.today = {18, 6, 1996};
  t.bob->Refresh();
  EXPECT_TRUE(SharedDailyCheck(*t.bob));
  stored = t.Stored();
  EXPECT_EQ(stored.player(1).TurnsLeft, 200);
  EXPECT_EQ(stored.player(1).CloakDays, 2) << "two days counted";
  EXPECT_EQ(MaintenanceDate(stored).day, 18);
}

// One node alone whose clock is set back across midnight runs nothing.
TEST(SharedCall, AClockSetBackRunsNoMaintenanceWithSharedPlayOff) {
  Rig rig;
  rig.EmptyGame();
  rig.AddPlayer(1, "ANN LEE", "ACE", 5, 12);
  rig.game().LastDay = 15;
  SetMaintenanceDate(rig.game(), {15, 6, 1996});
  rig.game().player(1).TurnsLeft = 3;
  rig.s().Save();
  rig.clock.today = {14, 6, 1996};
  DailyCheck(rig.s());
  EXPECT_EQ(rig.game().player(1).TurnsLeft, 3);
  EXPECT_EQ(rig.game().LastDay, 15);
  EXPECT_NE(rig.files.Get("MOSSGATE.ERR").find("ERROR:32"), std::string::npos);
}

// A process killed in the middle of replacing a file leaves its copy
// beside it; the next session removes every such copy, the bulletins'
// and the registry's among them, in either mode, and nothing else.
TEST(SharedCall, CopiesLeftByAKilledProcessAreRemovedAtTheNextSession) {
  for (const char* play : {"SINGLE", ""}) {
    SCOPED_TRACE(*play != 0 ? play : "shared");
    Call call(play);
    Rig& rig = call.rig;
    const std::vector<std::string> copies = {"MOSSGATE.NOD.new-77-0", "HISCORE.TXT.new-77-1",
                                             "HISCORE.ANS.new-78-0", "MOSSGATE.DAT.new-78-3",
                                             "MOSSGATE.PLY.new-79-0"};
    for (const std::string& copy : copies) rig.files.files[copy] = "left over";
    rig.files.files["MOSSGATE.NOD.old"] = "the sysop's own";
    EXPECT_EQ(call.Play("y\r q\ry\r"), 0);
    for (const std::string& copy : copies) EXPECT_FALSE(rig.files.Exists(copy)) << copy;
    EXPECT_EQ(rig.files.Get("MOSSGATE.NOD.old"), "the sysop's own");
  }
}

// A game file emptied or cut short while nodes play (a backup copied over
// it, say) is never taken for a missing one: the node that finds it ends
// its session with a word for the caller and leaves the file as it is.
TEST(SharedCall, AGameFileDamagedWhileNodesPlayIsLeftAsItIs) {
  for (const std::string& damaged : {std::string(), std::string(5000, 'x')}) {
    SCOPED_TRACE(damaged.size());
    Call call("");
    Rig& rig = call.rig;
    size_t at = 0;
    rig.wait.on_wait = [&] {
      if (at != 0 || !rig.serial.incoming.empty()) return;
      at = rig.serial.sent.size();
      rig.files.files[kGameFile] = damaged;
      rig.serial.Type("8");
    };
    EXPECT_EQ(call.Play("y\r "), EIO);
    ASSERT_GT(at, 0u);
    EXPECT_EQ(rig.files.Get(kGameFile), damaged);
    std::string after = Visible(rig.serial.sent.substr(at));
    EXPECT_NE(after.find(kDamagedGameCaller), std::string::npos) << after;
    EXPECT_EQ(after.find("new player"), std::string::npos) << after;
    EXPECT_EQ(rig.files.Get("MOSSGATE.ERR"), "ERROR:30   Invoving: MOSSGATE.DAT\r\n");
    EXPECT_FALSE(call.lock.held);
  }
}

// Another node that never lets the game go: the caller is told once why
// nothing happens, and after the bound the session ends as a disk failure
// does, naming the lock, with nothing of the command stored.
TEST(SharedCall, AGameHeldPastTheBoundEndsTheSessionInTheGamesWords) {
  // The notice's colour comes after what the caller saw before it.
  auto wait_and_end = [](const std::string& cyan) {
    return testing::kEsc + cyan + "Another node is updating the game, Please wait...\r\n\r\n" +
           testing::kEsc +
           "[33mMossGate is being played on another node right now.\r\nPlease try again in a few "
           "minutes.\r\n\r\n";
  };
  const std::string logged =
      "ERROR:42   Invoving: MOSSGATE.LCK held by another node for 30 s; the session ended\r\n";
  {
    SCOPED_TRACE("at a command");
    Call call("");
    Rig& rig = call.rig;
    size_t asked = 0;
    rig.wait.on_wait = [&] {
      if (asked != 0 || !rig.serial.incoming.empty()) return;
      asked = rig.serial.sent.size();
      call.lock.busy = true;
      rig.serial.Type("8");
    };
    EXPECT_EQ(call.Play("y\r "), 0);
    ASSERT_GT(asked, 0u);
    // The game as this node left it needs no lock to look at: the wait
    // comes when the move is stored.
    std::string after = rig.serial.sent.substr(asked);
    EXPECT_EQ(Visible(after.substr(0, 7 + wait_and_end("[36m").size())),
              Visible("8\r\n\r\n\r\n" + wait_and_end("[36m")));
    EXPECT_EQ(call.lock.waits.size(), static_cast<size_t>(kLockWaitMs / kLockSliceMs));
    EXPECT_EQ(rig.files.Get("MOSSGATE.ERR"), logged);
    GameState stored;
    LoadGame(rig.s().game_files, stored);
    EXPECT_EQ(stored.player(1).FleetY, 12);
    EXPECT_EQ(stored.player(1).TurnsLeft, 200);
    EXPECT_FALSE(call.lock.held);
  }
  {
    // A caller who comes in meanwhile hears the sysop question, then why
    // he waits: the game is read only once the lock is had.
    SCOPED_TRACE("at the start");
    Call call("");
    Rig& rig = call.rig;
    std::string game = rig.files.Get(kGameFile);
    call.lock.busy = true;
    EXPECT_EQ(call.Play("y\r"), 0);
    std::string question = testing::kEsc + "[0mDo you want the SysOp to View your game? (Y/N) y\r\n";
    EXPECT_EQ(Visible(rig.serial.sent.substr(0, question.size() + wait_and_end("[1;36m").size())),
              Visible(question + wait_and_end("[1;36m")));
    EXPECT_EQ(rig.files.Get("MOSSGATE.ERR"), logged);
    EXPECT_EQ(rig.files.Get(kGameFile), game);
    EXPECT_FALSE(call.lock.held);
  }
}

// Two callers enrol at once: each gets a slot of its own, by the rule of
// the search, on the game as the other left it; when the other took the
// last free slot, or is the same caller on another node, this one is
// turned away as the game turns away every caller it has no room for.
TEST(SharedCall, TwoCallersEnrollingAtOnceGetSlotsOfTheirOwn) {
  struct Case {
    const char* what;
    bool full;  // every slot but 3 taken before Dee's search
    bool destroyed;
    const char* name;  // Cid's
    int slot;          // Dee's, 0 when turned away
    const char* told;
  } cases[] = {
      {"the other playing", false, false, "CID ROE", 4, "Welcome"},
      {"the other destroyed at once", false, true, "CID ROE", 4, "Welcome"},
      {"the last free slot taken", true, false, "CID ROE", 0,
       "Sorry, there isnt any space left in the game for you,\r\nPlease try again later\r\n"},
      {"the same caller on another node", false, false, "DEE NEW", 0, kAlreadyPlaying},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TwoNodes t([&](GameState& g) {
      for (int n = 4; c.full && n <= MaxPlayers; ++n) {
        AddPlayerTo(g, n, "P" + std::to_string(n), "A" + std::to_string(n), 1 + n % MapWidth,
                    1 + n / MapWidth);
      }
    });
    t.ann().CurrentPlayer = 0;
    t.ann().LoginName = "DEE NEW";
    GameState after_cid;
    int slot = 0;
    t.rig.wait.on_wait = [&, done = false]() mutable {
      if (done || !t.rig.serial.incoming.empty()) return;
      done = true;
      // Cid takes slot 3, the one Dee's search found.
      t.bob->Commit([&](GameChange& change) {
        Player& cid = change.game().player(3);
        cid.UserName = c.name;
        cid.Alias = "CEE";
        cid.Alive = c.destroyed ? 0 : 1;
        cid.FleetX = static_cast<int8_t>(c.destroyed ? -2 : 9);
        cid.FleetY = 9;
      });
      after_cid = t.Stored();
      t.rig.serial.Type("DEE\r");
    };
    t.rig.serial.Type("y\r");
    std::optional<int> status = t.rig.Run([&] { slot = Enrol(t.ann()); });
    const std::string& sent = t.rig.serial.sent;
    EXPECT_NE(sent.find("Checking..."), std::string::npos) << Visible(sent);
    EXPECT_NE(sent.find("You must be a new player."), std::string::npos) << "a slot was free at the search";
    GameState stored = t.Stored();
    EXPECT_EQ(stored.player(3).UserName, c.name) << "Cid's enrolment stands";
    if (c.slot != 0) {
      EXPECT_EQ(status, std::nullopt);
      EXPECT_EQ(slot, c.slot);
      EXPECT_EQ(stored.player(c.slot).UserName, "DEE NEW");
      EXPECT_EQ(stored.player(c.slot).Alias, "DEE");
      EXPECT_EQ(stored.sector(stored.player(c.slot).FleetX, stored.player(c.slot).FleetY).Owner, c.slot);
    } else {
      EXPECT_EQ(status, 0);
      EXPECT_NE(sent.find(c.told, sent.find("Enter the Alias")), std::string::npos) << Visible(sent);
      EXPECT_TRUE(stored == after_cid) << "nothing of Dee's stored";
    }
    EXPECT_FALSE(t.lock.held);
  }
}

}  // namespace
}  // namespace mossgate
