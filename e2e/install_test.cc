// The door as a sysop gets it: built alone from the source tree (no
// GoogleTest, a Release build, without a warning), installed into a prefix, a game folder set up from the
// installed skeleton, and one local game played there.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "pty_session.h"
#include "shell_steps.h"
#include "temp_dir.h"

namespace mossgate::e2e {
namespace {

// Runs a shell command line; its exit status, with the output in log.
int Shell(const std::string& command, const std::string& log) {
  int status = std::system((command + " >" + log + " 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Install, BuildsInstallsSetsUpAFolderAndPlays) {
  TempDir work;
  const std::string build = work.PathOf("build"), prefix = work.PathOf("prefix"), log = work.PathOf("log");
  const std::string cmake = MOSSGATE_CMAKE;
  ASSERT_EQ(Shell(cmake + " -S " MOSSGATE_SOURCE_DIR " -B " + build + " -DMOSSGATE_BUILD_TESTS=OFF" +
                      " -DCMAKE_CXX_COMPILER=" MOSSGATE_CXX " -DCMAKE_BUILD_TYPE=Release",
                  log),
            0)
      << work.Read("log");
  ASSERT_EQ(Shell(cmake + " --build " + build + " --parallel 4", log), 0) << work.Read("log");
  EXPECT_EQ(work.Read("log").find("warning:"), std::string::npos) << work.Read("log");
  EXPECT_EQ(work.Read("log").find("gtest"), std::string::npos) << "no test was built";
  ASSERT_EQ(Shell(cmake + " --install " + build + " --prefix " + prefix, log), 0) << work.Read("log");

  const std::string binary = prefix + "/bin/mossgate";
  // The manual names the files where this install put them.
  const std::string man = work.Read("prefix/share/man/man6/mossgate.6");
  EXPECT_NE(man.find(".TH MOSSGATE 6"), std::string::npos);
  size_t files = man.find(".SH FILES");
  ASSERT_NE(files, std::string::npos);
  const std::string listed = man.substr(files, man.find(".SH", files + 1) - files);
  EXPECT_NE(listed.find(prefix + "/share/mossgate"), std::string::npos) << listed;
  EXPECT_EQ(man.find("/usr/local"), std::string::npos) << "a prefix of another install";
  for (const char* name : {"MOSSGATE.CFG", "MOSSGATE.DAT", "MOSSGATE.NOD", "MOSSGATE.JNL", "MOSSGATE.PLY"}) {
    EXPECT_NE(listed.find(name), std::string::npos) << name;
  }
  EXPECT_EQ(work.Read("prefix/share/mossgate/MOSSGATE.DOC"), work.Read("build/share/mossgate/MOSSGATE.DOC"));
  EXPECT_NE(work.Read("prefix/share/doc/MossGate/LICENSE").find("MIT License"), std::string::npos);
  EXPECT_EQ(RunCommand(binary, {"--version"}, work.path()).out, "MossGate 1.20\n");

  // The build tree goes away: the installed door stands on its own.
  ASSERT_EQ(Shell("rm -rf " + build, log), 0);
  CommandResult init = RunCommand(binary, {"init", "game"}, work.path());
  ASSERT_EQ(init.status, 0) << init.err;
  EXPECT_NE(init.out.find("from " + prefix + "/share/mossgate"), std::string::npos) << init.out;
  EXPECT_EQ(RunCommand(binary, {"init", "game"}, work.path()).status, 1) << "a game is never overwritten";

  ProgramOptions o;
  o.binary = binary;
  o.args = {"L"};
  o.working_dir = work.PathOf("game");
  std::string why;
  {
    PtySession s(o);
    ASSERT_TRUE(Enrol(s, "Installer", "Pioneer", why)) << why;
    s.Send("R\r");
    ASSERT_TRUE(s.Expect("Press any key to continue...")) << s.Screen().Current().Text();
    EXPECT_TRUE(s.Screen().Current().Contains(" 1.  PIONEER")) << s.Screen().Current().Text();
    s.Send(" ");
    ASSERT_TRUE(s.Expect("Which: "));
    EXPECT_EQ(QuitFromMainMenu(s), 0) << s.Screen().Current().Text();
  }
  EXPECT_EQ(work.Read("game/MOSSGATE.DAT").size(), 23129u);
  EXPECT_EQ(work.Read("game/MOSSGATE.ERR"), "") << "every file the game wants is in the skeleton";
  CommandResult check = RunCommand(binary, {"check"}, work.PathOf("game"));
  EXPECT_EQ(check.status, 0) << check.out;
}

}  // namespace
}  // namespace mossgate::e2e
