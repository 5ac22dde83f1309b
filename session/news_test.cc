// What another node did to a commander, told before its next menu.
#include "session/news.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "testing/fake_lock.h"
#include "testing/fakes.h"

namespace mossgate {
namespace {

using testing::kEsc;
using testing::Rig;
using testing::Visible;

// Ann (1, ACE) with 100 fighters on her home sector 5,12, which holds 20;
// Bob (2, BEE) and Cid (3, CEE) elsewhere.
GameState Before() {
  // The cases below measure from these numbers: fighters lost or sent count from Ann's 100, a
  // sector's loss from its 20.
  GameState g;
  testing::AddPlayerTo(g, 1, "ANN LEE", "ACE", 5, 12);
  testing::AddPlayerTo(g, 2, "BOB RAY", "BEE", 20, 3);
  testing::AddPlayerTo(g, 3, "CID ROE", "CEE", 30, 9);
  g.sector(5, 12).SectorFighters = 20;
  return g;
}

// Each case edits a pair of equal games and compares the whole list for player 1, so an extra
// line, a wrong colour or a wrong order fails it too.
TEST(News, EachKindOfEventIsToldInItsLineAndColour) {
  struct Case {
    const char* what;
    std::function<void(GameState& before, GameState& after)> happen;
    std::vector<Notice> told;
  } cases[] = {
      {"the fleet attacked",
       [](GameState&, GameState& a) { a.player(1).Fighters = 60; },
       {{kLightRed, "Your fleet was attacked!  You lost 40 Fighters."}}},
      {"fighters and credits from the ally",
       [](GameState&, GameState& a) {
         // 130 against 100 gives the 30 Fighters, and 1500 credits against the 1000 she starts
         // with give the 500.
         a.player(1).Fighters = 130;
         a.player(1).Credits = 1500;
       },
       {{kLightCyan, "Your Ally sent you 30 Fighters."}, {kLightCyan, "Your Ally sent you 500 Credits."}}},
      {"a sector taken",
       [](GameState&, GameState& a) { a.sector(5, 12).Owner = 2; },
       {{kLightRed, "BEE took your Sector 5,12!"}}},
      {"a sector's defence attacked",
       [](GameState&, GameState& a) { a.sector(5, 12).SectorFighters = 13; },
       {{kLightRed, "Your Sector 5,12 lost 7 Fighters."}}},
      {"a proposal accepted",
       [](GameState& b, GameState& a) {
         // A negative Ally is a proposal to the player of that number, a positive one an alliance.
         // So -2 in before is Ann's open offer to Bob, and 2 and 1 in after are the two sides of
         // its acceptance.
         b.player(1).Ally = a.player(1).Ally = -2;
         a.player(1).Ally = 2;
         a.player(2).Ally = 1;
       },
       {{kYellow, "BEE has Accepted your Aliance!"}}},
      {"a proposal declined",
       [](GameState& b, GameState& a) {
         b.player(1).Ally = -2;
         a.player(1).Ally = NoAlly;
       },
       {{kYellow, "BEE has Declined your Aliance."}}},
      {"the alliance broken",
       [](GameState& b, GameState& a) {
         b.player(1).Ally = 3;
         b.player(3).Ally = 1;
         a.player(1).Ally = NoAlly;
       },
       {{kYellow, "CEE has Broken Relations with you."}}},
      {"the ally destroyed, its sectors taken",
       [](GameState& b, GameState& a) {
         b.player(1).Ally = 3;
         b.player(3).Ally = 1;
         a.player(1).Ally = NoAlly;
         // The ended alliance alone would read as broken relations, as in the case above; an ally
         // no longer alive turns it into this line.
         a.player(3).Alive = 0;
         a.player(3).FleetX = -2;
       },
       {{kYellow, "Your Ally CEE has been Destroyed!"}}},
      {"a proposal made",
       [](GameState&, GameState& a) { a.player(3).Ally = -1; },
       {{kYellow, "CEE has Proposed an Aliance with you."}}},
      {"everything at once, in the game's order",
       [](GameState&, GameState& a) {
         // The edits run in the reverse of the order expected, so the order told has to come from
         // NewsBetween. 10 fighters left of 100 make 90 lost.
         a.player(3).Ally = -1;
         a.sector(5, 12).Owner = 2;
         a.player(1).Fighters = 10;
       },
       {{kLightRed, "Your fleet was attacked!  You lost 90 Fighters."},
        {kLightRed, "BEE took your Sector 5,12!"},
        {kYellow, "CEE has Proposed an Aliance with you."}}},
      {"the commander destroyed: told otherwise",
       [](GameState&, GameState& a) {
         // If a dead commander were not left out, the drop from 100 fighters to 0 would be told as
         // an attack.
         a.player(1).Alive = 0;
         a.player(1).Fighters = 0;
       },
       {}},
      {"the slot taken by a newcomer",
       [](GameState&, GameState& a) { a.player(1).UserName = "DEE NEW"; },
       {}},
      {"others' affairs", [](GameState&, GameState& a) { a.player(2).Fighters = 1; }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameState before = Before();
    // Copied before happen runs, so an edit to before alone does not reach after.
    GameState after = before;
    c.happen(before, after);
    EXPECT_EQ(NewsBetween(before, after, 1), c.told);
  }
}

// The news comes through the commit that finds the game changed, and is
// told once, in both renderings.
TEST(News, IsGatheredWhenTheGameIsReadAgainAndToldOnce) {
  for (bool ansi : {true, false}) {
    SCOPED_TRACE(ansi ? "ANSI" : "plain");
    Rig rig;
    rig.game() = Before();
    rig.s().CurrentPlayer = 1;
    rig.OpenRemote(ansi);
    testing::FakeLock lock;
    rig.ShareGame(lock);
    std::unique_ptr<Session> bob = rig.OtherNode(2);
    // Bob's commit changes Ann's slot and sector; her own copy still has the 100 fighters until
    // Refresh, and the difference of 25 is the news.
    bob->Commit([&](GameChange& c) {
      c.game().player(1).Fighters = 75;
      c.game().sector(5, 12).Owner = 2;
    });
    rig.s().Refresh();
    TellNews(rig.s());
    auto colour = [&](const char* code) { return ansi ? kEsc + code : std::string(); };
    EXPECT_EQ(Visible(rig.TakeSent()),
              Visible("\r\n" + colour("[1;31m") + "Your fleet was attacked!  You lost 25 Fighters.\r\n" +
                      colour("[31m") + "BEE took your Sector 5,12!\r\n\r\n"));
    // The first call finds the list already emptied; Refresh then meets an unchanged game, which
    // must not bring the same news again.
    TellNews(rig.s());
    rig.s().Refresh();
    TellNews(rig.s());
    EXPECT_EQ(rig.TakeSent(), "") << "nothing twice";
  }
}

}  // namespace
}  // namespace mossgate
