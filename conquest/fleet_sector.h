// The two questions every conquest command asks of the stored game first:
// which sector the fleet is in, and whom a sector's Owner names.
#pragma once

#include "session/session.h"

namespace mossgate {

// The sector under the current player's fleet; null when the stored
// position is off the map.
Sector* SectorUnderFleet(Session& s);

// The player a sector's Owner names, 1 to 99; 0 for nobody.
inline int OwnerNumber(const Sector& sector) { return PlayerNumber(sector.Owner); }

}  // namespace mossgate
