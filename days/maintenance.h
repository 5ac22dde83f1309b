// The passing of days: the turns file and the daily maintenance.
//
// The maintenance works on the game as stored: it reads MOSSGATE.DAT into
// a game state of its own, brings that up to date and replaces the file as
// a whole, so a session that ends half-way leaves the stored game as it
// was. Only the cloak days come from the session's GameState.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "door/door.h"
#include "platform/clock.h"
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
// each giving every player turns_per_day, on the game as stored; puts the
// game, the cloak file and the mail of the players it deletes into changes
// (g itself changes only in its cloak days). An unreadable
// game file ends the program with the error number. Tells nobody, so that
// it can run under the game lock; TellMaintenance tells it afterwards.
MaintenanceNews RunDailyMaintenance(GameFiles& env, GameState& g, int16_t turns_per_day,
                                    FileChanges& changes);
// Two dots a day, with the deletions between them.
void TellMaintenance(Door& d, const MaintenanceNews& news);
// Both, for the one node that plays.
void DailyMaintenance(GameFiles& env, GameState& g, Door& d, int16_t turns_per_day);

// The days from last_day to today as the maintenance counts them: today's
// day, counted on past the end of the month before when last_day is later
// (February always has 28 days), and the days to run (none at 0 or less).
struct DaysToRun {
  int today = 0;
  int count = 0;
};
DaysToRun CountDays(int last_day, const Date& today);

// Whether the maintenance is due today: a date later than the full date
// of the last one; for a game stored before that date was kept, another
// day of the month than LastDay, as the old door had it. A date that went
// back runs nothing: days move forward only.
bool MaintenanceDue(const GameState& g, const Date& today);
// Today lies before the last maintenance's date (a clock set back, or a
// node whose local date is behind another's).
bool DateWentBack(const GameState& g, const Date& today);
// The days from one date to a later one (negative for an earlier one).
int DaysBetween(const Date& from, const Date& to);
// The most days one maintenance runs, however long the game lay idle: no
// more than the old door could count.
constexpr int kMostDaysRun = 31;

// Cloak days go down by the days between two runs, whether or not they run
// a day, and never stand above six.
void CountDownCloaks(GameState& g, int days);

// The sectors of p plus those of every player whose Ally is p.
int32_t EmpireSize(const GameState& g, int p);

// One day of production for every sector; stocks and defences saturate
// instead of wrapping.
void ProduceDay(GameState& g);

}  // namespace mossgate
