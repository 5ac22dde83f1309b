// The Inter-Galactic Store (main-menu B): credits into fleet fighters at
// the run's FighterPrice, or into a cloaking device.
#pragma once

#include "session/session.h"

namespace mossgate {

constexpr int CloakPrice = 1000;
constexpr int CloakDuration = 7;

// REQUIRES: s.FighterPrice is above 0 (it is drawn at start-up).
void BuyFighters(Session& s);
void BuyCloak(Session& s);

}  // namespace mossgate
