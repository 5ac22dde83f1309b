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
using testing::GapCom1;
using testing::Rig;
using testing::Visible;

// Ann's call, on a game she and Bob play, through a wrapper of the files
// that fails one call; what the sysop's shell is told goes into told.
struct FaultyCall {
  FaultyCall(const char* op, const char* file, int error, bool intro = true)
      : failing(rig.files, op, file, error) {
    rig.WriteConfig("DROP.DEF", "GAP");
    rig.files.files["DROP.DEF"] = GapCom1("ANN LEE");
    rig.files.files["MOSSGATE.TRN"] = "200\r\n";
    if (intro) rig.files.files["MOSSGATE.ANS"] = "INTRO\r\n";
    rig.EmptyGame();
    rig.AddPlayer(1, "ANN LEE", "ANNIE", 5, 5);
    rig.AddPlayer(2, "BOB", "BOBBY", 9, 9);
    rig.s().Save();
  }
  int Run(const std::string& keys) {
    rig.UseFiles(failing);
    rig.platform->tell_sysop = [this](const std::string& line) { told += line; };
    rig.platform->game_lock = &lock;
    rig.serial.Type("y\r" + keys);
    return RunProgram(rig.s());
  }
  Rig rig;
  FailingFiles failing;
  FakeLock lock;
  std::string told;
};

struct Point {
  const char* what;
  const char* op;
  const char* file;
  int error;
  std::string keys;  // after the sysop question
  int status;        // the exit status
  std::string logged;
  std::string told;     // on the sysop's shell
  bool shared = false;  // else one node at a time, with the game stored at the exit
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
      {"a move stored in shared play", "replace", "MOSSGATE.DAT", ENOSPC, "8", ENOSPC,
       "ERROR:40   Invoving: MOSSGATE.DAT: No space left on device\r\n",
       "mossgate: MOSSGATE.DAT: No space left on device; the session was ended", true},
  };
  for (const Point& c : points) {
    SCOPED_TRACE(c.what);
    // The intro screen is missing for the error log's sake: that is logged.
    FaultyCall call(c.op, c.file, c.error, std::string(c.file) != "MOSSGATE.ERR");
    Rig& rig = call.rig;
    rig.WriteConfig("DROP.DEF", "GAP", c.shared ? "" : "SINGLE");
    const std::string game_before = rig.files.Get("MOSSGATE.DAT");
    std::set<std::string> names_before;
    for (const auto& [name, data] : rig.files.files) names_before.insert(name);

    EXPECT_EQ(call.Run(c.keys), c.status);
    EXPECT_TRUE(call.failing.failed());
    Session& s = rig.s();

    std::string line = c.error == ENOSPC ? told_caller_enospc
                                         : "\r\n*** A disk error ends the game (Input/output error). "
                                           "Please tell the SysOp. ***\r\n";
    EXPECT_NE(rig.serial.sent.find(line), std::string::npos) << Visible(rig.serial.sent);
    EXPECT_TRUE(testing::ScreenHas(s.door.screen(), "*** A disk error ends the game"));
    EXPECT_EQ(rig.files.Get("MOSSGATE.ERR"), c.logged);
    EXPECT_EQ(call.told, c.told);
    EXPECT_EQ(rig.files.Get("MOSSGATE.DAT"), game_before);
    GameState loaded;
    EXPECT_NO_THROW(LoadGame(s.game_files, loaded));
    EXPECT_EQ(rig.serial.closes, 1);
    EXPECT_FALSE(call.lock.held);
    // Nothing half-written beside the real files: only the log is new.
    for (const auto& [name, data] : rig.files.files) {
      EXPECT_TRUE(names_before.count(name) != 0 || name == "MOSSGATE.ERR") << name;
    }
  }
}

// The bulletins are the BBS's, not the game: a failed one is logged as
// always and the session ends as it would have.
TEST(DiskFault, AFailedBulletinIsLoggedAndTheGameIsStored) {
  FaultyCall call("replace", "HISCORE.TXT", ENOSPC);
  call.rig.files.files["HISCORE.TXT"] = "the last bulletin";
  EXPECT_EQ(call.Run("Q\rY\r"), 0);
  EXPECT_EQ(call.rig.files.Get("HISCORE.TXT"), "the last bulletin");
  EXPECT_EQ(call.rig.files.Get("MOSSGATE.ERR"), "ERROR: 20  INVOLVING: CREATING HIGH SCORES BULLETIN\r\n");
  EXPECT_EQ(call.told, "mossgate: cannot write the bulletin HISCORE.TXT: No space left on device");
  EXPECT_NE(call.rig.serial.sent.find("Slam! Crash! Bang!"), std::string::npos);
  EXPECT_TRUE(call.rig.files.Exists("MOSSGATE.DAT"));
  EXPECT_FALSE(call.lock.held);
}

}  // namespace
}  // namespace mossgate
