// Crash consistency of the real program: a scripted game is played again
// and again and the door killed with SIGKILL at a random moment, in the
// daily maintenance, in a save or anywhere else. After every kill the game
// folder passes mossgate check (which completes a save cut short), and the
// game, the cloak days and the mail are never a mix: with one node at a
// time exactly what they were before the step that was running or exactly
// what it left; in shared play what some whole commit left.
//
// MOSSGATE_CRASH_KILLS sets the number of kills of each test (the tests
// run a few; see the README for a long run), MOSSGATE_CRASH_SEED the
// random moments.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "game_dir.h"
#include "pty_session.h"
#include "shell_steps.h"
#include "temp_dir.h"
#include "testing/fakes.h"

namespace mossgate::e2e {
namespace {

using testing::Visible;
using Micros = std::chrono::microseconds;

// The clock stands still, so every run of the same keys draws the same
// numbers and passes through the same stored states.
ProgramOptions FrozenAt(const std::string& when, std::vector<std::string> args, const TempDir& dir) {
  ProgramOptions o;
  o.binary = MOSSGATE_BINARY;
  o.args = std::move(args);
  o.working_dir = dir.path();
  PreloadFaketime(o, when);
  o.env.push_back({"MOSSGATE_COM1", ""});
  return o;
}

// The prompts of the script and what the caller answers.
struct Answer {
  std::string prompt;
  std::string keys;  // empty: the next command of the script
};
const std::vector<Answer> kAnswers = {
    {"Do you want the SysOp to View your game? (Y/N) ", "y\r"},
    {"Press any key to continue...", " "},
    {"Do you want to play MossGate? ", "y\r"},
    {"Enter the Alias that you would like to use: ", ""},
    {"A]ttack,  R]etreat :", "A\r"},
    {"[CR = ALL] ", "\r"},
    {"Do you want to Occupy this sector? ", "Y\r"},
    {"Enter # of player to send message to: ", ""},
    {"[A]bort, [S]ave: ", "S\r"},
    {"Are you sure you want to quit? ", "Y\r"},
    {"Which: ", ""},
};

std::vector<std::string> Prompts() {
  std::vector<std::string> p;
  for (const Answer& a : kAnswers) p.push_back(a.prompt);
  return p;
}

// The files whose states are compared.
struct Stored {
  std::string dat, clk, msg;
  bool operator==(const Stored&) const = default;
};
Stored Read(const TempDir& dir) {
  return {dir.Read("MOSSGATE.DAT"), dir.Read("MOSSGATE.CLK"), dir.Read("MOSSGATE.MSG")};
}

void CopyFolder(const TempDir& from, const TempDir& to) {
  std::string cmd = "cp -a '" + from.path() + "/.' '" + to.path() + "/'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
}

// One call, played by the script. With kill_step set, the door is killed
// that long after the answer to that prompt (step -1: after the start).
struct Play {
  std::vector<Stored> before;         // the files at each prompt
  std::vector<Micros> took;           // from each answer to the next prompt
  std::vector<std::string> commands;  // answers the script gave to ""
  int exit_status = -1;
};

const char kDate[] = "2026-03-15 10:00:00";

// With snapshots set, the door keeps there the files as each of its
// commits leaves them (e2e/snapshot/commit_snapshot.cc).
Play PlayScript(const TempDir& dir, const std::vector<std::string>& commands, int kill_step = -2,
                Micros kill_after = Micros(0), const TempDir* snapshots = nullptr) {
  Play play;
  ProgramOptions o = FrozenAt(kDate, {}, dir);
  if (snapshots != nullptr) {
    for (auto& [name, value] : o.env) {
      if (name == "LD_PRELOAD") value += std::string(":") + MOSSGATE_COMMIT_SNAPSHOT;
    }
    o.env.push_back({"MOSSGATE_SNAPSHOT_DIR", snapshots->path()});
  }
  PtySession s(o);
  size_t next = 0;
  if (kill_step == -1) {
    std::this_thread::sleep_for(kill_after);
    s.Signal(SIGKILL);
    play.exit_status = s.Wait();
    return play;
  }
  auto answered = std::chrono::steady_clock::now();
  for (int step = 0;; ++step) {
    int which = s.ExpectAnyOutput(Prompts(), Millis(10000));
    if (which < 0) {
      // The end of the game: from the last answer to the end of output.
      play.took.push_back(std::chrono::duration_cast<Micros>(std::chrono::steady_clock::now() - answered));
      break;
    }
    play.took.push_back(std::chrono::duration_cast<Micros>(std::chrono::steady_clock::now() - answered));
    play.before.push_back(Read(dir));
    std::string keys = kAnswers[static_cast<size_t>(which)].keys;
    if (keys.empty()) keys = next < commands.size() ? commands[next++] : "Q\r";
    s.Send(keys);
    answered = std::chrono::steady_clock::now();
    if (step == kill_step) {
      std::this_thread::sleep_for(kill_after);
      s.Signal(SIGKILL);
      break;
    }
  }
  play.exit_status = s.Wait(Millis(10000));
  return play;
}

// Two commanders from yesterday, one with mail waiting: today's first call
// runs the maintenance, shows the mail, fights, occupies, writes and quits.
void SetUpStart(const TempDir& start, const std::string& play) {
  InstallGame(start, {.bbs = "Crash BBS", .play = play});
  for (const auto& [name, keys] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"BOB RAY", {"BOBBY\r"}}, {"ANN LEE", {"ANNIE\r", "E\r", "1\rwatch the east\r\r"}}}) {
    WriteStdioDoorSys(start, name);
    PtySession s(FrozenAt("2026-03-14 10:00:00", {}, start));
    size_t next = 0;
    for (int which; (which = s.ExpectAnyOutput(Prompts(), Millis(10000))) >= 0;) {
      std::string k = kAnswers[static_cast<size_t>(which)].keys;
      if (k.empty()) k = next < keys.size() ? keys[next++] : "Q\r";
      s.Send(k);
    }
    ASSERT_EQ(s.Wait(), 0) << Visible(s.Output());
  }
  WriteStdioDoorSys(start, "BOB RAY");
}

const std::vector<std::string> kScript = {"8", "8", "6",   "6",   "2", "O\r", "E\r", "2\rback off\r\r",
                                          "4", "2", "S\r", "R\r", "8"};
// The same with a cloaking device bought first: a command that changes
// the game and the cloak days together.
const std::vector<std::string> kScriptWithCloak = [] {
  std::vector<std::string> script = kScript;
  script.insert(script.begin(), "B\r2\rY\r");
  return script;
}();

// A kill at a random moment of a random step, half the time in a step
// that stores: the step, and how long after its answer.
std::pair<int, Micros> KillMoment(const Play& golden, const std::vector<int>& storing, int kill,
                                  std::mt19937& random) {
  int steps = static_cast<int>(golden.before.size()) - 1;
  int step = kill % 2 == 0 ? storing[random() % storing.size()]
                           : static_cast<int>(random() % static_cast<uint32_t>(steps + 1)) - 1;
  Micros span = std::max(golden.took[static_cast<size_t>(step + 1)], Micros(200));
  return {step, Micros(random() % static_cast<uint32_t>(span.count() + 1))};
}

// The steps of a game that store something.
std::vector<int> StoringSteps(const Play& golden) {
  std::vector<int> storing;
  for (size_t i = 0; i + 1 < golden.before.size(); ++i) {
    if (!(golden.before[i] == golden.before[i + 1])) storing.push_back(static_cast<int>(i));
  }
  return storing;
}

// After a kill, mossgate check must pass (completing a save cut short);
// true when there was one to complete.
bool CheckAfterKill(const TempDir& dir) {
  bool journal = dir.Exists("MOSSGATE.JNL");
  ProgramResult check = RunWithoutTerminal(FrozenAt(kDate, {"check"}, dir), {}, Millis(10000));
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_FALSE(dir.Exists("MOSSGATE.JNL"));
  return journal;
}

// One call from the start, killed at that moment; the files after the
// check, and whether the kill ended the door and left a save cut short.
struct Killed {
  Stored now;
  bool by_the_kill = false, cut_short = false;
};
Killed KillInStep(const TempDir& start, const std::vector<std::string>& script, int step, Micros after) {
  TempDir dir;
  CopyFolder(start, dir);
  Killed k;
  k.by_the_kill = PlayScript(dir, script, step, after).exit_status == 128 + SIGKILL;
  k.cut_short = CheckAfterKill(dir);
  k.now = Read(dir);
  return k;
}

TEST(CrashConsistency, EveryKillLeavesTheStateBeforeOrAfterTheStepThatRan) {
  TempDir start;
  // One node at a time: every step here stores at most once; in shared
  // play a fight stores each of its attacks (see the test below).
  SetUpStart(start, kOneNodeAtATime);
  const std::vector<std::string>& script = kScript;

  Play golden;
  {
    TempDir dir;
    CopyFolder(start, dir);
    golden = PlayScript(dir, script);
    ASSERT_EQ(golden.exit_status, 0);
    golden.before.push_back(Read(dir));  // after the quit
  }
  const int steps = static_cast<int>(golden.before.size()) - 1;
  ASSERT_GE(steps, 10) << "the script should reach its quit";
  // The answer to the sysop question starts the maintenance.
  ASSERT_FALSE(golden.before[1] == Read(start));
  // The steps that store something: the start, the fights, the occupation,
  // the message, the quit.
  std::vector<int> storing = StoringSteps(golden);
  ASSERT_GE(storing.size(), 3u) << "the script should store the game several times";
  const int kills = FromEnv("MOSSGATE_CRASH_KILLS", 60);
  std::mt19937 random(static_cast<uint32_t>(FromEnv("MOSSGATE_CRASH_SEED", 1)));
  int survived = 0, checked = 0, completed = 0, in_change = 0, as_before = 0;
  for (int kill = 0; kill < kills; ++kill) {
    // Half the kills in a step that stores, the others in any step at all
    // (the start, before the first prompt, among them).
    auto [step, after] = KillMoment(golden, storing, kill, random);
    SCOPED_TRACE("kill " + std::to_string(kill) + " at step " + std::to_string(step) + " after " +
                 std::to_string(after.count()) + " us");
    Killed k = KillInStep(start, script, step, after);
    survived += k.by_the_kill ? 1 : 0;
    completed += k.cut_short ? 1 : 0;
    const Stored& now = k.now;
    const Stored& before = step < 0 ? Read(start) : golden.before[static_cast<size_t>(step)];
    const Stored& after_step = golden.before[static_cast<size_t>(step + 1)];
    bool is_before = now == before, is_after = now == after_step;
    EXPECT_TRUE(is_before || is_after)
        << "a mix of states: the game "
        << (now.dat == before.dat       ? "as before"
            : now.dat == after_step.dat ? "as after"
                                        : "neither")
        << ", the cloak days "
        << (now.clk == before.clk       ? "as before"
            : now.clk == after_step.clk ? "as after"
                                        : "neither")
        << ", the mail "
        << (now.msg == before.msg       ? "as before"
            : now.msg == after_step.msg ? "as after"
                                        : "neither: " + Visible(now.msg) + " / " + Visible(before.msg));
    if (!(before == after_step)) {
      ++in_change;
      as_before += is_before ? 1 : 0;
    }
    ++checked;
  }
  std::cout << "crash consistency: " << kills << " kills, " << survived << " ended by the SIGKILL, "
            << checked << " states checked; " << in_change << " kills in steps that store (" << as_before
            << " left the state before, " << in_change - as_before << " the state after, " << completed
            << " of them a save cut short that the next start completed); " << steps << " steps a game\n";
}

// Shared play stores every command under the lock as it is made, several
// in one step (each attack of a fight, its outcome): after any kill the
// stored game, the cloak days and the mail are those some whole commit
// left, as the door itself saw them while it held the lock.
TEST(CrashConsistency, InSharedPlayEveryKillLeavesTheStateOfAWholeCommit) {
  TempDir start;
  SetUpStart(start, "");
  Play golden;
  std::vector<Stored> commits = {Read(start)};
  {
    TempDir dir, snapshots;
    CopyFolder(start, dir);
    golden = PlayScript(dir, kScriptWithCloak, -2, Micros(0), &snapshots);
    ASSERT_EQ(golden.exit_status, 0);
    golden.before.push_back(Read(dir));
    for (int n = 1; snapshots.Exists(std::to_string(n) + ".DAT"); ++n) {
      std::string base = std::to_string(n);
      commits.push_back(
          {snapshots.Read(base + ".DAT"), snapshots.Read(base + ".CLK"), snapshots.Read(base + ".MSG")});
    }
  }
  std::vector<int> storing = StoringSteps(golden);
  ASSERT_GE(storing.size(), 3u) << "the script should store the game several times";
  std::vector<Stored> distinct;
  for (const Stored& c : commits) {
    if (std::find(distinct.begin(), distinct.end(), c) == distinct.end()) distinct.push_back(c);
  }
  ASSERT_GT(distinct.size(), storing.size()) << "some steps store more than once";
  ASSERT_TRUE(distinct.back() == golden.before.back()) << "the last commit is the end of the game";

  const int kills = FromEnv("MOSSGATE_CRASH_KILLS", 60);
  std::mt19937 random(static_cast<uint32_t>(FromEnv("MOSSGATE_CRASH_SEED", 1)));
  int survived = 0, completed = 0, between = 0, unknown = 0;
  for (int kill = 0; kill < kills; ++kill) {
    auto [step, after] = KillMoment(golden, storing, kill, random);
    SCOPED_TRACE("kill " + std::to_string(kill) + " at step " + std::to_string(step) + " after " +
                 std::to_string(after.count()) + " us");
    Killed k = KillInStep(start, kScriptWithCloak, step, after);
    survived += k.by_the_kill ? 1 : 0;
    completed += k.cut_short ? 1 : 0;
    const Stored& now = k.now;
    auto found = std::find(distinct.begin(), distinct.end(), now);
    EXPECT_NE(found, distinct.end()) << "a state no commit left: the game "
                                     << (std::any_of(distinct.begin(), distinct.end(),
                                                     [&](const Stored& c) { return c.dat == now.dat; })
                                             ? "of some commit"
                                             : "of none")
                                     << ", the mail " << Visible(now.msg);
    const Stored& before = step < 0 ? distinct.front() : golden.before[static_cast<size_t>(step)];
    const Stored& after_step = golden.before[static_cast<size_t>(step + 1)];
    if (found == distinct.end()) {
      ++unknown;
    } else if (!(now == before) && !(now == after_step)) {
      ++between;
    }
  }
  std::cout << "crash consistency, shared play: " << kills << " kills, " << survived
            << " ended by the SIGKILL; " << distinct.size() << " states left by whole commits in "
            << golden.before.size() - 1 << " steps; " << between << " kills left a commit inside a step, "
            << completed << " a save cut short that the next start completed; " << unknown
            << " states of no commit\n";
}

}  // namespace
}  // namespace mossgate::e2e
