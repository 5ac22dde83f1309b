// A full or failing disk at each place a session writes: the caller is told
// in one line, the sysop learns which file and why, the game stored before
// stays whole, and the door ends cleanly with the error number.
#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>

#include "flow/main_program.h"
#include "testing/failing_files.h"
#include "testing/fake_lock.h"
#include "testing/fakes.h"

namespace mossgate {
namespace {

using testing::FailingFiles;
using testing::FakeLock;
using testing::Rig;
using testing::Visible;

std::string GapCom1(const std::string& name) {
  std::vector<std::string> l(21, "x");
  l[0] = "COM1:";
  l[1] = "9600";
  l[9] = name;
  l[18] = "45";
  l[19] = "GR";
  l[20] = "24";
  std::string out;
  for (const std::string& s : l) out += s + "\r\n";
  return out;
}

struct Point {
  const char* what;
  const char* op;
  const char* file;
  int error;
  std::string keys;  // after the sysop question
  int status;        // the exit status
  std::string logged;
  std::string told;  // on the sysop's shell
};

TEST(DiskFault, EachWriteOfASessionFailingEndsItCleanly) {
  const std::string told_caller_enospc =
      "\r\n*** A disk error ends the game (No space left on device). Please tell the SysOp. ***\r\n";
  const Point points[] = {
      {"the save", "replace", "MOSSGATE.DAT", ENOSPC, "Q\rY\r", ENOSPC,
       "ERROR:40   Invoving: MOSSGATE.DAT: No space left on device\r\n",
       "mossgate: MOSSGATE.DAT: No space left on device; the session was ended"},
      {"a message", "append", "MOSSGATE.MSG", EIO, "E\r2\rhello\r\rS\r", EIO,
       "ERROR:40   Invoving: MOSSGATE.MSG: Input/output error\r\n",
       "mossgate: MOSSGATE.MSG: Input/output error; the session was ended"},
      {"the error log", "append", "MOSSGATE.ERR", ENOSPC, "", ENOSPC, "",
       "mossgate: MOSSGATE.ERR: No space left on device; the session was ended"},
  };
  for (const Point& c : points) {
    SCOPED_TRACE(c.what);
    Rig rig;
    rig.WriteConfig("DROP.DEF", "GAP");
    rig.files.files["DROP.DEF"] = GapCom1("ANN LEE");
    rig.files.files["MOSSGATE.TRN"] = "200\r\n";
    // The intro screen is missing but for the error-log point's sake, which
    // logs that.
    if (std::string(c.file) != "MOSSGATE.ERR") rig.files.files["MOSSGATE.ANS"] = "INTRO\r\n";
    rig.EmptyGame();
    rig.AddPlayer(1, "ANN LEE", "ANNIE", 5, 5);
    rig.AddPlayer(2, "BOB", "BOBBY", 9, 9);
    rig.s().Save();
    const std::string game_before = rig.files.Get("MOSSGATE.DAT");
    std::set<std::string> names_before;
    for (const auto& [name, data] : rig.files.files) names_before.insert(name);

    FailingFiles failing(rig.files, c.op, c.file, c.error);
    FakeLock lock;
    std::string told;
    rig.UseFiles(failing);
    rig.platform->tell_sysop = [&told](const std::string& line) { told += line; };
    rig.platform->game_lock = &lock;
    Session& s = rig.s();
    rig.serial.Type("y\r" + c.keys);
    EXPECT_EQ(RunProgram(s), c.status);
    EXPECT_TRUE(failing.failed());

    std::string line = c.error == ENOSPC ? told_caller_enospc
                                         : "\r\n*** A disk error ends the game (Input/output error). "
                                           "Please tell the SysOp. ***\r\n";
    EXPECT_NE(rig.serial.sent.find(line), std::string::npos) << Visible(rig.serial.sent);
    EXPECT_TRUE(testing::ScreenHas(s.door.screen(), "*** A disk error ends the game"));
    EXPECT_EQ(rig.files.Get("MOSSGATE.ERR"), c.logged);
    EXPECT_EQ(told, c.told);
    EXPECT_EQ(rig.files.Get("MOSSGATE.DAT"), game_before);
    GameState loaded;
    EXPECT_NO_THROW(LoadGame(s.game_files, loaded));
    EXPECT_EQ(rig.serial.closes, 1);
    EXPECT_FALSE(lock.held);
    // Nothing half-written beside the real files: only the log is new.
    for (const auto& [name, data] : rig.files.files) {
      EXPECT_TRUE(names_before.count(name) != 0 || name == "MOSSGATE.ERR") << name;
    }
  }
}

// The bulletins are the BBS's, not the game: a failed one is logged as
// always and the session ends as it would have.
TEST(DiskFault, AFailedBulletinIsLoggedAndTheGameIsStored) {
  Rig rig;
  rig.WriteConfig("DROP.DEF", "GAP");
  rig.files.files["DROP.DEF"] = GapCom1("ANN LEE");
  rig.files.files["MOSSGATE.TRN"] = "200\r\n";
  rig.files.files["MOSSGATE.ANS"] = "INTRO\r\n";
  rig.files.files["HISCORE.TXT"] = "the last bulletin";
  rig.EmptyGame();
  rig.AddPlayer(1, "ANN LEE", "ANNIE", 5, 5);
  rig.s().Save();
  FailingFiles failing(rig.files, "replace", "HISCORE.TXT", ENOSPC);
  FakeLock lock;
  std::string told;
  rig.UseFiles(failing);
  rig.platform->tell_sysop = [&told](const std::string& line) { told += line; };
  rig.platform->game_lock = &lock;
  Session& s = rig.s();
  rig.serial.Type("y\rQ\rY\r");
  EXPECT_EQ(RunProgram(s), 0);
  EXPECT_EQ(rig.files.Get("HISCORE.TXT"), "the last bulletin");
  EXPECT_EQ(rig.files.Get("MOSSGATE.ERR"), "ERROR: 20  INVOLVING: CREATING HIGH SCORES BULLETIN\r\n");
  EXPECT_EQ(told, "mossgate: cannot write the bulletin HISCORE.TXT: No space left on device");
  EXPECT_NE(rig.serial.sent.find("Slam! Crash! Bang!"), std::string::npos);
  EXPECT_FALSE(lock.held);
}

}  // namespace
}  // namespace mossgate
