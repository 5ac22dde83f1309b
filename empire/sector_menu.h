// The sector menu (main-menu L): investing in a sector's production,
// collecting its goods, destroying its production and showing its figures.
// Every command works on the sector under the caller's fleet and spends the
// caller's own fighters and credits, also on the partner's sectors.
#pragma once

#include "empire/production.h"
#include "session/session.h"

namespace mossgate {

// REQUIRES for the commands below: the fleet stands on a sector the caller
// may land on (SectorMenu checks it).
void IncreaseFighterRate(Session& s);
void IncreaseCreditRate(Session& s);
void TakeGoods(Session& s);
void KillProduction(Session& s);
void ShowProductivity(Session& s);

}  // namespace mossgate
