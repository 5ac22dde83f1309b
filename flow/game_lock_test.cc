// One game at a time: the lock is taken before anything touches the game,
// and a caller who finds it taken is answered and sent back untouched.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "flow/main_program.h"
#include "testing/fake_lock.h"
#include "testing/fakes.h"

namespace mossgate {
namespace {

using testing::FakeLock;
using testing::GapCom1;
using testing::kEsc;
using testing::Rig;
using testing::Visible;

// Records what the files had seen when the lock was asked for.
class WatchedLock : public FakeLock {
 public:
  explicit WatchedLock(testing::FakeFiles& files) : files_(files) {}
  size_t file_calls_before = 0;
  int TryLock() override {
    file_calls_before = files_.log.size();
    return FakeLock::TryLock();
  }

 private:
  testing::FakeFiles& files_;
};

TEST(GameLock, IsTakenBeforeTheGameIsFirstLoaded) {
  Rig rig;
  WatchedLock lock(rig.files);
  rig.platform->game_lock = &lock;
  rig.WriteConfig("DROP.DEF", "GAP", "SINGLE");
  rig.files.files["DROP.DEF"] = GapCom1("ANN LEE");
  rig.serial.Type("y\r");
  RunProgram(rig.s());
  EXPECT_EQ(lock.attempts, 1);
  // Only the setting is read first, to know how the game is shared.
  EXPECT_EQ(lock.file_calls_before, 1u);
  EXPECT_EQ(rig.files.log.front(), "read MOSSGATE.CFG");
  EXPECT_EQ(rig.files.Get("MOSSGATE.DAT").size(), 23129u);
}

// A caller whose line drained slowly, or not at all, once kept every other
// node out for as long as the goodbye took to reach them.
TEST(GameLock, IsGivenUpOnceTheGameIsStoredBeforeTheLineDrains) {
  struct Case {
    const char* what;
    std::function<void(Rig&)> fail;
    int status;
  } cases[] = {
      {"a normal end", [](Rig&) {}, 0},
      {"a failed save",
       [](Rig& rig) {
         rig.files.fault = [](const std::string& op, const std::string& name) {
           return op == "replace" && name == "MOSSGATE.DAT" ? ENOSPC : 0;
         };
       },
       ENOSPC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    FakeLock lock;
    rig.platform->game_lock = &lock;
    rig.WriteConfig("DROP.DEF", "GAP", "SINGLE");
    rig.files.files["DROP.DEF"] = GapCom1("ANN LEE");
    rig.files.files["MOSSGATE.DAT"] = std::string(23129, '\0');
    rig.serial.Type("y\r");
    // The idle limit ends the session at the alias prompt.
    rig.wait.on_wait = [&] { c.fail(rig); };
    bool held_at_close = true;
    std::string sent_at_close;
    rig.serial.on_close = [&] {
      held_at_close = lock.held;
      sent_at_close = rig.serial.sent;
    };
    EXPECT_EQ(RunProgram(rig.s()), c.status);
    EXPECT_EQ(rig.serial.closes, 1);
    EXPECT_FALSE(held_at_close);
    if (c.status == 0) {
      EXPECT_NE(sent_at_close.find("Please Wait . . ."), std::string::npos);
    }
  }
}

TEST(GameLock, ACallerWhoFindsTheGameInUseIsToldAndSentBackUntouched) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool remote;
  } cases[] = {{"caller on a line", {}, true}, {"local session", {"L"}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    FakeLock lock;
    lock.busy = true;
    rig.platform->game_lock = &lock;
    rig.platform->args = c.args;
    rig.WriteConfig("DROP.DEF", "GAP", "SINGLE");
    rig.files.files["DROP.DEF"] = GapCom1("ANN LEE");
    // Another node's game, which must stay exactly as it is.
    rig.files.files["MOSSGATE.DAT"] = std::string(23129, 'g');
    if (c.remote) {
      rig.serial.Type("y\r");
    } else {
      rig.console.Type("Sysop\r");
    }
    rig.files.log.clear();

    EXPECT_EQ(RunProgram(rig.s()), 0);

    for (const std::string& entry : rig.files.log) {
      EXPECT_TRUE(entry == "read MOSSGATE.CFG" || entry == "read DROP.DEF") << entry;
    }
    EXPECT_EQ(rig.files.files.size(), 3u) << "no file was added";
    EXPECT_EQ(rig.files.Get("MOSSGATE.DAT"), std::string(23129, 'g'));
    const std::string told = std::string(kGameInUse) + "\r\n" + kTryAgainLater + "\r\n";
    if (c.remote) {
      EXPECT_EQ(Visible(rig.serial.sent),
                Visible(kEsc + "[0mDo you want the SysOp to View your game? (Y/N) y\r\n\r\n" + kEsc +
                        "[1;33m" + told + "\r\n" + kEsc + "[37m" + kEsc + "[31mClosing Door . . . . " + kEsc +
                        "[32mSlam! Crash! Bang!  (Click) \r\n" + kEsc + "[36mNow Loading " + kEsc +
                        "[34mTEST BBS" + kEsc + "[36m, Please Wait . . ."));
      EXPECT_EQ(rig.serial.closes, 1);
    } else {
      EXPECT_TRUE(testing::ScreenHas(rig.screen(), kGameInUse));
      EXPECT_TRUE(testing::ScreenHas(rig.screen(), kTryAgainLater));
    }
  }
}

TEST(GameLock, ALockThatCannotBeTakenEndsWithItsErrorNumberBeforeAnything) {
  for (const char* play : {"SINGLE", ""}) {
    SCOPED_TRACE(*play != 0 ? "one node at a time" : "shared play");
    Rig rig;
    FakeLock lock;
    lock.error = EACCES;
    rig.platform->game_lock = &lock;
    rig.WriteConfig("DROP.DEF", "GAP", play);
    rig.files.files["DROP.DEF"] = GapCom1("ANN LEE");
    rig.files.log.clear();
    EXPECT_EQ(RunProgram(rig.s()), EACCES);
    // The setting is read, and shared play logs why it stopped; the game
    // is not touched.
    std::vector<std::string> expected = {"read MOSSGATE.CFG"};
    if (*play == 0) expected.push_back("append MOSSGATE.ERR");
    EXPECT_EQ(rig.files.log, expected);
    EXPECT_EQ(rig.serial.sent, "");
  }
}

}  // namespace
}  // namespace mossgate
