// The passing of days: the turns file, the daily maintenance and the winner
// check that follows it.
#pragma once

#include "flow/session.h"

namespace mossgate {

// Sets s.TurnsPerDay from MOSSGATE.TRN.
void ReadTurnsFile(Session& s);
void DailyMaintenance(Session& s);
void WinnerCheck(Session& s);

}  // namespace mossgate
