#include "session/session.h"

#include "platform/random.h"
#include "state/file_changes.h"

namespace mossgate {

Session::Session(Platform& p) : platform(p), door(p), game_files{p.files, p.clock, p.random} {}

void Session::SaveDroppingMailOf(const std::set<int>& slots) {
  FileChanges changes;
  AddGame(changes, game);
  DropMailOfSlots(platform.files, slots, changes);
  changes.Commit(platform.files);
}

int Session::Random(int n) { return platform.random.Random(n); }

}  // namespace mossgate
