#include "testing/two_commanders.h"

#include <algorithm>

namespace mossgate::testing {

TwoCommanderGame::TwoCommanderGame() {
  rig.EmptyGame();
  rig.AddPlayer(1, "ANN LEE", "ACE", 5, 12);
  rig.AddPlayer(2, "BOB RAY", "BEE", 20, 3);
  rig.s().LoginName = "ANN LEE";
  rig.s().PlayAs(1);
  rig.OpenRemote(false);
}

std::string TwoCommanderGame::Run(const std::string& keys, const std::function<void()>& f) {
  std::string sent = rig.Play(keys, f);
  EXPECT_TRUE(rig.serial.incoming.empty())
      << "keys left over: " << Visible(std::string(rig.serial.incoming.begin(), rig.serial.incoming.end()));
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
  std::copy_n(dat.begin(), std::min(dat.size(), record.bytes().size()), record.bytes().begin());
  GameState g;
  record.ToState(g);
  return g;
}

}  // namespace mossgate::testing
