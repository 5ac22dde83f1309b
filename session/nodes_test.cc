// The registry of the nodes that play: who joins, who is turned away, and
// what a node killed without a goodbye leaves for the others to clear.
#include "session/nodes.h"

#include <gtest/gtest.h>

#include <string>

#include "state/node_registry.h"
#include "testing/fake_lock.h"
#include "testing/fakes.h"

namespace mossgate {
namespace {

using testing::FakeLock;
using testing::FakeProcesses;
using testing::Rig;
using testing::Visible;

// Ann (player 1) on node process 100 joins a folder that lists two nodes:
// 200 still runs, 300 was killed.
struct Registry {
  Registry() {
    rig.EmptyGame();
    rig.AddPlayer(1, "ANN LEE", "ACE", 5, 12);
    rig.AddPlayer(2, "BOB RAY", "BEE", 20, 3);
    rig.AddPlayer(3, "CID ROE", "CEE", 30, 9);
    rig.s().CurrentPlayer = 1;
    rig.OpenRemote(false);
    rig.clock.ms = (13 * 3600 + 7 * 60) * 1000;
    rig.ShareGame(lock);
    rig.platform->processes = &processes;
    processes.running = {200};
  }
  Rig rig;
  FakeLock lock;
  FakeProcesses processes;
};

TEST(NodeRegistry, AJoiningNodeClearsTheDeadAndTakesTheFirstFreeNumber) {
  Registry r;
  r.rig.files.files[kNodeFile] =
      "1 300 1996-06-15 09:00 3 CID ROE\r\n"
      "2 200 1996-06-15 09:30 2 BOB RAY\r\n";
  EXPECT_TRUE(JoinNodes(r.rig.s()));
  EXPECT_EQ(r.rig.files.Get(kNodeFile),
            "2 200 1996-06-15 09:30 2 BOB RAY\r\n"
            "1 100 1996-06-15 13:07 1 ANN LEE\r\n");
  EXPECT_FALSE(r.lock.held);

  EXPECT_EQ(Visible(r.rig.Play("", [&] { ShowWhoIsOnline(r.rig.s()); })),
            Visible("\r\n\r\nCommanders Online Now:\r\n\r\n"
                    " Node 2  BEE  since 1996-06-15 09:30\r\n"
                    " Node 1  ACE  since 1996-06-15 13:07\r\n\r\n"));

  // Bob's node is killed; Ann leaves last and the file ends empty.
  r.processes.running.clear();
  LeaveNodes(r.rig.s());
  EXPECT_EQ(r.rig.files.Get(kNodeFile), "");
  EXPECT_EQ(Visible(r.rig.Play("", [&] { ShowWhoIsOnline(r.rig.s()); })),
            Visible("\r\n\r\nCommanders Online Now:\r\n\r\n Only you.\r\n\r\n"));
}

// Only a node that still runs and plays the same commander turns a second
// session away; a killed one, or one whose slot a newcomer took since,
// does not.
TEST(NodeRegistry, ASecondSessionOfAPlayerIsTurnedAway) {
  struct Case {
    const char* what;
    std::string listed;
    bool joins;
  } cases[] = {
      {"Ann on a running node", "1 200 1996-06-15 09:30 1 ANN LEE\r\n", false},
      {"Ann on a killed node", "1 300 1996-06-15 09:30 1 ANN LEE\r\n", true},
      {"slot 1 played by someone else", "1 200 1996-06-15 09:30 1 OLD TIMER\r\n", true},
      {"a damaged line", "1 200 garbage\r\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Registry r;
    r.rig.files.files[kNodeFile] = c.listed;
    EXPECT_EQ(JoinNodes(r.rig.s()), c.joins);
    if (!c.joins) {
      EXPECT_EQ(r.rig.files.Get(kNodeFile), c.listed) << "nothing added";
    }
    EXPECT_FALSE(r.lock.held);
  }
}

TEST(NodeRegistry, ReadsBackWhatItWritesAndSkipsWhatIsNotALine) {
  testing::FakeFiles files;
  std::vector<NodeEntry> nodes = {{1, 4242, "2026-12-24 09:15", 7, "JOHN Q DOE"},
                                  {3, 17, "2026-12-24 10:00", 99, "X"}};
  ASSERT_EQ(WriteNodes(files, nodes), 0);
  EXPECT_EQ(files.Get(kNodeFile), "1 4242 2026-12-24 09:15 7 JOHN Q DOE\r\n3 17 2026-12-24 10:00 99 X\r\n");
  EXPECT_EQ(ReadNodes(files), nodes);
  EXPECT_EQ(FreeNodeNumber(nodes), 2);
  files.files[kNodeFile] =
      "0 5 2026-12-24 09:15 1 NO NODE\r\n"
      "2 0 2026-12-24 09:15 1 NO PROCESS\r\n"
      "half a line\r\n"
      "4 9 2026-12-24 09:15 2 BELL\x07 IN NAME\n";
  EXPECT_EQ(ReadNodes(files), (std::vector<NodeEntry>{{4, 9, "2026-12-24 09:15", 2, "BELL IN NAME"}}));
}

}  // namespace
}  // namespace mossgate
