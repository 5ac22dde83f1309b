#include "os/sysop_shell.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

namespace mossgate {
namespace {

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
    env.push_back(nullptr);
    EXPECT_EQ(ShellInterpreter(env.data()), c.expected) << (c.env.empty() ? "(empty)" : c.env[0]);
  }
}

TEST(Shell, RunsTheProgramWithoutArgumentsAndWaitsForIt) {
  char dir[] = "/tmp/mossgate-shell-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string script = std::string(dir) + "/cmd";
  std::string marker = std::string(dir) + "/ran";
  {
    std::ofstream out(script);
    out << "#!/bin/sh\nsleep 0.2\necho \"$#\" > " << marker << "\n";
  }
  chmod(script.c_str(), 0755);
  int looks = 0;
  RunInterpreter(script, [&] {
    ++looks;
    usleep(10000);
  });
  std::ifstream in(marker);
  std::string args;
  std::getline(in, args);
  EXPECT_EQ(args, "0") << "no arguments";
  EXPECT_GT(looks, 5) << "the line kept moving while it ran";

  RunInterpreter(std::string(dir) + "/missing", nullptr);  // returns, nothing to report
  unlink(marker.c_str());
  unlink(script.c_str());
  rmdir(dir);
}

TEST(Shell, TheDoorsHookRunsTheInterpreterTheEnvironmentNames) {
  char dir[] = "/tmp/mossgate-shell-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string script = std::string(dir) + "/cmd";
  std::string marker = std::string(dir) + "/ran";
  {
    std::ofstream out(script);
    out << "#!/bin/sh\ntouch " << marker << "\n";
  }
  chmod(script.c_str(), 0755);
  const char* before = getenv("COMSPEC");
  std::string saved = before != nullptr ? before : "";
  setenv("COMSPEC", script.c_str(), 1);
  RunSysopShell([] { usleep(10000); });
  if (before != nullptr) {
    setenv("COMSPEC", saved.c_str(), 1);
  } else {
    unsetenv("COMSPEC");
  }
  EXPECT_EQ(access(marker.c_str(), F_OK), 0) << "COMSPEC's program ran";
  unlink(marker.c_str());
  unlink(script.c_str());
  rmdir(dir);
}

}  // namespace
}  // namespace mossgate
