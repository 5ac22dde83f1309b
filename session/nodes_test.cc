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
      "1 300 fake300.0 1996-06-15 09:00 3 CID ROE\r\n"
      "2 200 fake200.0 1996-06-15 09:30 2 BOB RAY\r\n";
  EXPECT_TRUE(JoinNodes(r.rig.s()));
  EXPECT_EQ(r.rig.files.Get(kNodeFile),
            "2 200 fake200.0 1996-06-15 09:30 2 BOB RAY\r\n"
            "1 100 fake100.0 1996-06-15 13:07 1 ANN LEE\r\n");
  EXPECT_FALSE(r.lock.held);

  EXPECT_EQ(Visible(r.rig.Play("", [&] { ShowWhoIsOnline(r.rig.s()); })),
            Visible("\r\n\r\nCommanders Online Now:\r\n\r\n"
                    " Node 2  BEE  since 1996-06-15 09:30\r\n"
                    " Node 1  ACE  since 1996-06-15 13:07\r\n\r\n"));

  // Bob's node is killed and its number goes to another process: Bob is
  // no longer shown, and Ann, leaving last, leaves the file empty.
  r.processes.Reuse(200);
  EXPECT_EQ(Visible(r.rig.Play("", [&] { ShowWhoIsOnline(r.rig.s()); })),
            Visible("\r\n\r\nCommanders Online Now:\r\n\r\n"
                    " Node 1  ACE  since 1996-06-15 13:07\r\n\r\n"));
  LeaveNodes(r.rig.s());
  EXPECT_EQ(r.rig.files.Get(kNodeFile), "");
  EXPECT_EQ(Visible(r.rig.Play("", [&] { ShowWhoIsOnline(r.rig.s()); })),
            Visible("\r\n\r\nCommanders Online Now:\r\n\r\n Only you.\r\n\r\n"));
}

// Only the very node process that plays the same commander turns a second
// session away; a killed one, one whose number another process has now,
// or one whose slot a newcomer took since, does not. A host that cannot
// tell processes apart goes by the number.
TEST(NodeRegistry, ASecondSessionOfAPlayerIsTurnedAway) {
  const std::string ann = "1 100 fake100.0 1996-06-15 13:07 1 ANN LEE\r\n";
  const std::string ann_on_200 = "1 200 fake200.0 1996-06-15 09:30 1 ANN LEE\r\n";
  const std::string ann_on_300 = "1 300 fake300.0 1996-06-15 09:30 1 ANN LEE\r\n";
  const std::string old_timer = "1 200 fake200.0 1996-06-15 09:30 1 OLD TIMER\r\n";
  struct Case {
    const char* what;
    std::string listed;
    bool reused, blind;
    bool joins;
    std::string after;      // when Ann joins
    bool stranger = false;  // 200 runs another program than the door
  } cases[] = {
      {"Ann on a number an unrelated process has, with no identity", "1 200 - 1996-06-15 09:30 1 ANN LEE\r\n",
       false, false, true, ann, true},
      {"Ann on a running node, a damaged line beside it", ann_on_200 + "1 200 garbage\r\n", false, false,
       false, ann_on_200},
      {"Ann on a running node", ann_on_200, false, false, false, ""},
      {"Ann on a killed node", ann_on_300, false, false, true, ann},
      {"Ann on a killed node whose number another process has", ann_on_200, true, false, true, ann},
      {"Ann on a running node, the host blind", ann_on_200, true, true, false, ""},
      {"Ann on a killed node, the host blind", ann_on_300, false, true, true,
       "1 100 - 1996-06-15 13:07 1 ANN LEE\r\n"},
      {"Ann on a running node that could not tell its identity", "1 200 - 1996-06-15 09:30 1 ANN LEE\r\n",
       false, false, false, ""},
      {"slot 1 played by someone else", old_timer, false, false, true,
       old_timer + "2 100 fake100.0 1996-06-15 13:07 1 ANN LEE\r\n"},
      {"a line of the older layout", "1 200 1996-06-15 09:30 1 ANN LEE\r\n", false, false, true, ann},
      {"a damaged line", "1 200 garbage\r\n", false, false, true, ann},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Registry r;
    if (c.reused) r.processes.Reuse(200);
    r.processes.blind = c.blind;
    if (c.stranger) r.processes.strangers = {200};
    r.rig.files.files[kNodeFile] = c.listed;
    EXPECT_EQ(JoinNodes(r.rig.s()), c.joins);
    // A refusal still rewrites a damaged registry.
    EXPECT_EQ(r.rig.files.Get(kNodeFile), c.after.empty() ? c.listed : c.after);
    EXPECT_FALSE(r.lock.held);
  }
}

TEST(NodeRegistry, ReadsBackWhatItWritesAndSkipsWhatIsNotALine) {
  testing::FakeFiles files;
  std::vector<NodeEntry> nodes = {{1, 4242, "2026-12-24 09:15", 7, "JOHN Q DOE", "5678@1f-2e"},
                                  {3, 17, "2026-12-24 10:00", 99, "X", ""}};
  ASSERT_EQ(WriteNodes(files, nodes), 0);
  EXPECT_EQ(files.Get(kNodeFile),
            "1 4242 5678@1f-2e 2026-12-24 09:15 7 JOHN Q DOE\r\n3 17 - 2026-12-24 10:00 99 X\r\n");
  EXPECT_EQ(ReadNodes(files), nodes);
  EXPECT_EQ(FreeNodeNumber(nodes), 2);
  files.files[kNodeFile] =
      "0 5 - 2026-12-24 09:15 1 NO NODE\r\n"
      "2 0 - 2026-12-24 09:15 1 NO PROCESS\r\n"
      "3 6 2026-12-24 09:15 4 2 OLD LAYOUT\r\n"
      "5 7 - 2026-12-24 9:15 2 BAD TIME\r\n"
      "half a line\r\n"
      "4 9 x@y 2026-12-24 09:15 2 BELL\x07 IN NAME\n";
  EXPECT_EQ(ReadNodes(files), (std::vector<NodeEntry>{{4, 9, "2026-12-24 09:15", 2, "BELL IN NAME", "x@y"}}));
}

}  // namespace
// A registry of any size is read up to one entry a player, and one that
// holds more, or a damaged line, is rewritten by the next node.
TEST(NodeRegistry, AHugeRegistryIsBoundedAndRewritten) {
  Registry r;
  std::string huge;
  for (int i = 0; i < 5000; ++i) huge += "1 200 fake200.0 1996-06-15 09:30 2 BOB RAY\r\n";
  r.rig.files.files[kNodeFile] = huge;
  bool whole = true;
  EXPECT_EQ(ReadNodes(r.rig.files, &whole).size(), kMostNodes);
  EXPECT_FALSE(whole);
  EXPECT_TRUE(JoinNodes(r.rig.s()));
  EXPECT_LT(r.rig.files.Get(kNodeFile).size(), 100 * kMostNodes);
  LeaveNodes(r.rig.s());
  EXPECT_LT(r.rig.files.Get(kNodeFile).size(), 100 * kMostNodes);
  ReadNodes(r.rig.files, &whole);
  EXPECT_TRUE(whole);
}

// A commander who calls back while his first node still ends waits for
// it, with a word, and gets in once it has; one whose other node plays on
// is turned away after the wait.
TEST(NodeRegistry, ASecondSessionWaitsForTheFirstToEnd) {
  for (bool first_ends : {true, false}) {
    SCOPED_TRACE(first_ends ? "the first ends" : "the first plays on");
    Registry r;
    r.rig.files.files[kNodeFile] = "1 200 fake200.0 1996-06-15 09:30 1 ANN LEE\r\n";
    int looks = 0;
    r.rig.serial.on_use = [&] {
      if (first_ends && ++looks == 3) r.processes.running.clear();
    };
    bool joined = false;
    std::string sent = r.rig.Play("", [&] { joined = JoinNodesWaiting(r.rig.s()); });
    r.rig.serial.on_use = nullptr;
    EXPECT_EQ(joined, first_ends);
    EXPECT_EQ(Visible(sent), Visible(std::string(kOtherSessionEnding) + "\r\n"));
    EXPECT_EQ(r.rig.serial.delay_ms >= kOtherSessionWaitMs, !first_ends) << r.rig.serial.delay_ms;
  }
}

}  // namespace mossgate
