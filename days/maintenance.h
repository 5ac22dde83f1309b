// The passing of days: the turns file and the daily maintenance.
//
// The maintenance works on the game as stored: it reads the record of
// MOSSGATE.DAT, brings it up to date and replaces the file as a whole, so a
// session that ends half-way leaves the stored game as it was. Only the
// cloak days live in the session's GameState.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "door/door.h"
#include "state/file_changes.h"
#include "state/game_state.h"

namespace mossgate {

inline const char* const kTurnsFile = "MOSSGATE.TRN";

// How the door reads MOSSGATE.TRN: its first line as a number (0 for none),
// whose low 16 bits, signed, are the turns a day; 0 there gives 200.
struct TurnsLine {
  int32_t written = 0;
  int16_t turns = 200;
  bool fell_back = true;  // the number gave 0 turns
};
TurnsLine ReadTurnsLine(std::string_view data);

// The turns a day from MOSSGATE.TRN by that rule; 200 and a log line when
// the file cannot be read.
int16_t ReadTurnsFile(Files& files, Door& d);

// What the maintenance has to tell: for each day run, the names of the
// players it deleted.
struct MaintenanceNews {
  std::vector<std::vector<std::string>> days;
};

// Runs every day since the stored LastDay (across at most one month end),
// each giving every player turns_per_day, on the record as stored; puts
// the record, the cloak file of g and the mail of the players it deletes
// into changes (g itself changes only in its cloak days). An unreadable
// game file ends the program with the error number. Tells nobody, so that
// it can run under the game lock; TellMaintenance tells it afterwards.
MaintenanceNews RunDailyMaintenance(GameFiles& env, GameState& g, int16_t turns_per_day,
                                    FileChanges& changes);
// Two dots a day, with the deletions between them.
void TellMaintenance(Door& d, const MaintenanceNews& news);
// Both, for the one node that plays.
void DailyMaintenance(GameFiles& env, GameState& g, Door& d, int16_t turns_per_day);

// Empties slot i of the record; the slot's cloak days in g go too.
void DeletePlayer(GameState& g, GameRecord& record, int i);

// The sectors of p plus those of every player whose Ally is p.
int32_t EmpireSize(const GameRecord& record, int p);

// One day of production for every sector of the record; stocks and
// defences saturate instead of wrapping.
void ProduceDay(GameRecord& record);

}  // namespace mossgate
