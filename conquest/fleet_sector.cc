/*
 * Looks up the fleet's sector in place, checking the position before indexing.
 */
#include "conquest/fleet_sector.h"

namespace mossgate {

Sector* SectorUnderFleet(Session& s) {
  const Player& me = s.me();
  if (!OnMap(me.FleetX, me.FleetY)) return nullptr;
  return &s.game.sector(me.FleetX, me.FleetY);
}

}  // namespace mossgate
