/*
 * Builds the league table from this board's own commanders and the standings taken from other
 * members, and prints it as a bulletin, plain or ANSI. MakeLeagueTable does the gathering, ranking
 * and naming; Bulletin lays out the rows in the order it finds them. The two bulletin functions
 * hand Bulletin different colour functions, so both share one layout. LeagueBulletinPath derives a
 * file name beside a given bulletin.
 */
#include "league/standings.h"

#include <algorithm>

#include "base/control_bytes.h"
#include "league/exchange.h"
#include "state/game_state.h"

namespace mossgate {

namespace {

const std::string kCsi = {kEsc, '['};
const std::string kEnd = "\r\n";
constexpr size_t kBulletinCommanders = 50;
constexpr size_t kBulletinWinners = 10;

// One text for both bulletins: colour(code) is empty in the plain one.
template <typename Colour>
std::string Bulletin(const League& league, const LeagueTable& t, Colour colour) {
  std::string out;
  // Piece by piece: GCC's Release builds see overlaps that are not there
  // in chains of string concatenation.
  auto add = [&out](const auto&... parts) { ((out += parts), ...); };
  add(colour("1;37;44"), " M O S S  G A T E   L E A G U E : ", league.name, " ", colour("0"), kEnd, kEnd);
  add(colour("1;33"), " #   COMMANDER                           BOARD                    SCORE  SECTORS",
      colour("0"), kEnd);
  // The columns come to 2 + 3 + 36 + 22 + 7 + 9 = 79. A destroyed commander has "   Dead", also 7
  // wide, in place of the score.
  for (size_t i = 0; i < t.commanders.size() && i < kBulletinCommanders; ++i) {
    const LeagueRow& r = t.commanders[i];
    add(colour("1;36"), LeagueNumber(static_cast<int32_t>(i + 1), 2), ".  ", colour("1;37"),
        LeagueColumn(r.commander.alias, 36), colour("0;32"), LeagueColumn(r.board, 22), colour("1;37"),
        r.commander.destroyed ? std::string("   Dead") : LeagueNumber(r.commander.score, 7),
        LeagueNumber(r.commander.sectors, 9), colour("0"), kEnd);
  }
  add(kEnd, colour("1;33"), " BOARDS BY THEIR BEST COMMANDERS", colour("0"), kEnd);
  for (size_t i = 0; i < t.boards.size(); ++i) {
    const LeagueBoardRow& b = t.boards[i];
    add(colour("1;36"), LeagueNumber(static_cast<int32_t>(i + 1), 2), ".  ", colour("0;32"),
        LeagueColumn(b.board, 36), colour("1;37"), LeagueNumber(b.best, 7), "  ", b.commander, colour("0"),
        kEnd);
  }
  if (!t.winners.empty()) {
    add(kEnd, colour("1;33"), " THE LEAGUE'S WINNERS", colour("0"), kEnd);
    for (size_t i = 0; i < t.winners.size() && i < kBulletinWinners; ++i)
      add(" ", colour("0;32"), t.winners[i].first, ": ", colour("1;37"), t.winners[i].second, colour("0"),
          kEnd);
  }
  return out;
}

}  // namespace

// Gives exactly width bytes. Cutting first keeps width - out.size() from wrapping below zero.
std::string LeagueColumn(const std::string& text, size_t width) {
  std::string out = text.substr(0, width);
  return out + std::string(width - out.size(), ' ');
}

// Unlike LeagueColumn it does not cut: a number wider than its column pushes the rest along rather
// than losing digits.
std::string LeagueNumber(int32_t n, size_t width) {
  std::string s = std::to_string(n);
  return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

LeagueTable MakeLeagueTable(const League& league, const LeagueState& state, const GameState& own) {
  LeagueTable t;
  auto add_board = [&](const std::string& board, const std::vector<Standing>& standings) {
    LeagueBoardRow b;
    b.board = board;
    for (const Standing& s : standings) {
      t.commanders.push_back({s, board});
      ++b.commanders;
      // The first living commander is taken whatever the score, so a board whose best is 0 still
      // shows a name; a board with none living keeps an empty one.
      if (!s.destroyed && (b.commander.empty() || s.score > b.best)) {
        b.best = s.score;
        b.commander = s.alias;
      }
    }
    t.boards.push_back(std::move(b));
  };
  // This board goes in first; the sorts below are stable, so it stands ahead of the others on
  // equal scores.
  add_board(league.board, BoardStandingsOf(own));
  for (const BoardStandings& b : state.boards) {
    const LeagueMember* m = league.Member(b.address);
    // A board no longer in the league file is no longer shown.
    if (m != nullptr) add_board(m->board, b.standings);
  }
  std::stable_sort(t.commanders.begin(), t.commanders.end(), [](const LeagueRow& a, const LeagueRow& b) {
    if (a.commander.destroyed != b.commander.destroyed) return !a.commander.destroyed;
    return a.commander.score > b.commander.score;
  });
  std::stable_sort(t.boards.begin(), t.boards.end(), [](const LeagueBoardRow& a, const LeagueBoardRow& b) {
    // An empty name marks a board with no living commander; such boards go last.
    if (a.commander.empty() != b.commander.empty()) return !a.commander.empty();
    return a.best > b.best;
  });
  // The state holds winners oldest first and Bulletin prints the first 10, so they are turned
  // round here. A winner whose board has left the league is listed under its address.
  for (auto it = state.winners.rbegin(); it != state.winners.rend(); ++it) {
    const LeagueMember* m = league.Member(it->board);
    t.winners.emplace_back(m != nullptr ? m->board : it->board.Text(), it->text);
  }
  return t;
}

std::string LeaguePlainBulletin(const League& league, const LeagueTable& table) {
  return Bulletin(league, table, [](const char*) { return std::string(); });
}

std::string LeagueAnsiBulletin(const League& league, const LeagueTable& table) {
  std::string out = kCsi;
  // With the prefix before it this clears the screen.
  out += "2J";
  out += Bulletin(league, table, [](const char* code) {
    std::string c = kCsi;
    c += code;
    c += 'm';
    return c;
  });
  return out;
}

std::string LeagueBulletinPath(const std::string& path) {
  if (path.empty()) return std::string();
  size_t slash = path.find_last_of("/\\");
  size_t start = slash == std::string::npos ? 0 : slash + 1;
  // A dot in a directory name is no extension: "/my.dir/SCORES" gives "/my.dir/LEAGUE", while
  // "/text/SCORES.ANS" gives "/text/LEAGUE.ANS".
  size_t dot = path.rfind('.');
  std::string ext = dot == std::string::npos || dot < start ? std::string() : path.substr(dot);
  std::string league = path.substr(0, start) + "LEAGUE" + ext;
  // Never over the high-score bulletin itself.
  return league == path ? path.substr(0, start) + "MGLEAGUE" + ext : league;
}

}  // namespace mossgate
