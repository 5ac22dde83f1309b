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
// A node waits for the lock in slices, keeping the caller's line moving:
// told after a second, a lock freed sooner tells nothing, a caller who
// hangs up meanwhile ends the session within a second, and a lock that
// never comes ends it in the game's words with status 0 and a log line
// naming the lock, storing nothing of the command.
TEST(SharedCommit, AWaitForTheLockIsToldAfterASecondAndBounded) {
  constexpr int kNotice = kLockNoticeMs / kLockSliceMs, kBound = kLockWaitMs / kLockSliceMs;
  const std::string told = "Another node is updating the game, Please wait...\r\n";
  const std::string in_use =
      "MossGate is being played on another node right now.\r\nPlease try again in a few minutes.\r\n";
  struct Case {
    const char* what;
    int free_after;     // looks at the lock; 0: never
    int hang_up_after;  // 0: never
    bool stored;
    size_t looks;
  } cases[] = {
      {"freed within the second", kNotice - 1, 0, true, kNotice - 1},
      {"freed after the second", kNotice + 5, 0, true, kNotice + 5},
      {"the caller hangs up", 0, kNotice + 2, false, kNotice + 2},
      {"never freed", 0, 0, false, kBound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TwoNodes t;
    Rig& rig = t.rig;
    const int32_t before = t.Stored().player(1).Fighters;
    t.lock.busy = true;
    t.lock.while_waiting = [&] {
      int looks = static_cast<int>(t.lock.waits.size());
      if (looks == c.free_after) t.lock.busy = false;
      if (looks == c.hang_up_after) rig.serial.carrier = false;
    };
    int status = -1;
    std::string sent = rig.Play("", [&] {
      try {
        t.ann().Commit([&](GameChange& g) { g.me().Fighters = before + 3; });
      } catch (const ProgramExit& e) {
        status = e.status;
      }
    });
    EXPECT_EQ(t.lock.waits.size(), c.looks);
    EXPECT_EQ(t.lock.waits.front(), kLockSliceMs);
    EXPECT_EQ(t.Stored().player(1).Fighters, c.stored ? before + 3 : before);
    EXPECT_FALSE(t.lock.held);
    std::string log = rig.files.Get("MOSSGATE.ERR");
    if (c.stored) {
      EXPECT_EQ(status, -1);
      EXPECT_EQ(Visible(sent), Visible(c.looks > kNotice ? told : ""));
      EXPECT_EQ(log, "");
    } else if (c.hang_up_after != 0) {
      EXPECT_EQ(status, 0) << "ended as a lost carrier";
      EXPECT_EQ(Visible(sent), Visible(told)) << "nothing more to a caller who is gone";
    } else {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(Visible(sent.substr(0, told.size() + 2 + in_use.size())), Visible(told + "\r\n" + in_use));
      EXPECT_EQ(log,
                "ERROR:42   Invoving: MOSSGATE.LCK held by another node for 30 s; the session ended\r\n");
    }
  }
}

}  // namespace
}  // namespace mossgate
