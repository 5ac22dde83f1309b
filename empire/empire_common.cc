/*
 * Reads the signed Ally field as a partner, a pending proposal or neither, and decides from it who
 * may use a sector; also lays out the two-column player list.
 */
#include "empire/empire_common.h"

#include <string>

namespace mossgate {

int Partner(const Player& p) { return PlayerNumber(p.Ally); }

int ProposalTarget(const Player& p) { return p.Ally < 0 ? PlayerNumber(-p.Ally) : 0; }

bool IsFree(const Player& p) { return Partner(p) == 0 && ProposalTarget(p) == 0; }

bool OwnsOrAllied(const GameState& g, int player, const Sector& sector) {
  int owner = OwnerNumber(sector);
  // Partner gives 0 for a player without one, so an unowned sector would otherwise count as allied
  // to such a player.
  if (owner == 0) return false;
  return owner == player || owner == Partner(g.player(player));
}

void WritePlayerColumn(Session& s, int k, int player) {
  Door& d = s.door;
  const std::string& alias = s.game.player(player).Alias;
  d.DoorColor(kLightGreen);
  d.DoorWriteNum(player);
  d.DoorColor(kYellow);
  d.DoorWrite(".  " + alias);
  if (k % 2 == 1) {
    d.DoorCursorRight(40 - static_cast<int32_t>(alias.size()));
  } else {
    d.DoorNewLines(1);
  }
}

bool StillMayUseSector(const Session& s) {
  const Sector* sector = FleetSector(s.game, s.CurrentPlayer);
  return s.me().Alive != 0 && sector != nullptr && OwnsOrAllied(s.game, s.CurrentPlayer, *sector);
}

}  // namespace mossgate
