// Every way a commander leaves the game, held to one rule: afterwards no
// alliance or proposal names his slot, his sectors are where the rule
// sends them, and where the slot is freed it holds nothing of his, his
// mail included.
#include <gtest/gtest.h>

#include <functional>

#include "conquest/fight.h"
#include "days/maintenance.h"
#include "flow/login.h"
#include "flow/sysop.h"
#include "state/message_file.h"
#include "state/slots.h"
#include "testing/fake_lock.h"
#include "testing/fakes.h"

namespace mossgate {
namespace {

using testing::Rig;

constexpr int kGone = 5;
constexpr int kDefeatDay = 12;

std::string MessageRecord(int to, int from) {
  std::string r = std::to_string(to) + "\r\n" + std::to_string(from) + "\r\n";
  for (int i = 0; i < kMessageLines; ++i) r += "line\r\n";
  return r;
}

const std::string kOthersMail = MessageRecord(1, 2) + MessageRecord(3, 1);

// VIC in slot 5, destroyed on the 12th, still holds three sectors and is
// named by an ally and a proposal; mail to, from and within the slot.
void Prepare(Rig& rig) {
  rig.EmptyGame();
  rig.OpenRemote(false);
  rig.WriteConfig("DOOR.SYS", "GAP");
  rig.files.files["MOSSGATE.ASC"] = "INTRO\r\n";
  rig.files.files["MOSSGATE.ANS"] = "INTRO\r\n";
  rig.AddPlayer(1, "ANN LEE", "ACE", 3, 3).Ally = kGone;
  rig.AddPlayer(2, "BOB RAY", "BEE", 20, 3).Ally = -kGone;
  rig.AddPlayer(3, "CY MOE", "SEA", 30, 9).Ally = 2;
  Player& gone = rig.AddPlayer(kGone, "VIC", "VEE", 10, 10);
  gone.Ally = 1;
  gone.Alive = 0;
  gone.FleetX = -2;
  gone.FleetY = kDefeatDay;
  gone.Credits = 77;
  gone.CloakDays = 3;
  rig.game().sector(11, 10).Owner = kGone;
  rig.game().sector(12, 10).Owner = kGone;
  rig.game().LastDay = kDefeatDay - 1;
  rig.s().Save();
  rig.files.files[kMessageFile] = MessageRecord(kGone, 1) + MessageRecord(1, 2) + MessageRecord(2, kGone) +
                                  MessageRecord(3, 1) + MessageRecord(kGone, kGone);
  rig.clock.today = {kDefeatDay, 6, 1996};
}

int AsSysop(Rig& rig, const std::function<int(SysopPlatform&)>& command) {
  testing::FakeLock lock;
  auto ignore = [](const std::string&) {};
  SysopPlatform p{rig.files, rig.clock, rig.random, lock, ignore, ignore};
  return command(p);
}

TEST(SlotClearing, EveryWayOutLeavesNothingThatNamesTheSlot) {
  struct Path {
    const char* what;
    std::function<void(Rig&)> run;
    int heir;          // who holds the slot's sectors afterwards
    bool freed;        // the slot is empty for the next commander
    const char* mail;  // the message file of a freed slot afterwards
  } paths[] = {
      {"a fight hands the empire over",
       [](Rig& rig) {
         HandOverEmpire(rig.game(), 2, kGone);
         rig.s().Save();
       },
       2, false, nullptr},
      {"the destroyed commander starts over",
       [](Rig& rig) {
         rig.s().LoginName = "VIC";
         rig.serial.Type("n\r");
         rig.Run([&] { Login(rig.s()); });
       },
       0, true, kOthersMail.c_str()},
      {"the maintenance deletes him",
       [](Rig& rig) { rig.Run([&] { DailyMaintenance(rig.s().game_files, rig.game(), rig.door(), 150); }); },
       0, true, kOthersMail.c_str()},
      {"the sysop removes him",
       [](Rig& rig) { EXPECT_EQ(AsSysop(rig, [](SysopPlatform& p) { return RemovePlayer(p, "vee"); }), 0); },
       0, true, kOthersMail.c_str()},
      {"the sysop starts a new game",
       [](Rig& rig) { EXPECT_EQ(AsSysop(rig, [](SysopPlatform& p) { return ResetGame(p, false); }), 0); }, -1,
       true, ""},
  };
  for (const Path& path : paths) {
    SCOPED_TRACE(path.what);
    Rig rig;
    Prepare(rig);
    std::string mail_before = rig.files.Get(kMessageFile);
    path.run(rig);
    GameState g;
    LoadGame(rig.s().game_files, g);

    for (int i = 1; i <= MaxPlayers; ++i) EXPECT_FALSE(NamesSlot(g.player(i).Ally, kGone)) << "player " << i;
    EXPECT_EQ(g.player(kGone).Ally, NoAlly);
    for (int x = 1; x <= MapWidth; ++x) {
      for (int y = 1; y <= MapHeight; ++y) EXPECT_NE(OwnerNumber(g.sector(x, y)), kGone) << x << "," << y;
    }
    // A new game draws a new map (heir -1); the others hand these on.
    if (path.heir >= 0) {
      for (int x : {10, 11, 12}) EXPECT_EQ(OwnerNumber(g.sector(x, 10)), path.heir) << x;
    }
    if (path.freed) {
      Player expected;
      expected.TurnsLeft = g.player(kGone).TurnsLeft;
      EXPECT_TRUE(g.player(kGone) == expected) << g.player(kGone).UserName << " " << g.player(kGone).Credits;
      EXPECT_EQ(rig.files.Get(kMessageFile), path.mail);
    } else {
      EXPECT_EQ(g.player(kGone).UserName, "VIC");
      EXPECT_EQ(rig.files.Get(kMessageFile), mail_before);
    }
  }
}

}  // namespace
}  // namespace mossgate
