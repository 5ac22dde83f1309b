// Alliances (main-menu A). The whole protocol lives in each player's Ally
// field: NoAlly is free, -Q a proposal waiting on player Q (whose own field
// is untouched), Q a partnership, Q's field then naming the player.
#pragma once

#include "session/session.h"

namespace mossgate {

// Offers the proposals waiting on the caller, lowest player first, until
// one is accepted; a declined proposer becomes free.
void AnswerProposals(Session& s);
void AskAlly(Session& s);
void BreakAlliance(Session& s);
void SendCredits(Session& s);
void SendFighters(Session& s);
void LocateAlly(Session& s);

}  // namespace mossgate
