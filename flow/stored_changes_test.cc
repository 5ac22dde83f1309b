// A node of shared play reads the stored game again only when it changed,
// and the message file only when it may have: every writer that can run
// beside the nodes must leave a sign of its change.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "empire/messages.h"
#include "flow/main_program.h"
#include "flow/sysop.h"
#include "state/file_changes.h"
#include "testing/fakes.h"
#include "testing/two_nodes.h"

namespace mossgate {
namespace {

using testing::Rig;
using testing::TwoNodes;

// With the game file's stamp held still, only the change counter can tell
// Ann's node that the game changed: a writer that did not count its change
// would leave her playing on what she read before.
TEST(StoredChanges, EveryWriterBesideTheNodesCountsItsChange) {
  struct Case {
    const char* what;
    std::function<void(TwoNodes&, SysopPlatform&)> write;
  };
  const Case cases[] = {
      {"mossgate remove", [](TwoNodes&, SysopPlatform& p) { EXPECT_EQ(RemovePlayer(p, "BOB RAY"), 0); }},
      {"mossgate reset, twice",
       [](TwoNodes& t, SysopPlatform& p) {
         EXPECT_EQ(ResetGame(p, false), 0);
         t.ann().Refresh();
         // A fresh game of another day.
         t.rig.clock.today.day -= 1;
         EXPECT_EQ(ResetGame(p, false), 0);
       }},
      {"the new day on another node",
       [](TwoNodes& t, SysopPlatform&) {
         t.rig.clock.today.day += 1;
         EXPECT_TRUE(SharedDailyCheck(*t.bob));
         t.rig.clock.today.day -= 1;
       }},
      {"an enrolment or a move on another node",
       [](TwoNodes& t, SysopPlatform&) { t.bob->Commit([&](GameChange& c) { c.me().FleetX = 9; }); }},
      {"a journal another node left",
       [](TwoNodes& t, SysopPlatform&) {
         GameState g = t.Stored();
         g.player(2).Credits = 77;
         CountChange(g);
         FileChanges changes;
         AddGame(changes, g);
         t.rig.files.files[kJournalFile] = changes.Journal();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TwoNodes t;
    Rig& rig = t.rig;
    rig.WriteConfig("DOOR.SYS", "GAP");
    rig.files.fixed_stamps[kGameFile] = FileStamp{};
    t.ann().Commit([&](GameChange& c) { c.me().Credits = 1; });
    std::string out, err;
    SysopPlatform p{rig.files,
                    rig.clock,
                    rig.random,
                    t.lock,
                    [&](const std::string& s) { out += s; },
                    [&](const std::string& s) { err += s; }};
    GameState before = t.ann().game;
    c.write(t, p);
    t.ann().Refresh();
    EXPECT_FALSE(rig.files.Exists(kJournalFile)) << "the journal waits for the next command";
    GameState stored = t.Stored();
    EXPECT_FALSE(stored == before) << "the writer changed nothing";
    EXPECT_TRUE(t.ann().game == stored) << "Ann plays on what she read before";
    EXPECT_EQ(err, "");
  }
}

// The look for mail before each menu reads the message file only when its
// stamp changed, or had not settled at the last look.
TEST(StoredChanges, TheLookForMailReadsTheMessageFileOnlyWhenItMayHaveChanged) {
  const std::string for_ann = "1\r\n2\r\nhello\r\n";
  for (bool settled : {true, false}) {
    SCOPED_TRACE(settled ? "settled" : "not settled");
    TwoNodes t;
    Rig& rig = t.rig;
    EXPECT_FALSE(MailFromOthersWaiting(t.ann())) << "no message file";
    rig.files.files[kMessageFile] = for_ann;
    EXPECT_TRUE(MailFromOthersWaiting(t.ann()));
    rig.files.files[kMessageFile] = "2\r\n1\r\nfor bob\r\n";
    EXPECT_FALSE(MailFromOthersWaiting(t.ann())) << "a new stamp";

    FileStamp still;
    still.settled = settled;
    rig.files.fixed_stamps[kMessageFile] = still;
    EXPECT_FALSE(MailFromOthersWaiting(t.ann()));
    rig.files.files[kMessageFile] = for_ann;
    rig.files.log.clear();
    // A settled stamp as it was proves the file as it was.
    EXPECT_EQ(MailFromOthersWaiting(t.ann()), !settled);
    EXPECT_EQ(rig.files.log.size(), settled ? 1u : 2u);
  }
}

}  // namespace
}  // namespace mossgate
