/*
 * Takes an empire apart in one pass over the players' alliances and one over the map; clearing a
 * slot resets its player first, then does the same with neutral as heir.
 */
#include "state/slots.h"

namespace mossgate {

int EndEmpire(GameState& g, int slot, int heir) {
  for (int i = 1; i <= MaxPlayers; ++i) {
    Player& p = g.player(i);
    if (i == slot || NamesSlot(p.Ally, slot)) p.Ally = NoAlly;
  }
  int sectors = 0;
  for (int x = 1; x <= MapWidth; ++x) {
    for (int y = 1; y <= MapHeight; ++y) {
      Sector& sector = g.sector(x, y);
      if (OwnerNumber(sector) != slot) continue;
      sector.Owner = static_cast<int8_t>(heir);
      ++sectors;
    }
  }
  return sectors;
}

int ClearSlot(GameState& g, int slot, int16_t turns_left) {
  Player& p = g.player(slot);
  p = Player{};
  p.TurnsLeft = turns_left;
  return EndEmpire(g, slot, 0);
}

}  // namespace mossgate
