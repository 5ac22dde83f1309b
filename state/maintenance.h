// The passing of days: the turns file, the daily maintenance and the winner
// check that follows it.
//
// The maintenance works on the game as stored: it reads the record of
// MOSSGATE.DAT, brings it up to date and replaces the file as a whole, so a
// session that ends half-way leaves the stored game as it was. Only the
// cloak days live in the session's GameState.
#pragma once

#include <cstdint>

#include "flow/session.h"
#include "state/game_state.h"

namespace mossgate {

inline const char* const kTurnsFile = "MOSSGATE.TRN";

// Sets s.TurnsPerDay from MOSSGATE.TRN: 200 for 0 or no number; 200 and a
// log line when the file cannot be read.
void ReadTurnsFile(Session& s);

// Runs every day since the stored LastDay (across at most one month end),
// then writes the record and the cloak file. An unreadable or unwritable
// game file ends the program with the error number.
void DailyMaintenance(Session& s);

// Empties slot i of the record, with a notice to the caller.
void DeletePlayer(Session& s, GameRecord& record, int i);

// The sectors of p plus those of every player whose Ally is p.
int32_t EmpireSize(const GameRecord& record, int p);

// One day of production for every sector of the record; stocks and
// defences saturate instead of wrapping.
void ProduceDay(GameRecord& record);

// Declares a player who owns the whole map, with every rival destroyed, the
// winner: records the win in MOSSGATE.HST and starts a fresh game.
void WinnerCheck(Session& s);

}  // namespace mossgate
