// Entry points not built yet; each moves to its own file when it is.
#include "conquest/conquest.h"

namespace mossgate {

void MoveFleet(Session&, int) {}
void FightOtherShip(Session&) {}
void OccupySector(Session&) {}
void ViewMap(Session&) {}
void NextSectors(Session&) {}
void SectorReport(Session&) {}
void InfoOnSectors(Session&) {}

}  // namespace mossgate
