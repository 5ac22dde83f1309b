// Shared play: each command stored under the game lock on the game as the
// other nodes left it.
#include "session/session.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <string>

#include "platform/program_exit.h"
#include "testing/fake_lock.h"
#include "testing/fakes.h"
#include "testing/two_nodes.h"

namespace mossgate {
namespace {

using testing::FakeLock;
using testing::Rig;
using testing::TwoNodes;
using testing::Visible;

TEST(SharedCommit, AChangeIsMadeOnWhatAnotherNodeStoredAndLosesNothingOfIt) {
  TwoNodes t;
  Rig& rig = t.rig;
  t.bob->Commit([&](GameChange& c) { c.me().FleetX = 7; });
  uint32_t generation = Generation(t.Stored());
  int seen = t.ann().Commit([&](GameChange& c) {
    c.me().Credits = 900;
    return c.game().player(2).FleetX;
  });
  EXPECT_EQ(seen, 7) << "the game was read again before the change";
  GameState stored = t.Stored();
  EXPECT_EQ(stored.player(1).Credits, 900);
  EXPECT_EQ(stored.player(2).FleetX, 7);
  EXPECT_EQ(Generation(stored), generation + 1);
  EXPECT_FALSE(t.lock.held);
  // A screen after it, with nobody else playing, looks at the game file
  // once, reads and stores nothing, and takes no lock.
  rig.files.log.clear();
  int attempts = t.lock.attempts;
  t.ann().Refresh();
  EXPECT_EQ(rig.files.log, (std::vector<std::string>{"peek MOSSGATE.DAT"}));
  EXPECT_EQ(t.lock.attempts, attempts);
  EXPECT_FALSE(rig.files.Exists("MOSSGATE.ERR")) << rig.files.Get("MOSSGATE.ERR");
}

// A journal the door never writes (one file twice, the game removed) is
// dropped whole when a node finds it, with a line in the error log; the
// game stays as it was stored.
TEST(SharedCommit, AJournalNotWholeIsDroppedAndLogged) {
  TwoNodes t;
  Rig& rig = t.rig;
  std::string game = rig.files.Get(kGameFile);
  rig.files.files[kJournalFile] = "MOSSGATE JOURNAL 1\r\nD MOSSGATE.DAT\r\nEND\r\n";
  t.ann().Refresh();
  EXPECT_FALSE(rig.files.Exists(kJournalFile));
  EXPECT_EQ(rig.files.Get(kGameFile), game);
  EXPECT_EQ(rig.files.Get("MOSSGATE.ERR"),
            "ERROR:31   Invoving: MOSSGATE.JNL is not whole and was dropped\r\n");
}

// The game file's stamp and its change counter each tell a change: a node
// reads the game again when either does, so a stamp that stays (a file
// replaced within a clock tick that got the old one's number) or a writer
// that forgot to count its change still reaches it.
TEST(SharedCommit, EitherSignOfAChangeMakesTheNodeReadAgain) {
  for (bool stamp_stays : {true, false}) {
    SCOPED_TRACE(stamp_stays ? "the stamp stays" : "the counter stays");
    TwoNodes t;
    Rig& rig = t.rig;
    if (stamp_stays) {
      rig.files.fixed_stamps[kGameFile] = FileStamp{};
      t.ann().Commit([&](GameChange& c) { c.me().Credits = 1; });
      t.bob->Commit([&](GameChange& c) { c.me().FleetX = 7; });
    } else {
      GameState g = t.Stored();
      g.player(2).FleetX = 7;
      rig.files.files[kGameFile] = GameFileBytes(g);
    }
    t.ann().Refresh();
    EXPECT_EQ(t.ann().game.player(2).FleetX, 7);
  }
}

// Most commands change the game file alone: it is replaced in one step; a
// change of the cloak days goes with it through the journal.
TEST(SharedCommit, StoresOnlyTheFilesThatChanged) {
  TwoNodes t;
  Rig& rig = t.rig;
  rig.files.log.clear();
  t.ann().Commit([&](GameChange& c) { c.me().Fighters = 5; });
  // The game is read only when it changed: a look before, and one after
  // for the stamp of what this node stored.
  EXPECT_EQ(rig.files.log,
            (std::vector<std::string>{"peek MOSSGATE.DAT", "replace MOSSGATE.DAT", "peek MOSSGATE.DAT"}));
  rig.files.log.clear();
  t.ann().Commit([&](GameChange& c) { c.me().CloakDays = 6; });
  EXPECT_EQ(rig.files.log,
            (std::vector<std::string>{"peek MOSSGATE.DAT", "replace MOSSGATE.JNL", "replace MOSSGATE.CLK",
                                      "replace MOSSGATE.DAT", "remove MOSSGATE.JNL", "peek MOSSGATE.DAT"}));
  EXPECT_EQ(t.Stored().player(1).CloakDays, 6);
}

// A change made outside any commit is a fault of the code: it is logged
// once, and kept only until another node stores something.
TEST(SharedCommit, AChangeOutsideACommitIsLoggedOnce) {
  TwoNodes t;
  Rig& rig = t.rig;
  testing::GameOf(t.ann()).player(1).Fighters = 1;
  t.ann().Refresh();
  EXPECT_EQ(t.Stored().player(1).Fighters, 1) << "nobody else changed the game, so nothing was read again";
  testing::GameOf(t.ann()).player(1).Fighters = 2;
  t.bob->Commit([&](GameChange& c) { c.me().Credits = 5; });
  t.ann().Refresh();
  EXPECT_EQ(t.me().Fighters, 1) << "the stored game replaced the stray change";
  EXPECT_EQ(rig.files.Get("MOSSGATE.ERR"), "ERROR:41   Invoving: a change to the game outside a command\r\n");
}

TEST(SharedCommit, AHoldOfMoreThanThreeSecondsIsLogged) {
  TwoNodes t;
  Rig& rig = t.rig;
  t.ann().Commit([&](GameChange&) { rig.clock.ms += 3000; });
  EXPECT_FALSE(rig.files.Exists("MOSSGATE.ERR"));
  t.ann().Commit([&](GameChange&) { rig.clock.ms += 3001; });
  EXPECT_EQ(rig.files.Get("MOSSGATE.ERR"), "ERROR:43   Invoving: MOSSGATE.LCK held 3001 ms\r\n");
  EXPECT_FALSE(t.lock.held);
}

// A short wait for another node says nothing; a long one tells the caller
// once, and one that never ends is bounded and ends the session.
TEST(SharedCommit, AWaitForTheLockIsToldAfterASecondAndBounded) {
  TwoNodes t;
  Rig& rig = t.rig;
  t.lock.busy = true;
  t.lock.while_waiting = [&] { t.lock.busy = t.lock.waits.size() < 2; };
  std::string sent = rig.Play("", [&] { t.ann().Commit([&](GameChange& c) { c.me().Fighters = 3; }); });
  EXPECT_EQ(Visible(sent), Visible("Another node is updating the game, Please wait...\r\n"));
  EXPECT_EQ(t.lock.waits, (std::vector<int>{kLockNoticeMs, kLockWaitMs - kLockNoticeMs}));
  EXPECT_EQ(t.Stored().player(1).Fighters, 3);

  t.lock.waits.clear();
  t.lock.busy = true;
  t.lock.while_waiting = [&] { t.lock.busy = t.lock.waits.size() < 1; };
  EXPECT_EQ(Visible(rig.Play("", [&] { t.ann().Refresh(); })), "") << "freed within the first second";

  t.lock.busy = true;
  t.lock.while_waiting = nullptr;
  rig.TakeSent();
  try {
    t.ann().Commit([&](GameChange& c) { c.me().Fighters = 4; });
    ADD_FAILURE() << "the wait did not end";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, ETIMEDOUT);
    EXPECT_EQ(e.failed_file, "MOSSGATE.LCK");
  }
  EXPECT_EQ(t.Stored().player(1).Fighters, 3);
}

}  // namespace
}  // namespace mossgate
