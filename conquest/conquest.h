// Conquest: moving the main fleet, fighting, taking sectors, the map views
// and the sector reports. The entry points the menus call.
#pragma once

#include "session/session.h"

namespace mossgate {

// key 0 asks for the direction; 2, 4, 6, 8 move one step at once.
void MoveFleet(Session& s, int key);
void FightOtherShip(Session& s);
void OccupySector(Session& s);
void ViewMap(Session& s);
void NextSectors(Session& s);
// The report on the fleet's sector that starts every main menu.
void SectorReport(Session& s);
void InfoOnSectors(Session& s);

}  // namespace mossgate
