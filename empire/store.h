// The Inter-Galactic Store (main-menu B): credits into fleet fighters at
// the run's FighterPrice, or into a cloaking device. The prices and what a
// purchase does are rules over the player; the dialogues show them.
#pragma once

#include "platform/random.h"
#include "session/session.h"

namespace mossgate {

constexpr int CloakPrice = 1000;
constexpr int CloakDuration = 7;

// The price of a fighter for one run: 91 to 100 credits.
int32_t DrawFighterPrice(RandomSource& random);
// The most fighters the player's credits buy. REQUIRES: price above 0.
int32_t FightersAffordable(const Player& p, int32_t price);
// Buys n fighters; false, and nothing bought, when n is below 0 or beyond
// what the credits buy.
bool PayForFighters(Player& p, int32_t n, int32_t price);
// Buys a cloaking device, which lasts CloakDuration days from now however
// many were left; false, and nothing bought, when the credits are short.
bool PayForCloak(Player& p);

// REQUIRES: s.FighterPrice is above 0 (it is drawn at start-up).
void BuyFighters(Session& s);
void BuyCloak(Session& s);

}  // namespace mossgate
