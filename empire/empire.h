// Empire management: the sector menu, fighter transfers, the store,
// alliances, messages and the empire status. The entry points the menus and
// the start-up call.
#pragma once

#include "session/session.h"

namespace mossgate {

void SectorMenu(Session& s);
void TakeFighters(Session& s);
void DefendSector(Session& s);
void Store(Session& s);
void AllyMenu(Session& s);
// Alliance proposals addressed to the caller, shown after login.
void ShowProposals(Session& s);
void EnterMessage(Session& s);
// Shows and deletes one message for the caller; false when none is left.
bool ScanMessages(Session& s);
void ShowStatus(Session& s);

}  // namespace mossgate
