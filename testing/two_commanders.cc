/*
 * Sets up a two-player game on a remote line and checks, around each command a test runs, when the
 * game reaches the files. Run stores pending set-up first, then plays the keys; Saved reads the
 * result back from the stored record. A fault hook watches for writes outside a commit, and
 * TearDown settles the held-line count and the error log.
 */
#include "testing/two_commanders.h"

#include <algorithm>

#include "base/text.h"

namespace mossgate::testing {

TwoCommanderGame::TwoCommanderGame() {
  rig.EmptyGame();
  rig.AddPlayer(1, "ANN LEE", "ACE", 5, 12);
  rig.AddPlayer(2, "BOB RAY", "BEE", 20, 3);
  rig.s().LoginName = "ANN LEE";
  rig.s().PlayAs(1);
  rig.OpenRemote(false);
  // A test that fails the disk on purpose puts a hook of its own here.
  rig.files.fault = [this](const std::string& op, const std::string& name) {
    bool writes = op != "read" && op != "peek";
    // The error log may be written at any time, and StoreSetUp's own writes are excused by the
    // flag. The hook only reports: returning 0 lets the write go through.
    if (writes && name != "MOSSGATE.ERR" && !setting_up_ && !rig.s().InCommit()) {
      ADD_FAILURE() << op << " " << name << " outside a commit";
    }
    return 0;
  };
}

void TwoCommanderGame::StoreSetUp() {
  if (!shared()) return;
  Session& s = rig.s();
  setting_up_ = true;
  // Clears the flag on every way out, early returns included; left set, it would silence the hook
  // for the rest of the test.
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{setting_up_};
  if (!s.shared) {
    rig.ShareGame(lock);
    watch_ = std::make_unique<HeldLineWatch>(rig, lock);
    return;
  }
  // Copied first, since ForgetEdits overwrites the session's game.
  GameState edited = rig.game();
  if (edited == GameBackDoor::Known(s)) return;
  // As another writer would: counted, and read back at the next look.
  GameBackDoor::ForgetEdits(s);
  CountChange(edited);
  SaveGame(s.game_files, edited);
  s.Refresh();
}

void TwoCommanderGame::TearDown() {
  // Destroying the watch runs its check, while the rig it refers to still exists.
  watch_.reset();
  EXPECT_EQ(SplitTextLines(rig.files.Get("MOSSGATE.ERR")), expected_log_) << "the error log";
}

void TwoCommanderGame::ExpectSavedOnlyAtTheEnd() {
  if (!shared()) {
    EXPECT_FALSE(rig.files.Exists(kGameFile)) << "saved before the end";
    return;
  }
  GameState held = rig.game();
  for (int p = 1; p <= MaxPlayers; ++p) held.player(p).CloakDays = 0;  // in MOSSGATE.CLK
  EXPECT_TRUE(Saved() == held) << "a command's change waits to be stored";
}

std::string ModeName(const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "SharedPlay" : "OneNodeAtATime";
}

std::string TwoCommanderGame::Run(const std::string& keys, const std::function<void()>& f) {
  StoreSetUp();
  std::string sent = rig.Play(keys, f);
  EXPECT_TRUE(rig.serial.incoming.empty())
      << "keys left over: " << Visible(std::string(rig.serial.incoming.begin(), rig.serial.incoming.end()));
  // The expectation above doesn't stop the test, so leftovers are dropped before they reach the
  // next Run.
  rig.serial.incoming.clear();
  return sent;
}

std::string TwoCommanderGame::Run(const std::string& keys, void (*command)(Session&)) {
  return Run(keys, [&] { command(rig.s()); });
}

GameState TwoCommanderGame::Saved() {
  std::string dat = rig.files.Get(kGameFile);
  EXPECT_EQ(dat.size(), static_cast<size_t>(kRecordSize));
  GameRecord record;
  // Bounded by the shorter side: a missing file gives 0 bytes and copies nothing.
  std::copy_n(dat.begin(), std::min(dat.size(), record.bytes().size()), record.bytes().begin());
  GameState g;
  record.ToState(g);
  return g;
}

}  // namespace mossgate::testing
