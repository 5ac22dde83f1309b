// Several callers on one game folder at once, each a door process of its
// own: what one node does reaches the others at their next command, a move
// made stale by another node is refused, and nothing stored is lost.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "clock_file.h"
#include "game_dir.h"
#include "pty_session.h"
#include "shell_steps.h"
#include "stored_game.h"
#include "temp_dir.h"

namespace mossgate::e2e {
namespace {

int Today() {
  std::time_t now = std::time(nullptr);
  return std::localtime(&now)->tm_mday;
}

struct Commander {
  std::string name, alias;
  int x, y;
  int32_t fighters;
};

// The commanders as players 1, 2, ..., each on a home sector of its own
// at (30 + n, 16) and with its fleet where given; the last maintenance ran
// on last_day.
std::string StoredGame(const std::vector<Commander>& commanders, int last_day) {
  std::string dat(kRecordSize, '\0');
  for (size_t p = 0; p < 99; ++p) {
    dat[kAlly + p] = 100;
    PutI16(dat, kTurnsLeft + 2 * p, 100);
  }
  for (size_t i = 0; i < commanders.size(); ++i) {
    const Commander& c = commanders[i];
    PutName(dat, kUserName + 36 * i, c.name);
    PutName(dat, kAlias + 36 * i, c.alias);
    PutI32(dat, kFighters + 4 * i, c.fighters);
    PutI32(dat, kCredits + 4 * i, 1000);
    dat[kFleetX + i] = static_cast<char>(c.x);
    dat[kFleetY + i] = static_cast<char>(c.y);
    dat[kAlive + i] = 1;
    PutI32(dat, SectorAt(kOwner, 30 + static_cast<int>(i), 16), static_cast<int32_t>(i + 1));
  }
  PutI16(dat, kLastDay, static_cast<int16_t>(last_day));
  return dat;
}

void InstallSharedGame(const TempDir& dir, const std::vector<Commander>& commanders, int last_day = Today()) {
  InstallGame(dir, {.bbs = "Shared BBS", .intro = Intro::kWelcome});
  dir.Write("MOSSGATE.DAT", StoredGame(commanders, last_day));
  dir.Write("MOSSGATE.CLK", std::string(99, '\0'));
}

// A caller on a node of its own: the door on its standard input and
// output with the node's DOOR.SYS, so what the caller gets is one stream
// of bytes; under faketime from `when` on if given (faketime runs the door
// as its child, so a node to be killed runs without it), or on a clock
// the test moves.
std::unique_ptr<PtySession> Node(const TempDir& dir, const std::string& name, const std::string& when = "",
                                 const ClockFile* clock = nullptr, const std::string& tz = "") {
  std::string node = "node-" + name;
  std::filesystem::create_directories(dir.PathOf(node));
  WriteStdioDoorSys(dir, name, node + "/DOOR.SYS");
  std::vector<std::string> args = {"-D", node + "/DOOR.SYS"};
  ProgramOptions o;
  if (when.empty()) {
    o.binary = MOSSGATE_BINARY;
    o.args = args;
    o.working_dir = dir.path();
  } else {
    o = UnderFaketime(when, MOSSGATE_BINARY, args, dir.path());
  }
  if (clock != nullptr) clock->Use(o);
  if (!tz.empty()) o.env.push_back({"TZ", tz});
  return std::make_unique<PtySession>(o);
}

// Each wait is for output after the last one's, never for what the screen
// showed before: the nodes' steps are told apart in time.
// Logs an enrolled commander in, up to the main menu's prompt.
::testing::AssertionResult LogIn(PtySession& s) {
  if (!s.ExpectOutput("Do you want the SysOp to View your game? (Y/N) "))
    return ::testing::AssertionFailure() << s.Screen().Current().Text();
  s.Send("y\r");
  if (!s.ExpectOutput("Which: ")) return ::testing::AssertionFailure() << s.Screen().Current().Text();
  return ::testing::AssertionSuccess();
}

// Answers prompts in turn (an empty one: the prompt already shown); fails
// at the first that does not come.
::testing::AssertionResult Steps(PtySession& s,
                                 const std::vector<std::pair<std::string, std::string>>& steps) {
  for (const auto& [prompt, keys] : steps) {
    if (!prompt.empty() && !s.ExpectOutput(prompt)) {
      return ::testing::AssertionFailure() << "no \"" << prompt << "\":\n" << s.Screen().Current().Text();
    }
    s.Send(keys);
  }
  return ::testing::AssertionSuccess();
}

int32_t FleetFighters(const std::string& dat, int player) {
  return StoredI32(dat, kFighters + 4 * static_cast<size_t>(player - 1));
}

TEST(SharedPlay, TwoFleetsFightOverOneSectorAndTheStaleAttackIsRefused) {
  TempDir dir;
  InstallSharedGame(dir, {{"ANN", "ACE", 5, 5, 100}, {"BOB", "BOX", 5, 5, 100}});
  std::string dat = dir.Read("MOSSGATE.DAT");
  PutI32(dat, SectorAt(kSectorFighters, 5, 5), 3);
  dir.Write("MOSSGATE.DAT", dat);

  auto ann = Node(dir, "Ann"), bob = Node(dir, "Bob");
  ASSERT_TRUE(LogIn(*ann));
  ASSERT_TRUE(LogIn(*bob));
  // Both are asked about the same neutral sector; Ann takes it first.
  ASSERT_TRUE(Steps(*bob, {{"", "o\r"}, {"This is a Neutral Sector with 3 Fighters", ""}}));
  ASSERT_TRUE(Steps(*ann, {{"", "o\r"},
                           {"Do you want to Occupy this sector? ", "y\r"},
                           {" A]ttack,  R]etreat :", "a\r"},
                           {"[CR = ALL] ", "\r"},
                           {"Congratuations, you just got controll of the sector!", ""}}));
  ASSERT_TRUE(Steps(*bob, {{"Do you want to Occupy this sector? ", "y\r"},
                           {" A]ttack,  R]etreat :", "a\r"},
                           {"[CR = ALL] ", "\r"},
                           {"I`m sorry, but you cannot do that!", ""},
                           {"Which: ", ""}}));
  EXPECT_FALSE(bob->Screen().Current().Contains("Congratuations")) << bob->Screen().Current().Text();
  EXPECT_TRUE(bob->Screen().Current().Contains("Sector Occupied by ACE")) << bob->Screen().Current().Text();

  // Ann is asked to attack Bob's fleet, Bob moves on meanwhile.
  ASSERT_TRUE(Steps(
      *ann, {{"Which: ", "f\r"}, {"Do you want to Attack BOX ? ", "y\r"}, {" A]ttack,  R]etreat :", ""}}));
  ASSERT_TRUE(Steps(*bob, {{"", "8"}, {"Sector: 5,6", ""}}));
  ASSERT_TRUE(Steps(*ann, {{"", "a\r"},
                           {"[CR = ALL] ", "\r"},
                           {"Sorry, there aren`t any other players in this sector", ""},
                           {"Which: ", ""}}));
  EXPECT_EQ(QuitFromMainMenu(*ann), 0);
  EXPECT_EQ(QuitFromMainMenu(*bob), 0);

  dat = dir.Read("MOSSGATE.DAT");
  EXPECT_EQ(StoredI32(dat, SectorAt(kOwner, 5, 5)), 1);
  EXPECT_EQ(StoredI32(dat, SectorAt(kSectorFighters, 5, 5)), 0);
  EXPECT_EQ(FleetFighters(dat, 2), 100) << "the refused attack cost Bob nothing";
  // Three defenders may cost Ann nothing, but never the whole fleet.
  EXPECT_LE(FleetFighters(dat, 1), 100);
  EXPECT_GT(FleetFighters(dat, 1), 0);
  EXPECT_EQ(static_cast<int>(dat[kFleetY + 1]), 6) << "Bob's move is kept beside Ann's sector";
  EXPECT_FALSE(dir.Exists("MOSSGATE.ERR")) << dir.Read("MOSSGATE.ERR");
}

TEST(SharedPlay, ACommanderDestroyedWhileOnlineLearnsItAtTheNextCommand) {
  TempDir dir;
  InstallSharedGame(dir, {{"ANN", "ACE", 7, 7, 500}, {"BOB", "BOX", 7, 7, 1}});
  auto ann = Node(dir, "Ann"), bob = Node(dir, "Bob");
  ASSERT_TRUE(LogIn(*ann));
  ASSERT_TRUE(LogIn(*bob));
  ASSERT_TRUE(Steps(*ann, {{"", "f\r"},
                           {"Do you want to Attack BOX ? ", "y\r"},
                           {" A]ttack,  R]etreat :", "a\r"},
                           {"[CR = ALL] ", "\r"},
                           {"Congratuations, you just Destroyed your Opponent", ""},
                           {"Which: ", ""}}));
  // Bob's next command is not played: he hears of the defeat and leaves.
  ASSERT_TRUE(Steps(*bob, {{"", "8"}, {" You have been killed by ACE", ""}, {"Closing Door", ""}}));
  EXPECT_EQ(bob->Wait(), 0);
  EXPECT_EQ(QuitFromMainMenu(*ann), 0);

  std::string dat = dir.Read("MOSSGATE.DAT");
  EXPECT_EQ(dat[kAlive + 1], 0);
  EXPECT_EQ(static_cast<int8_t>(dat[kFleetX + 1]), -1);
  EXPECT_EQ(StoredI32(dat, SectorAt(kOwner, 31, 16)), 1) << "Bob's sector went to Ann";
  EXPECT_EQ(StoredI32(dat, kCredits), 2000);
  EXPECT_FALSE(dir.Exists("MOSSGATE.ERR")) << dir.Read("MOSSGATE.ERR");
}

TEST(SharedPlay, MessagesAndProposalsCrossAndShowBeforeTheNextMenu) {
  TempDir dir;
  InstallSharedGame(dir, {{"ANN", "ACE", 3, 3, 100}, {"BOB", "BOX", 9, 9, 100}, {"CID", "COG", 12, 12, 100}});
  auto ann = Node(dir, "Ann"), bob = Node(dir, "Bob"), cid = Node(dir, "Cid");
  ASSERT_TRUE(LogIn(*ann));
  ASSERT_TRUE(LogIn(*bob));
  ASSERT_TRUE(LogIn(*cid));

  // Ann and Cid write to Bob at the same time, Bob to Ann; the editors
  // hold nothing.
  auto write_to = [](PtySession& s, const std::string& number, const std::string& text) {
    return Steps(s, {{"", "e\r"},
                     {"Enter # of player to send message to: ", number + "\r"},
                     {" 1: ", text + "\r"},
                     {" 2: ", "\r"},
                     {"[A]bort, [S]ave: ", "s\r"},
                     {"Message Saved...", ""}});
  };
  ASSERT_TRUE(Steps(*ann, {{"", "e\r"}, {"Enter # of player to send message to: ", "2\r"}, {" 1: ", ""}}));
  ASSERT_TRUE(write_to(*cid, "2", "From Cid with love"));
  ASSERT_TRUE(write_to(*bob, "1", "Hello Ann"));
  // Cid's message waits for Bob: he sees it before his next menu.
  ASSERT_TRUE(Steps(
      *bob, {{"Message From COG", ""}, {"From Cid with love", ""}, {"Press any key", " "}, {"Which: ", ""}}));
  ASSERT_TRUE(Steps(
      *ann, {{"", "Hello Bob\r"}, {" 2: ", "\r"}, {"[A]bort, [S]ave: ", "s\r"}, {"Message Saved...", ""}}));
  ASSERT_TRUE(
      Steps(*ann, {{"Message From BOX", ""}, {"Hello Ann", ""}, {"Press any key", " "}, {"Which: ", ""}}));

  // Bob proposes to Ann while she is at her menu, and hears from her meanwhile.
  ASSERT_TRUE(Steps(*bob, {{"", "a\r"},
                           {"Ally Menu:", "a\r"},
                           {"<Number>: ", "1\r"},
                           {"You have just proposed an Alliance with ACE", ""},
                           {"Ally Menu:", "q\r"},
                           {"Message From ACE", ""},
                           {"Hello Bob", ""},
                           {"Press any key", " "},
                           {"Which: ", ""}}));
  ASSERT_TRUE(Steps(*ann, {{"", "s\r"}, {"BOX has Proposed an Aliance with you.", ""}, {"Which: ", ""}}));

  // Ann accepts; Bob hears of it.
  ASSERT_TRUE(Steps(*ann, {{"", "a\r"}, {"do you accept? ", "y\r"}, {"Ally Menu:", "q\r"}, {"Which: ", ""}}));
  ASSERT_TRUE(Steps(*bob, {{"", "s\r"}, {"ACE has Accepted your Aliance!", ""}, {"Which: ", ""}}));
  EXPECT_EQ(QuitFromMainMenu(*ann), 0);
  EXPECT_EQ(QuitFromMainMenu(*bob), 0);
  EXPECT_EQ(QuitFromMainMenu(*cid), 0);

  std::string dat = dir.Read("MOSSGATE.DAT");
  EXPECT_EQ(dat[kAlly], 2);
  EXPECT_EQ(dat[kAlly + 1], 1);
  // Every message was shown and taken out once, none lost on the way.
  EXPECT_EQ(dir.Read("MOSSGATE.MSG"), "");
  EXPECT_FALSE(dir.Exists("MOSSGATE.ERR")) << dir.Read("MOSSGATE.ERR");
}

TEST(SharedPlay, ANewDayWhileThreeNodesPlayIsMaintainedOnceByTheFirstToSeeIt) {
  TempDir dir;
  InstallSharedGame(dir, {{"ANN", "ACE", 3, 3, 100}, {"BOB", "BOX", 9, 9, 100}, {"CID", "COG", 12, 12, 100}},
                    14);
  ClockFile clock(dir.PathOf("clock"), "2026-03-14 23:59:00");
  std::vector<std::unique_ptr<PtySession>> nodes;
  const char* names[] = {"Ann", "Bob", "Cid"};
  for (const char* name : names) {
    nodes.push_back(Node(dir, name, "", &clock));
    ASSERT_TRUE(LogIn(*nodes.back()));
    ASSERT_TRUE(Steps(*nodes.back(), {{"", "8"}, {"Which: ", ""}}));
  }
  EXPECT_EQ(StoredU16(dir.Read("MOSSGATE.DAT"), kLastDay), 14);
  // Past midnight each node's next command finds the new day.
  clock.Set("2026-03-15 00:00:05");
  for (auto& n : nodes) n->Send("8");
  int maintained = 0;
  for (auto& n : nodes) {
    ASSERT_TRUE(n->ExpectOutput("Sector: ")) << n->Screen().Current().Text();
    ASSERT_TRUE(n->ExpectOutput("Which: ")) << n->Screen().Current().Text();
    if (n->PlainOutput().find("Running Daily Maintenance Program..") != std::string::npos) ++maintained;
  }
  EXPECT_EQ(maintained, 1);
  std::string dat = dir.Read("MOSSGATE.DAT");
  EXPECT_EQ(StoredU16(dat, kLastDay), 15);
  // A fresh day of turns for all, less the move each made after it.
  for (int p = 0; p < 3; ++p) EXPECT_EQ(StoredI16(dat, kTurnsLeft + 2 * static_cast<size_t>(p)), 199) << p;
  for (auto& n : nodes) EXPECT_EQ(QuitFromMainMenu(*n), 0);
  EXPECT_FALSE(dir.Exists("MOSSGATE.ERR")) << dir.Read("MOSSGATE.ERR");
}

// Four callers on one game, every kind of meeting in one evening: a
// newcomer enrolling while the others play, the list of who is on,
// messages crossing, an alliance proposed, accepted and paid into, two
// fleets after one sector, a commander destroyed while online and the ally
// told, and the three who are left quitting at the same moment.
TEST(SharedPlay, FourCallersPlayOneGameTogether) {
  TempDir dir;
  InstallSharedGame(dir,
                    {{"ANN", "ACE", 15, 15, 500}, {"BOB", "BOX", 15, 16, 1}, {"CID", "COG", 15, 15, 100}});
  std::string dat = dir.Read("MOSSGATE.DAT");
  PutI32(dat, SectorAt(kSectorFighters, 15, 15), 3);
  dir.Write("MOSSGATE.DAT", dat);
  // For mossgate check at the end.
  dir.Write("MOSSGATE.DOC", "How to play.\r\n");

  auto ann = Node(dir, "Ann"), bob = Node(dir, "Bob"), cid = Node(dir, "Cid"), dee = Node(dir, "Dee");
  ASSERT_TRUE(LogIn(*ann));
  ASSERT_TRUE(LogIn(*bob));
  ASSERT_TRUE(LogIn(*cid));
  ASSERT_TRUE(Steps(*dee, {{"Do you want the SysOp to View your game? (Y/N) ", "y\r"},
                           {"Do you want to play MossGate? ", "y\r"},
                           {"Enter the Alias that you would like to use: ", "DEE\r"},
                           {"Which: ", ""}}));
  ASSERT_TRUE(Steps(*ann, {{"", "u\r"}, {"Commanders Online Now:", ""}, {"Which: ", ""}}));
  std::string online = ann->PlainOutput().substr(ann->PlainOutput().rfind("Commanders Online Now:"));
  for (const char* alias : {"ACE", "BOX", "COG", "DEE"}) {
    EXPECT_NE(online.find(std::string(alias) + "  since "), std::string::npos) << alias << ":\n" << online;
  }

  // Ann and Dee write to each other at the same time; each reads the
  // other's before the next menu.
  ASSERT_TRUE(Steps(*ann, {{"", "e\r"}, {"Enter # of player to send message to: ", "4\r"}, {" 1: ", ""}}));
  ASSERT_TRUE(Steps(*dee, {{"", "e\r"},
                           {"Enter # of player to send message to: ", "1\r"},
                           {" 1: ", "welcome me\r"},
                           {" 2: ", "\r"},
                           {"[A]bort, [S]ave: ", "s\r"},
                           {"Message Saved...", ""}}));
  ASSERT_TRUE(Steps(*ann, {{"", "welcome, Dee\r"},
                           {" 2: ", "\r"},
                           {"[A]bort, [S]ave: ", "s\r"},
                           {"Message Saved...", ""},
                           {"Message From DEE", ""},
                           {"welcome me", ""},
                           {"Press any key", " "},
                           {"Which: ", ""}}));
  ASSERT_TRUE(Steps(*dee, {{"", "\r"}, {"Message From ACE", ""}, {"Press any key", " "}, {"Which: ", ""}}));

  // Bob proposes to Cid, who hears of it and accepts; Bob hears that and
  // sends credits, which Cid hears of.
  ASSERT_TRUE(Steps(*bob, {{"", "a\r"},
                           {"Ally Menu:", "a\r"},
                           {"<Number>: ", "3\r"},
                           {"You have just proposed an Alliance with COG", ""},
                           {"Ally Menu:", "q\r"},
                           {"Which: ", ""}}));
  ASSERT_TRUE(Steps(*cid, {{"", "\r"},
                           {"BOX has Proposed an Aliance with you.", ""},
                           {"Which: ", "a\r"},
                           {"BOX has Proposed an Aliance with you, do you accept? ", "y\r"},
                           {"Ally Menu:", "q\r"},
                           {"Which: ", ""}}));
  ASSERT_TRUE(Steps(*bob, {{"", "\r"},
                           {"COG has Accepted your Aliance!", ""},
                           {"Which: ", "a\r"},
                           {"Ally Menu:", "c\r"},
                           {"to send to your ally: ", "400\r"},
                           {"Credits Transferred!", ""},
                           {"Ally Menu:", "q\r"},
                           {"Which: ", ""}}));
  ASSERT_TRUE(Steps(*cid, {{"", "\r"}, {"Your Ally sent you 400 Credits.", ""}, {"Which: ", ""}}));

  // Cid and Ann both go for the neutral sector they stand on; Ann is
  // quicker, and Cid's stale attack is refused.
  ASSERT_TRUE(Steps(
      *cid, {{"", "o\r"}, {"Do you want to Occupy this sector? ", "y\r"}, {" A]ttack,  R]etreat :", ""}}));
  ASSERT_TRUE(Steps(*ann, {{"", "o\r"},
                           {"Do you want to Occupy this sector? ", "y\r"},
                           {" A]ttack,  R]etreat :", "a\r"},
                           {"[CR = ALL] ", "\r"},
                           {"Congratuations, you just got controll of the sector!", ""},
                           {"Which: ", ""}}));
  ASSERT_TRUE(Steps(
      *cid,
      {{"", "a\r"}, {"[CR = ALL] ", "\r"}, {"I`m sorry, but you cannot do that!", ""}, {"Which: ", ""}}));

  // Ann moves on to Bob's fleet and destroys it while Bob is on: Bob hears
  // it at his next command and is gone, Cid that his ally is destroyed.
  ASSERT_TRUE(Steps(*ann, {{"", "8"},
                           {"Sector: 15,16", ""},
                           {"Which: ", "f\r"},
                           {"Do you want to Attack BOX ? ", "y\r"},
                           {" A]ttack,  R]etreat :", "a\r"},
                           {"[CR = ALL] ", "\r"},
                           {"Congratuations, you just Destroyed your Opponent", ""},
                           {"Which: ", ""}}));
  ASSERT_TRUE(Steps(*bob, {{"", "s\r"}, {" You have been killed by ACE", ""}, {"Closing Door", ""}}));
  EXPECT_EQ(bob->Wait(), 0);
  ASSERT_TRUE(Steps(*cid, {{"", "\r"}, {"Your Ally BOX has been Destroyed!", ""}, {"Which: ", ""}}));
  ASSERT_TRUE(Steps(*dee, {{"", "u\r"}, {"Commanders Online Now:", ""}, {"Which: ", ""}}));
  online = dee->PlainOutput().substr(dee->PlainOutput().rfind("Commanders Online Now:"));
  EXPECT_EQ(online.find("BOX"), std::string::npos) << online;

  // The three who are left quit at the same moment.
  for (auto* n : {ann.get(), cid.get(), dee.get()}) n->Send("q\r");
  for (auto* n : {ann.get(), cid.get(), dee.get()})
    ASSERT_TRUE(n->ExpectOutput("Are you sure you want to quit? "));
  for (auto* n : {ann.get(), cid.get(), dee.get()}) n->Send("y\r");
  for (auto* n : {ann.get(), cid.get(), dee.get()}) EXPECT_EQ(n->Wait(), 0);

  dat = dir.Read("MOSSGATE.DAT");
  EXPECT_EQ(StoredI32(dat, SectorAt(kOwner, 15, 15)), 1);
  EXPECT_EQ(FleetFighters(dat, 3), 100) << "the refused attack cost Cid nothing";
  EXPECT_EQ(dat[kAlive + 1], 0);
  EXPECT_EQ(dat[kAlly + 2], 100) << "the alliance ended with Bob";
  EXPECT_EQ(StoredI32(dat, kCredits + 4 * 2), 1400);
  EXPECT_EQ(StoredString(dat, kUserName + 36 * 3), "DEE");
  EXPECT_EQ(dir.Read("MOSSGATE.MSG"), "") << "both messages read and taken out";
  EXPECT_EQ(dir.Read("MOSSGATE.NOD"), "") << "every node took its line out";
  std::string played = dir.Read("MOSSGATE.PLY");
  for (const char* name : {"ANN", "BOB", "CID", "DEE"}) {
    EXPECT_NE(played.find(" " + std::string(name) + "\r\n"), std::string::npos) << name << ":\n" << played;
  }
  EXPECT_FALSE(dir.Exists("MOSSGATE.ERR")) << dir.Read("MOSSGATE.ERR");
  CommandResult check = RunCommand(MOSSGATE_BINARY, {"check"}, dir.path());
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_NE(check.out.find("ok    MOSSGATE.NOD no node plays now\n"), std::string::npos) << check.out;
  EXPECT_NE(check.out.find("ok    MOSSGATE.CFG shared play: several nodes play at once"), std::string::npos)
      << check.out;
}

// Takes the game lock in a child process, as a node in the middle of a
// command does, until the child is killed.
pid_t HoldTheLockInAChild(const TempDir& dir) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    int fd = open(dir.PathOf("MOSSGATE.LCK").c_str(), O_RDONLY | O_CREAT, 0644);
    char ok = fd >= 0 && flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
    if (write(ready[1], &ok, 1) != 1) _exit(2);
    for (;;) pause();
  }
  close(ready[1]);
  char ok = 0;
  if (read(ready[0], &ok, 1) != 1 || ok != 'y') pid = -1;
  close(ready[0]);
  return pid;
}

TEST(SharedPlay, ANodeKilledWhileItHoldsTheLockStopsNobody) {
  TempDir dir;
  InstallSharedGame(dir, {{"ANN", "ACE", 3, 3, 100}, {"BOB", "BOX", 9, 9, 100}});
  auto ann = Node(dir, "Ann"), bob = Node(dir, "Bob");
  ASSERT_TRUE(LogIn(*ann));
  ASSERT_TRUE(LogIn(*bob));
  EXPECT_NE(dir.Read("MOSSGATE.NOD").find(" 2 BOB"), std::string::npos) << dir.Read("MOSSGATE.NOD");

  // Bob's node dies without a goodbye; a stuck holder of the lock too.
  bob->Signal(SIGKILL);
  EXPECT_EQ(bob->Wait(), 128 + SIGKILL);
  pid_t holder = HoldTheLockInAChild(dir);
  ASSERT_GT(holder, 0);
  ann->Send("8");
  EXPECT_FALSE(ann->ExpectOutput("Sector: 3,4", Millis(500))) << "the move waits for the lock";
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  ASSERT_TRUE(ann->ExpectOutput("Sector: 3,4")) << ann->Screen().Current().Text();

  // The dead node's entry goes; Bob may come back.
  ASSERT_TRUE(Steps(*ann, {{"Which: ", "u\r"}, {"Commanders Online Now:", ""}, {"Which: ", ""}}));
  std::string listed = ann->PlainOutput();
  EXPECT_EQ(listed.find("BOX", listed.find("Commanders Online Now:")), std::string::npos) << listed;
  auto again = Node(dir, "Bob");
  ASSERT_TRUE(LogIn(*again));
  EXPECT_EQ(QuitFromMainMenu(*again), 0);
  EXPECT_EQ(QuitFromMainMenu(*ann), 0);
  EXPECT_EQ(StoredI16(dir.Read("MOSSGATE.DAT"), kTurnsLeft), 99);
  EXPECT_EQ(dir.Read("MOSSGATE.NOD"), "") << "every node that ended took its line out";
}

// Bob hangs up and Cid stops typing: each node ends cleanly through the
// goodbye, and Ann plays on at once, alone on the list.
TEST(SharedPlay, ACallerWhoHangsUpOrIdlesOutLeavesTheOthersPlaying) {
  TempDir dir;
  InstallSharedGame(dir, {{"ANN", "ACE", 3, 3, 100}, {"BOB", "BOX", 9, 9, 100}, {"CID", "COG", 12, 12, 100}});
  ClockFile cid_clock(dir.PathOf("cid-clock"));
  auto ann = Node(dir, "Ann"), bob = Node(dir, "Bob"), cid = Node(dir, "Cid", "", &cid_clock);
  ASSERT_TRUE(LogIn(*ann));
  ASSERT_TRUE(LogIn(*bob));
  ASSERT_TRUE(LogIn(*cid));
  ASSERT_TRUE(Steps(*bob, {{"", "8"}, {"Sector: 9,10", ""}, {"Which: ", ""}}));
  ASSERT_TRUE(Steps(*cid, {{"", "8"}, {"Sector: 12,13", ""}, {"Which: ", ""}}));

  bob->Signal(SIGHUP);
  EXPECT_EQ(bob->Wait(), 0);
  cid_clock.Advance(kPastTheIdleLimit);
  ASSERT_TRUE(Steps(*cid, {{"*** KEYBOARD TIME EXPIRED ***", ""}, {"Slam! Crash! Bang!", ""}}));
  EXPECT_EQ(cid->Wait(), 0);

  ASSERT_TRUE(Steps(
      *ann,
      {{"", "8"}, {"Sector: 3,4", ""}, {"Which: ", "u\r"}, {"Commanders Online Now:", ""}, {"Which: ", ""}}));
  std::string online = ann->PlainOutput().substr(ann->PlainOutput().rfind("Commanders Online Now:"));
  EXPECT_NE(online.find("ACE  since "), std::string::npos) << online;
  EXPECT_EQ(online.find("BOX"), std::string::npos) << online;
  EXPECT_EQ(online.find("COG"), std::string::npos) << online;
  std::string nodes = dir.Read("MOSSGATE.NOD");
  EXPECT_NE(nodes.find(" 1 ANN"), std::string::npos) << nodes;
  EXPECT_EQ(nodes.find("BOB"), std::string::npos) << nodes;
  EXPECT_EQ(nodes.find("CID"), std::string::npos) << nodes;
  EXPECT_EQ(QuitFromMainMenu(*ann), 0);

  std::string dat = dir.Read("MOSSGATE.DAT");
  EXPECT_EQ(static_cast<int>(dat[kFleetY]), 4);
  EXPECT_EQ(static_cast<int>(dat[kFleetY + 1]), 10) << "Bob's move stays";
  EXPECT_EQ(static_cast<int>(dat[kFleetY + 2]), 13) << "Cid's move stays";
  std::string played = dir.Read("MOSSGATE.PLY");
  for (const char* name : {"ANN", "BOB", "CID"}) {
    EXPECT_NE(played.find(" " + std::string(name) + "\r\n"), std::string::npos) << name << ":\n" << played;
  }
  EXPECT_EQ(dir.Read("MOSSGATE.NOD"), "");
  EXPECT_FALSE(dir.Exists("MOSSGATE.ERR")) << dir.Read("MOSSGATE.ERR");
}

// The game file emptied while two nodes play (a backup copy gone wrong):
// neither node nor a new caller takes it for a missing one; each is told
// and ends, and the file stays as it is for the sysop to restore.
TEST(SharedPlay, AnEmptiedGameFileEndsEverySessionAndStaysAsItIs) {
  TempDir dir;
  InstallSharedGame(dir, {{"ANN", "ACE", 3, 3, 100}, {"BOB", "BOX", 9, 9, 100}});
  auto ann = Node(dir, "Ann"), bob = Node(dir, "Bob");
  ASSERT_TRUE(LogIn(*ann));
  ASSERT_TRUE(LogIn(*bob));
  dir.Write("MOSSGATE.DAT", "");
  const char kDamaged[] = "*** The game file is damaged: the game cannot go on. Please tell the SysOp. ***";
  ASSERT_TRUE(Steps(*ann, {{"", "8"}, {kDamaged, ""}}));
  EXPECT_EQ(ann->Wait(), EIO);
  auto cid = Node(dir, "Cid");
  ASSERT_TRUE(Steps(*cid, {{"Do you want the SysOp to View your game? (Y/N) ", "y\r"}, {kDamaged, ""}}));
  EXPECT_EQ(cid->Wait(), EIO);
  ASSERT_TRUE(Steps(*bob, {{"", "8"}, {kDamaged, ""}}));
  EXPECT_EQ(bob->Wait(), EIO);
  EXPECT_EQ(dir.Read("MOSSGATE.DAT"), "");
  EXPECT_EQ(cid->PlainOutput().find("new player"), std::string::npos) << cid->PlainOutput();
  std::string logged;
  for (int node = 0; node < 3; ++node) logged += "ERROR:30   Invoving: MOSSGATE.DAT\r\n";
  EXPECT_EQ(dir.Read("MOSSGATE.ERR"), logged);
}

// Two nodes 26 hours apart (TZ=AAA-14 and TZ=BBB+12), so their local
// dates always differ, moving in turn: the day runs once, on the later
// date; the node behind runs nothing and logs it once.
TEST(SharedPlay, NodesInFarApartTimeZonesRunTheDayOnce) {
  TempDir dir;
  std::time_t behind_now = std::time(nullptr) - 12 * 3600;
  std::tm behind{};
  gmtime_r(&behind_now, &behind);
  InstallSharedGame(dir, {{"ANN", "ACE", 3, 3, 100}, {"BOB", "BOX", 9, 9, 100}}, behind.tm_mday);
  auto ann = Node(dir, "Ann", "", nullptr, "AAA-14");
  ASSERT_TRUE(LogIn(*ann));
  auto bob = Node(dir, "Bob", "", nullptr, "BBB+12");
  ASSERT_TRUE(LogIn(*bob));
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(Steps(*ann, {{"", round % 2 == 0 ? "8" : "2"}, {"Which: ", ""}}));
    ASSERT_TRUE(Steps(*bob, {{"", round % 2 == 0 ? "8" : "2"}, {"Which: ", ""}}));
  }
  EXPECT_EQ(QuitFromMainMenu(*ann), 0);
  EXPECT_EQ(QuitFromMainMenu(*bob), 0);
  std::string ran = "Running Daily Maintenance Program";
  std::string a = ann->PlainOutput(), b = bob->PlainOutput();
  EXPECT_NE(a.find(ran), std::string::npos) << a;
  EXPECT_EQ(a.find(ran, a.find(ran) + 1), std::string::npos) << a;
  EXPECT_EQ(b.find(ran), std::string::npos) << b;
  std::string dat = dir.Read("MOSSGATE.DAT");
  EXPECT_EQ(StoredI16(dat, kTurnsLeft), 197) << "a day's turns, three moves";
  EXPECT_EQ(StoredI16(dat, kTurnsLeft + 2), 197);
  std::string log = dir.Read("MOSSGATE.ERR");
  size_t first = log.find("ERROR:32");
  EXPECT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find("ERROR:32", first + 1), std::string::npos) << "said once:\n" << log;
}

// A process stopped while it holds MOSSGATE.LCK (as a node stopped by
// SIGSTOP would): every node that needs the game hears why within about a
// second, at a command as at the start, a caller who hangs up meanwhile
// ends at once, and past the bound each session ends in the game's words
// with status 0 and a log line that names the lock.
TEST(SharedPlay, ALockHeldByAStoppedProcessIsToldThenEndsInTheGamesWords) {
  TempDir dir;
  InstallSharedGame(dir, {{"ANN", "ACE", 3, 3, 100}, {"BOB", "BOX", 9, 9, 100}});
  auto ann = Node(dir, "Ann"), bob = Node(dir, "Bob");
  ASSERT_TRUE(LogIn(*ann));
  ASSERT_TRUE(LogIn(*bob));
  pid_t holder = HoldTheLockInAChild(dir);
  ASSERT_GT(holder, 0);
  kill(holder, SIGSTOP);
  const char kWait[] = "Another node is updating the game, Please wait...";
  ann->Send("8");
  EXPECT_TRUE(ann->ExpectOutput(kWait, Scaled(Millis(2500)))) << ann->Screen().Current().Text();
  auto cid = Node(dir, "Cid");
  ASSERT_TRUE(cid->ExpectOutput("Do you want the SysOp to View your game? (Y/N) "));
  cid->Send("y\r");
  EXPECT_TRUE(cid->ExpectOutput(kWait, Scaled(Millis(2500)))) << cid->Screen().Current().Text();
  bob->Send("8");
  EXPECT_TRUE(bob->ExpectOutput(kWait, Scaled(Millis(2500)))) << bob->Screen().Current().Text();
  bob->Signal(SIGHUP);
  EXPECT_EQ(bob->Wait(Scaled(Millis(2500))), 0) << "the hang-up is noticed while the node waits";

  for (PtySession* node : {ann.get(), cid.get()}) {
    EXPECT_TRUE(node->ExpectOutput("MossGate is being played on another node right now.", Millis(35000)))
        << node->Screen().Current().Text();
    EXPECT_TRUE(node->ExpectOutput("Please try again in a few minutes."));
    EXPECT_EQ(node->Wait(), 0);
  }
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  std::string log = dir.Read("MOSSGATE.ERR");
  EXPECT_EQ(log.find("ERROR:40"), std::string::npos) << log;
  size_t first =
      log.find("ERROR:42   Invoving: MOSSGATE.LCK held by another node for 30 s; the session ended");
  EXPECT_NE(first, std::string::npos) << log;
  EXPECT_NE(log.find("ERROR:42", first + 1), std::string::npos) << "both sessions said so:\n" << log;
  EXPECT_EQ(static_cast<int>(dir.Read("MOSSGATE.DAT")[kFleetY]), 3) << "nothing of the move was stored";
}

TEST(SharedPlay, ASecondSessionOfTheSamePlayerIsTurnedAway) {
  TempDir dir;
  InstallSharedGame(dir, {{"ANN", "ACE", 3, 3, 100}});
  auto first = Node(dir, "Ann"), second = Node(dir, "Ann");
  ASSERT_TRUE(LogIn(*first));
  ASSERT_TRUE(Steps(*second, {{"Do you want the SysOp to View your game? (Y/N) ", "y\r"},
                              {"Your session on another node is still ending, Please wait...", ""}}));
  // The first plays on: after the wait the second is turned away.
  ASSERT_TRUE(second->ExpectOutput("You are already playing MossGate on another node.", Millis(15000)));
  ASSERT_TRUE(Steps(*second, {{"Closing Door", ""}}));
  EXPECT_EQ(second->Wait(), 0);
  // The first session plays on, unharmed.
  ASSERT_TRUE(Steps(*first, {{"", "8"}, {"Sector: 3,4", ""}}));
  EXPECT_EQ(QuitFromMainMenu(*first), 0);
  EXPECT_EQ(StoredI16(dir.Read("MOSSGATE.DAT"), kTurnsLeft), 99);
}

// The sysop removes a commander while his node waits at the store, and a
// newcomer enrols into the slot he left: the old session buys nothing with
// the newcomer's credits, and ends in words.
TEST(SharedPlay, ARemovedCommandersSessionStoresNothingInTheSlotANewcomerTook) {
  TempDir dir;
  InstallSharedGame(dir, {{"ANN", "ACE", 3, 3, 100}, {"BOB", "BOX", 9, 9, 100}});
  auto ann = Node(dir, "Ann");
  ASSERT_TRUE(LogIn(*ann));
  ASSERT_TRUE(
      Steps(*ann, {{"", "b\r"}, {"Which do you wish to purchase: ", "1\r"}, {"Enter number to buy: ", ""}}));
  CommandResult removed = RunCommand(MOSSGATE_BINARY, {"remove", "--yes", "ANN"}, dir.path());
  ASSERT_EQ(removed.status, 0) << removed.err;
  auto cid = Node(dir, "Cid");
  std::string why;
  ASSERT_TRUE(Enrol(*cid, "", "CEE", why)) << why;
  std::string enrolled = dir.Read("MOSSGATE.DAT");
  ASSERT_EQ(StoredString(enrolled, kUserName), "CID") << "the newcomer took the first slot";

  ann->Send("5\r");
  ASSERT_TRUE(Steps(*ann, {{"Your commander is no longer in this game.", ""}}));
  EXPECT_EQ(ann->Wait(), 0);
  EXPECT_EQ(ann->Output().find("You just bought"), std::string::npos);
  std::string dat = dir.Read("MOSSGATE.DAT");
  EXPECT_EQ(StoredString(dat, kUserName), "CID");
  EXPECT_EQ(FleetFighters(dat, 1), 100);
  EXPECT_EQ(StoredI32(dat, kCredits), 1000);
  EXPECT_EQ(QuitFromMainMenu(*cid), 0);
  EXPECT_FALSE(dir.Exists("MOSSGATE.ERR")) << dir.Read("MOSSGATE.ERR");
}

}  // namespace
}  // namespace mossgate::e2e
