// A command stores only for the commander who is playing, and only inside
// a commit: a session whose slot another commander took meanwhile stores
// nothing of his, and a paid look at a sector is paid where it is stored.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "conquest/conquest.h"
#include "empire/empire.h"
#include "flow/sysop.h"
#include "session/session.h"
#include "state/slots.h"
#include "testing/fakes.h"
#include "testing/two_nodes.h"

namespace mossgate {
namespace {

using testing::AddPlayerTo;
using testing::Rig;
using testing::TwoNodes;
using testing::Visible;

// The sysop removes Ann while her node waits for an answer, and a newcomer
// enrols into the slot she left; then Ann answers.
TEST(CommanderSlot, ASessionWhoseSlotANewcomerTookStoresNothingAndEnds) {
  struct Case {
    const char* what;
    std::string before;
    std::string answer;
    void (*command)(Session&);
  } cases[] = {
      {"fighters bought at the store", "1\r", "5\r", Store},
      {"the cloak question", "2\r", "y\r", Store},
      {"fighters left to defend the sector", "", "5\r", DefendSector},
      {"fighters taken from the sector", "", "5\r", TakeFighters},
      {"a message", "2\rwatch out\r\r", "s\r", EnterMessage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TwoNodes t([](GameState& g) { g.sector(5, 12).SectorFighters = 10; });
    Rig& rig = t.rig;
    rig.WriteConfig("DOOR.SYS", "GAP");
    std::string err;
    SysopPlatform sysop{rig.files,
                        rig.clock,
                        rig.random,
                        t.lock,
                        [](const std::string&) {},
                        [&](const std::string& s) { err += s; }};
    GameState after_newcomer;
    rig.wait.on_wait = [&, done = false]() mutable {
      if (done || !rig.serial.incoming.empty()) return;
      done = true;
      EXPECT_EQ(RemovePlayer(sysop, "ANN LEE"), 0);
      t.bob->Commit([](GameChange& change) { AddPlayerTo(change.game(), 1, "CID NEW", "CEE", 30, 9); });
      after_newcomer = t.Stored();
      rig.serial.Type(c.answer);
    };
    rig.serial.Type(c.before);
    std::optional<int> status = rig.Run([&] { c.command(t.ann()); });
    std::string sent = rig.TakeSent();

    EXPECT_EQ(status, 0) << "the session ended";
    EXPECT_NE(sent.find("Your commander is no longer in this game."), std::string::npos) << Visible(sent);
    EXPECT_EQ(sent.find("You just bought"), std::string::npos) << Visible(sent);
    EXPECT_EQ(sent.find("Transferred"), std::string::npos) << Visible(sent);
    EXPECT_EQ(sent.find("Pick Up"), std::string::npos) << Visible(sent);
    EXPECT_EQ(sent.find("Message Saved"), std::string::npos) << Visible(sent);
    GameState stored = t.Stored();
    EXPECT_EQ(stored.player(1), after_newcomer.player(1)) << "the newcomer's record is as he enrolled";
    EXPECT_TRUE(stored == after_newcomer) << "nothing of the old commander was stored";
    EXPECT_FALSE(rig.files.Exists(kMessageFile)) << rig.files.Get(kMessageFile);
    EXPECT_EQ(err, "");
    EXPECT_FALSE(rig.files.Exists("MOSSGATE.ERR")) << rig.files.Get("MOSSGATE.ERR");
  }
}

// A slot once seen emptied stays lost to the session, even when one of the
// commander's name and alias enrols into it again before his next command.
TEST(CommanderSlot, ASlotSeenEmptiedStaysLostToTheSession) {
  TwoNodes t;
  Rig& rig = t.rig;
  t.bob->Commit([](GameChange& change) { ClearSlot(change.game(), 1); });
  t.ann().Refresh();
  t.bob->Commit([](GameChange& change) { AddPlayerTo(change.game(), 1, "ANN LEE", "ACE", 30, 9); });
  GameState before = t.Stored();
  std::optional<int> status = rig.Run([&] { t.ann().Commit([](GameChange& c) { c.me().Credits = 1; }); });
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(t.Stored() == before);
  EXPECT_NE(rig.TakeSent().find("Your commander is no longer in this game."), std::string::npos);
}

// The node's own bookkeeping is no commander's, and goes on for a session
// whose commander is gone (its way out stores with it).
TEST(CommanderSlot, TheNodesOwnCommitsGoOnWithoutTheCommander) {
  TwoNodes t;
  t.bob->Commit([](GameChange& change) { ClearSlot(change.game(), 1); });
  bool ran = t.ann().CommitForNode([](GameChange& c) {
    c.pending().Replace("MOSSGATE.NOD", "");
    return true;
  });
  EXPECT_TRUE(ran);
  EXPECT_TRUE(t.rig.files.Exists("MOSSGATE.NOD"));
}

// The paid sector report is paid inside a commit: with one caller nothing
// is logged as changed outside a command, and in shared play a store by
// another node before the next look loses nothing of the payment.
TEST(PaidSectorReport, IsPaidWhereItIsStored) {
  {
    SCOPED_TRACE("one node at a time");
    Rig rig;
    rig.EmptyGame();
    rig.AddPlayer(1, "ANN LEE", "ACE", 5, 12);
    rig.s().LoginName = "ANN LEE";
    rig.s().PlayAs(1);
    rig.OpenRemote(false);
    std::string sent = rig.Play("6\r13\ry\r", [&] { InfoOnSectors(rig.s()); });
    EXPECT_NE(sent.find("Info on Sector 6,13"), std::string::npos) << Visible(sent);
    EXPECT_EQ(rig.s().game.player(1).Credits, 990);
    EXPECT_FALSE(rig.files.Exists("MOSSGATE.ERR")) << rig.files.Get("MOSSGATE.ERR");
  }
  SCOPED_TRACE("shared play");
  TwoNodes t;
  Rig& rig = t.rig;
  std::string sent = t.Interleave(
      "6\r13\r", [&] { t.bob->Commit([](GameChange& c) { c.me().Fighters = 7; }); }, "y\r",
      [&] { InfoOnSectors(t.ann()); });
  EXPECT_NE(sent.find("Info on Sector 6,13"), std::string::npos) << Visible(sent);
  EXPECT_EQ(t.Stored().player(1).Credits, 990);
  // The next look brings what Bob stored and keeps the payment.
  t.bob->Commit([](GameChange& c) { c.me().Fighters = 8; });
  t.ann().Refresh();
  EXPECT_EQ(t.ann().game.player(1).Credits, 990);
  EXPECT_EQ(t.ann().game.player(2).Fighters, 8);
  EXPECT_EQ(t.Stored().player(1).Credits, 990);
  EXPECT_FALSE(rig.files.Exists("MOSSGATE.ERR")) << rig.files.Get("MOSSGATE.ERR");
}

// The price is taken on the game as stored: credits another node left
// below it meanwhile buy no report.
TEST(PaidSectorReport, CreditsGoneMeanwhileBuyNothing) {
  TwoNodes t([](GameState& g) { g.player(1).Credits = 15; });
  // Ann's own credits change only through her; a stored game of another
  // node's making (a restore, say) may still have fewer.
  std::string sent = t.Interleave(
      "6\r13\r",
      [&] {
        GameState g = t.Stored();
        g.player(1).Credits = 5;
        CountChange(g);
        SaveGame(t.ann().game_files, g);
      },
      "y\r", [&] { InfoOnSectors(t.ann()); });
  EXPECT_NE(sent.find("Sorry, you dont have enough Credits to Get Info on Sectors."), std::string::npos)
      << Visible(sent);
  EXPECT_EQ(sent.find("Info on Sector 6,13"), std::string::npos) << Visible(sent);
  EXPECT_EQ(t.Stored().player(1).Credits, 5);
}

}  // namespace
}  // namespace mossgate
