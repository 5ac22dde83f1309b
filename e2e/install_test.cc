// The door as a sysop gets it: built alone from the source tree (no
// GoogleTest, a Release build, without a warning), installed into a prefix, a game folder set up from the
// installed skeleton, and one local game played there.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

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

// The lines of a manual page whose font-alternating macro (.BR, .RB, ...)
// joins a word to the one before it: those macros set their arguments
// side by side without a blank, so ".RB ( X ). And so" reads "(X).And".
std::vector<std::string> WordsRunTogether(const std::string& page) {
  std::vector<std::string> found;
  std::istringstream in(page);
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() < 4 || line[0] != '.' || line[3] != ' ' ||
        std::string("BIR").find(line[1]) == std::string::npos ||
        std::string("BIR").find(line[2]) == std::string::npos || line[1] == line[2]) {
      continue;
    }
    std::vector<std::string> args;
    bool quoted = false, open = false;
    for (char c : line.substr(4)) {
      if (c == '"') {
        quoted = !quoted;
        if (!open) args.emplace_back();
        open = true;
      } else if (c == ' ' && !quoted) {
        open = false;
      } else {
        if (!open) args.emplace_back();
        open = true;
        args.back() += c;
      }
    }
    for (size_t i = 1; i < args.size(); ++i) {
      const std::string& left = args[i - 1];
      size_t n = left.size();
      // A glyph or a font change such as \(lq or \fR ends in a letter but is no word.
      bool escape_ends = (n >= 4 && left[n - 4] == '\\' && left[n - 3] == '(') ||
                         (n >= 3 && left[n - 3] == '\\' && left[n - 2] == 'f');
      bool word_ends = n > 0 && !escape_ends &&
                       (std::isalnum(static_cast<unsigned char>(left.back())) ||
                        std::string(".,;:").find(left.back()) != std::string::npos);
      if (word_ends && !args[i].empty() && std::isalnum(static_cast<unsigned char>(args[i].front()))) {
        found.push_back(line);
        break;
      }
    }
  }
  return found;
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
  for (const std::string& line : WordsRunTogether(man)) ADD_FAILURE() << "words run together: " << line;
  EXPECT_EQ(work.Read("prefix/share/mossgate/MOSSGATE.DOC"), work.Read("build/share/mossgate/MOSSGATE.DOC"));
  EXPECT_NE(work.Read("prefix/share/doc/MossGate/LICENSE").find("MIT License"), std::string::npos);
  EXPECT_EQ(RunCommand(binary, {"--version"}, work.path()).out, "MossGate 1.20\n");

  // The build tree goes away: the installed door stands on its own.
  ASSERT_EQ(Shell("rm -rf " + build, log), 0);
  CommandResult init = RunCommand(binary, {"init", "game"}, work.path());
  ASSERT_EQ(init.status, 0) << init.err;
  std::string told = init.out;  // as broken for the terminal
  std::replace(told.begin(), told.end(), '\n', ' ');
  EXPECT_NE(told.find("from " + prefix + "/share/mossgate"), std::string::npos) << init.out;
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
