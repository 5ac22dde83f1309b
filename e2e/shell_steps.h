// Steps the end-to-end tests share beyond one game folder: a new
// commander's way to the main menu, a command run as a sysop's script
// runs it, and the small checks and knobs several tests have.
#pragma once

#include <gtest/gtest.h>
#include <termios.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "pty_session.h"
#include "temp_dir.h"

namespace mossgate::e2e {

// The first question of a door session.
inline const char kViewQuestion[] = "Do you want the SysOp to View your game? (Y/N) ";

// A new commander's way to the main menu. A local game (name given) starts
// at the name prompt and holds the intro screen for a key; a door session
// (name empty: the drop file names the caller) starts at the sysop's
// question. False, with the screen in why, when a step does not come.
inline bool Enrol(PtySession& s, const std::string& name, const std::string& alias, std::string& why) {
  why.clear();
  std::vector<std::pair<const char*, std::string>> steps;
  if (name.empty()) {
    steps = {{kViewQuestion, "y\r"}};
  } else {
    steps = {{"Enter your Name: ", name + "\r"}, {"Press any key to continue...", " "}};
  }
  steps.push_back({"Do you want to play MossGate? ", "y\r"});
  steps.push_back({"Enter the Alias that you would like to use: ", alias + "\r"});
  steps.push_back({"Which: ", ""});
  for (const auto& [prompt, keys] : steps) {
    if (!s.Expect(prompt)) {
      why = std::string("no \"") + prompt + "\":\n" + s.Screen().Current().Text();
      return false;
    }
    s.Send(keys);
  }
  return true;
}

// From the main menu out of the game; the exit status (as PtySession::Wait),
// or -1 when the quit question does not come.
inline int QuitFromMainMenu(PtySession& s) {
  s.Send("Q\r");
  if (!s.Expect("Are you sure you want to quit? ")) return -1;
  s.Send("Y\r");
  return s.Wait();
}

struct CommandResult {
  int status = -1;
  std::string out, err;
};

// Runs binary with args in dir without a terminal, as a sysop's script or
// a cron job does, keeping standard output and standard error apart.
inline CommandResult RunCommand(const std::string& binary, const std::vector<std::string>& args,
                                const std::string& dir, Millis timeout = Millis(10000),
                                std::vector<std::pair<std::string, std::string>> env = {}) {
  TempDir errors;
  ProgramOptions o;
  o.binary = "/bin/sh";
  o.args = {"-c", "exec \"$0\" \"$@\" 2>\"$MOSSGATE_E2E_STDERR\"", binary};
  o.args.insert(o.args.end(), args.begin(), args.end());
  o.working_dir = dir;
  o.env = std::move(env);
  o.env.push_back({"MOSSGATE_E2E_STDERR", errors.PathOf("stderr")});
  ProgramResult r = RunWithoutTerminal(o, {}, timeout);
  return {r.status, r.output, errors.Read("stderr")};
}

// The terminal is back in the mode a shell expects.
inline void ExpectCookedTerminal(int master) {
  termios t{};
  ASSERT_EQ(tcgetattr(master, &t), 0);
  EXPECT_TRUE(t.c_lflag & ECHO);
  EXPECT_TRUE(t.c_lflag & ICANON);
  EXPECT_TRUE(t.c_lflag & ISIG);
}

// How many times what is in text, none overlapping.
inline size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// A long test's knob from the environment (more kills, a longer soak).
inline int FromEnv(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? std::atoi(v) : fallback;
}

}  // namespace mossgate::e2e
