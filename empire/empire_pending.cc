// Entry points not built yet; each moves to its own file when it is.
#include "empire/empire.h"

namespace mossgate {

void SectorMenu(Session&) {}
void TakeFighters(Session&) {}
void DefendSector(Session&) {}
void Store(Session&) {}
void AllyMenu(Session&) {}
void ShowProposals(Session&) {}
void EnterMessage(Session&) {}
bool ScanMessages(Session&) { return false; }

}  // namespace mossgate
