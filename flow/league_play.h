// The league in a door session, for a board with a league file only: the
// packets sent with the new day and taken at every start, the league's
// screen and mail, and its bulletins. Without MOSSGATE.LGE none of this
// shows or writes anything.
#pragma once

#include <string>

#include "session/session.h"

namespace mossgate {

// At the start, after the daily check (new_day: the maintenance ran here):
// reads the league file, sends this board's packet on a new day and takes
// the members' packets. Sets s.league.
void LeagueAtStart(Session& s, bool new_day);
// The main-menu key and its menu line.
inline constexpr char kLeagueKey = 'C';
void WriteLeagueMenuLine(Session& s);
// The league's standings, and its mail to another board's commander.
void ShowLeague(Session& s);
// Shows the first league letter for the commander and deletes it; false
// when there is none. The login calls it until it returns false.
bool ScanLeagueMail(Session& s);
// The league bulletins beside the high-score ones of these paths.
void WriteLeagueBulletins(Session& s, const std::string& ansi_path, const std::string& plain_path);

}  // namespace mossgate
