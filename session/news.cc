/*
 * Finds out what changed for one player between two copies of the game and prints it. NewsBetween
 * reads both copies, alters neither and returns notices in the order of its checks; TellNews
 * prints the notices held in the session and then empties that list. Notices have to be in the
 * session's list before TellNews has something to say.
 */
#include "session/news.h"

#include <string>

#include "base/saturate.h"

namespace mossgate {

namespace {

std::string AliasOf(const GameState& before, const GameState& after, int n) {
  // A number outside the slots would be no valid index for player().
  if (PlayerNumber(n) == 0) return std::string();
  const std::string& now = after.player(n).Alias;
  // A slot emptied since then still has its old alias in before.
  return now.empty() ? before.player(n).Alias : now;
}

std::string Where(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

}  // namespace

std::vector<Notice> NewsBetween(const GameState& before, const GameState& after, int me) {
  std::vector<Notice> news;
  const Player& was = before.player(me);
  const Player& is = after.player(me);
  // A changed UserName means that the slot has a new owner, whose figures say nothing about the
  // old one's losses.
  if (is.Alive == 0 || was.Alive == 0 || is.UserName != was.UserName) return news;

  if (is.Fighters < was.Fighters) {
    news.push_back({kLightRed, "Your fleet was attacked!  You lost " +
                                   std::to_string(SatSub(was.Fighters, is.Fighters)) + " Fighters."});
  } else if (is.Fighters > was.Fighters) {
    news.push_back({kLightCyan, "Your Ally sent you " + std::to_string(SatSub(is.Fighters, was.Fighters)) +
                                    " Fighters."});
  }
  if (is.Credits > was.Credits) {
    news.push_back(
        {kLightCyan, "Your Ally sent you " + std::to_string(SatSub(is.Credits, was.Credits)) + " Credits."});
  }

  for (int x = 1; x <= MapWidth; ++x) {
    for (int y = 1; y <= MapHeight; ++y) {
      const Sector& a = before.sector(x, y);
      const Sector& b = after.sector(x, y);
      // Only sectors held before can bring news; one that was taken reports the loss alone, not
      // its fighters as well.
      if (OwnerNumber(a) != me) continue;
      if (OwnerNumber(b) != me) {
        news.push_back(
            {kLightRed, AliasOf(before, after, OwnerNumber(b)) + " took your Sector " + Where(x, y) + "!"});
      } else if (b.SectorFighters < a.SectorFighters) {
        news.push_back({kLightRed, "Your Sector " + Where(x, y) + " lost " +
                                       std::to_string(SatSub(a.SectorFighters, b.SectorFighters)) +
                                       " Fighters."});
      }
    }
  }

  if (was.Ally != is.Ally) {
    // A negative Ally is a proposal still open: -2 asks player 2, and becomes 2 when accepted or
    // NoAlly when declined. A positive one is a standing alliance.
    int asked = was.Ally < 0 ? -was.Ally : 0;
    int partner = PlayerNumber(was.Ally);
    if (asked != 0 && is.Ally == asked) {
      news.push_back({kYellow, AliasOf(before, after, asked) + " has Accepted your Aliance!"});
    } else if (asked != 0 && is.Ally == NoAlly) {
      news.push_back({kYellow, AliasOf(before, after, asked) + " has Declined your Aliance."});
    } else if (partner != 0 && is.Ally == NoAlly) {
      news.push_back({kYellow, after.player(partner).Alive == 0
                                   ? "Your Ally " + AliasOf(before, after, partner) + " has been Destroyed!"
                                   : AliasOf(before, after, partner) + " has Broken Relations with you."});
    }
  }

  for (int i = 1; i <= MaxPlayers; ++i) {
    // Only a proposal absent from before counts, so one left unanswered is not told again.
    bool proposes = after.player(i).Ally < 0 && -after.player(i).Ally == me;
    bool proposed = before.player(i).Ally < 0 && -before.player(i).Ally == me;
    if (proposes && !proposed)
      news.push_back({kYellow, after.player(i).Alias + " has Proposed an Aliance with you."});
  }
  return news;
}

void TellNews(Session& s) {
  if (s.news.empty()) return;
  Door& d = s.door;
  d.DoorNewLines(1);
  for (const Notice& n : s.news) {
    d.DoorColor(n.colour);
    d.DoorWriteLn(n.text);
  }
  s.news.clear();
  d.DoorNewLines(1);
}

}  // namespace mossgate
