// Shared play through whole sessions: one caller alone sees exactly what
// one node at a time shows, and what other nodes did is told before the
// next menu.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "conquest/conquest.h"
#include "empire/empire.h"
#include "flow/login.h"
#include "flow/main_program.h"
#include "state/node_registry.h"
#include "testing/fake_lock.h"
#include "testing/fakes.h"
#include "testing/two_nodes.h"

namespace mossgate {
namespace {

using testing::FakeLock;
using testing::FakeProcesses;
using testing::GapCom1;
using testing::Rig;
using testing::TwoNodes;
using testing::Visible;

std::string MessageRecord(int to, int from, const std::string& text) {
  std::string out = std::to_string(to) + "\r\n" + std::to_string(from) + "\r\n" + text + "\r\n";
  for (int i = 1; i < 10; ++i) out += "\xFE\r\n";
  return out;
}

// Ann's call on a game of yesterday: Bob's fleet beside her home, a
// neutral sector east of it, a message from Bob waiting.
struct Call {
  explicit Call(const std::string& play) {
    rig.WriteConfig("DROP.DEF", "GAP", play);
    rig.files.files["DROP.DEF"] = GapCom1("ANN LEE");
    rig.files.files["MOSSGATE.TRN"] = "200\r\n";
    rig.files.files["MOSSGATE.ANS"] = "INTRO\r\n";
    rig.EmptyGame();
    rig.AddPlayer(1, "ANN LEE", "ANNIE", 5, 12);
    rig.AddPlayer(2, "BOB", "BOBBY", 20, 3);
    GameState& g = rig.s().game;
    g.player(2).FleetX = 5;
    g.player(2).FleetY = 13;
    g.player(2).Fighters = 3;
    g.sector(6, 12).SectorFighters = 2;
    g.LastDay = 14;
    rig.s().Save();
    // As a run starts: nothing read yet.
    rig.s().game = GameState{};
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
};

// The whole of a busy call: the new day, the mail, an occupation, a
// message, a fight that destroys a commander, the store and the quit.
TEST(SharedCall, OneCallerAloneSeesAndStoresWhatOneNodeAtATimeDoes) {
  const std::string keys =
      "y\r"                       // the sysop question
      " "                         // the message's pause
      "6o\ry\ra\r\r"              // east, occupy the neutral sector
      "e\r2\rgive up bob\r\rs\r"  // a message
      "48f\ry\ra\r\r"             // back, north, destroy Bob's fleet
      "b\r1\r10\rb\r2\ry"         // fighters, a cloaking device
      "q\ry\r";                   // and the quit
  Call single("SINGLE"), shared("");
  EXPECT_EQ(single.Play(keys), 0);
  EXPECT_EQ(shared.Play(keys), 0);
  const std::string& sent = single.rig.serial.sent;
  for (const char* step : {"Running Daily Maintenance Program", "watch your back",
                           "Congratuations, you just got controll of the sector!",
                           "Congratuations, you just Destroyed your Opponent", "Message Saved...",
                           "You just bought ", "You just bought a Cloaking Device!", "Slam! Crash! Bang!"}) {
    EXPECT_NE(sent.find(step), std::string::npos) << step << " is not in the call:\n" << Visible(sent);
  }
  EXPECT_EQ(Visible(shared.rig.serial.sent), Visible(sent));
  // The same game stored, but for the shared play's change counter.
  std::string single_dat = single.rig.files.Get(kGameFile), shared_dat = shared.rig.files.Get(kGameFile);
  ASSERT_EQ(shared_dat.size(), single_dat.size());
  EXPECT_NE(Generation(shared.rig.s().game), 0u);
  for (size_t i = GameRecord::kReserved; i < GameRecord::kReserved + 4; ++i) shared_dat[i] = single_dat[i];
  EXPECT_TRUE(shared_dat == single_dat);
  for (const char* file : {kCloakFile, "MOSSGATE.MSG", "MOSSGATE.PLY", "HISCORE.TXT", "HISCORE.ANS"}) {
    EXPECT_EQ(Visible(shared.rig.files.Get(file)), Visible(single.rig.files.Get(file))) << file;
  }
  EXPECT_EQ(shared.rig.files.Get(kNodeFile), "") << "the node took its line out";
  EXPECT_FALSE(shared.rig.files.Exists("MOSSGATE.ERR")) << shared.rig.files.Get("MOSSGATE.ERR");
  EXPECT_FALSE(shared.lock.held);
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
        bob.Commit([&] {
          bob.game.player(1).Fighters = 64;
          bob.game.player(1).Ally = NoAlly;
          bob.me().Ally = -1;
        });
        bob.platform.files.Append("MOSSGATE.MSG", MessageRecord(1, 2, "you are next"));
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
        bob.Commit([&] {
          Player& ann = bob.game.player(1);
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
       [](Session& bob) { bob.Commit([&] { bob.game.sector(5, 12).Owner = 2; }); }, "5\r", TakeFighters,
       "I`m sorry, but you cannot do that!"},
      {"a neutral sector Bob occupied first",
       [](GameState& g) {
         g.player(1).FleetX = 6;
         g.sector(6, 12).SectorFighters = 1;
       },
       "y\ra\r",
       [](Session& bob) {
         bob.Commit([&] {
           bob.game.sector(6, 12).Owner = 2;
           bob.game.sector(6, 12).SectorFighters = 40;
         });
       },
       "\r", OccupySector, "I`m sorry, but you cannot do that!"},
      {"a fleet that moved on before the attack",
       [](GameState& g) {
         g.player(2).FleetX = 5;
         g.player(2).FleetY = 12;
       },
       "y\ra\r", [](Session& bob) { bob.Commit([&] { bob.me().FleetY = 13; }); }, "\r", FightOtherShip,
       "Sorry, there aren`t any other players in this sector"},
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

// Two callers enrol at once: each gets a slot of its own, by the rule of
// the search, on the game as the other left it.
TEST(SharedCall, TwoCallersEnrollingAtOnceGetSlotsOfTheirOwn) {
  for (bool destroyed : {false, true}) {
    SCOPED_TRACE(destroyed ? "the other destroyed at once" : "the other playing");
    TwoNodes t;
    t.ann().CurrentPlayer = 0;
    t.ann().LoginName = "DEE NEW";
    int slot = 0;
    std::string sent = t.Interleave(
        "y\r",
        [&] {
          // Cid takes slot 3, the one Dee's search found.
          t.bob->Commit([&] {
            Player& cid = t.bob->game.player(3);
            cid.UserName = "CID ROE";
            cid.Alias = "CEE";
            cid.Alive = destroyed ? 0 : 1;
            cid.FleetX = static_cast<int8_t>(destroyed ? -2 : 9);
            cid.FleetY = 9;
          });
        },
        "DEE\r", [&] { slot = Enrol(t.ann()); });
    EXPECT_NE(sent.find("Checking...You must be a new player."), std::string::npos) << Visible(sent);
    EXPECT_EQ(slot, 4);
    GameState stored = t.Stored();
    EXPECT_EQ(stored.player(3).UserName, "CID ROE");
    EXPECT_EQ(stored.player(4).UserName, "DEE NEW");
    EXPECT_EQ(stored.player(4).Alias, "DEE");
  }
}

}  // namespace
}  // namespace mossgate
