#include "state/maintenance.h"

namespace mossgate {

// Not built yet: the daily-maintenance work fills these in.
void ReadTurnsFile(Session& s) { s.TurnsPerDay = 200; }
void DailyMaintenance(Session&) {}
void WinnerCheck(Session&) {}

}  // namespace mossgate
