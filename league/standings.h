// The league's standings: every board's commanders in one ranking, the
// boards ranked by their best commanders, the league's winners; and the
// league bulletins written from them.
#pragma once

#include <string>
#include <vector>

#include "league/league_file.h"
#include "league/league_state.h"

namespace mossgate {

struct GameState;

struct LeagueRow {
  Standing commander;
  std::string board;
};

struct LeagueBoardRow {
  std::string board;
  int32_t best = 0;       // the best living commander's score
  std::string commander;  // whose; empty when none lives
  int commanders = 0;
};

struct LeagueTable {
  std::vector<LeagueRow> commanders;                         // by score, highest first; the destroyed last
  std::vector<LeagueBoardRow> boards;                        // by best score
  std::vector<std::pair<std::string, std::string>> winners;  // board, the line; newest first
};

// This board's commanders from its game as it is now, the others' from
// their last packets taken.
LeagueTable MakeLeagueTable(const League& league, const LeagueState& state, const GameState& own);

// The plain and the ANSI league bulletins (CR LF lines, CP437 frames as
// the high-score bulletins have).
std::string LeaguePlainBulletin(const League& league, const LeagueTable& table);
std::string LeagueAnsiBulletin(const League& league, const LeagueTable& table);
// The tables' columns: text cut or filled to width, a number right-aligned.
std::string LeagueColumn(const std::string& text, size_t width);
std::string LeagueNumber(int32_t n, size_t width);
// Where they go: beside the high-score bulletin of that path, named
// LEAGUE with its extension (HISCORE.ANS gives LEAGUE.ANS). Empty for an
// empty path.
std::string LeagueBulletinPath(const std::string& high_score_path);

}  // namespace mossgate
