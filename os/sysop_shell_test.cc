/*
 * Checks the choice of interpreter against a table of environments, then runs real shell scripts
 * to check the launching and waiting. Each script leaves a file beside itself, and the test looks
 * for that file once the call has returned. ScriptDir sets up and clears away the folder that
 * holds both.
 */
#include "os/sysop_shell.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

namespace mossgate {
namespace {

// In the fifth row nothing matches: SHELL is compared with its case, and the other two names are
// one letter too long or too short, so the fallback is expected.
TEST(Shell, ComSpecInAnyCaseThenShellThenBinSh) {
  struct Case {
    std::vector<const char*> env;
    const char* expected;
  };
  const Case cases[] = {
      {{"ComSpec=/opt/cmd"}, "/opt/cmd"},
      {{"PATH=/bin", "COMSPEC=/opt/cmd"}, "/opt/cmd"},
      {{"SHELL=/bin/bash", "comspec=/opt/cmd"}, "/opt/cmd"},
      {{"SHELL=/bin/bash"}, "/bin/bash"},
      {{"shell=/bin/bash", "COMSPECS=/opt/x", "COMSPE=/opt/y"}, "/bin/sh"},
      {{"ComSpec=", "SHELL=/bin/zsh"}, "/bin/zsh"},
      {{}, "/bin/sh"},
  };
  for (const Case& c : cases) {
    std::vector<const char*> env = c.env;
    // The terminating null is what stops ShellInterpreter's loop; the table rows leave it out.
    env.push_back(nullptr);
    EXPECT_EQ(ShellInterpreter(env.data()), c.expected) << (c.env.empty() ? "(empty)" : c.env[0]);
  }
}

// A temporary folder with an executable shell script cmd, whose run leaves
// the file ran.
class ScriptDir {
 public:
  explicit ScriptDir(const std::string& body) {
    // mkdtemp writes the final name over the Xs, so this has to be a writable array. If it fails,
    // dir_ keeps its nonexistent path.
    char dir[] = "/tmp/mossgate-shell-XXXXXX";
    if (mkdtemp(dir) != nullptr) dir_ = dir;
    std::ofstream(script()) << "#!/bin/sh\n" << body << "\n";
    chmod(script().c_str(), 0755);
  }
  ~ScriptDir() {
    // rmdir removes only an empty folder, so the files go first; a marker that was never made does
    // no harm.
    unlink(marker().c_str());
    unlink(script().c_str());
    rmdir(dir_.c_str());
  }
  std::string script() const { return dir_ + "/cmd"; }
  std::string marker() const { return dir_ + "/ran"; }
  std::string dir() const { return dir_; }

 private:
  std::string dir_ = "/nonexistent";
};

TEST(Shell, RunsTheProgramWithoutArgumentsAndWaitsForIt) {
  // The script writes its argument count into the marker, finding the folder through $0, the path
  // it was started by.
  ScriptDir d("sleep 0.2\necho \"$#\" > \"$(dirname \"$0\")/ran\"");
  int looks = 0;
  RunInterpreter(d.script(), [&] {
    // A run of 0.2 seconds with 10 ms sleeps allows about 20 calls, so more than 5 leaves room for
    // a slow machine.
    ++looks;
    usleep(10000);
  });
  std::ifstream in(d.marker());
  std::string args;
  std::getline(in, args);
  EXPECT_EQ(args, "0") << "no arguments";
  EXPECT_GT(looks, 5) << "the line kept moving while it ran";

  RunInterpreter(d.dir() + "/missing", nullptr);  // returns, nothing to report
}

// CPU time of this process so far.
std::chrono::microseconds CpuTime() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return std::chrono::seconds(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         std::chrono::microseconds(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

TEST(Shell, WithNothingToDoMeanwhileItWaitsWithoutSpinning) {
  ScriptDir d("sleep 0.5\ntouch \"$(dirname \"$0\")/ran\"");
  auto before = CpuTime();
  RunInterpreter(d.script(), nullptr);
  EXPECT_EQ(access(d.marker().c_str(), F_OK), 0) << "it returned when the program had ended";
  // Looking at the program again and again would take most of the half
  // second; a wait takes next to nothing.
  EXPECT_LT(CpuTime() - before, std::chrono::milliseconds(100));
}

TEST(Shell, TheDoorsHookRunsTheInterpreterTheEnvironmentNames) {
  ScriptDir d("touch \"$(dirname \"$0\")/ran\"");
  const char* before = getenv("COMSPEC");
  // Copied because setenv may invalidate the text getenv pointed to; afterwards before is only
  // compared with null.
  std::string saved = before != nullptr ? before : "";
  setenv("COMSPEC", d.script().c_str(), 1);
  RunSysopShell([] { usleep(10000); });
  if (before != nullptr) {
    setenv("COMSPEC", saved.c_str(), 1);
  } else {
    unsetenv("COMSPEC");
  }
  EXPECT_EQ(access(d.marker().c_str(), F_OK), 0) << "COMSPEC's program ran";
}

}  // namespace
}  // namespace mossgate
