// What a board keeps of its league, in MOSSGATE.LGS beside the game: the
// last packet taken from each member (its sequence, its date, its
// commanders), the league's winners, the letters that came for this
// board's commanders and those waiting to go. One file, replaced whole, so
// that a packet is taken with everything in it or not at all.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "league/packet.h"

namespace mossgate {

class Files;

inline const char* const kLeagueStateFile = "MOSSGATE.LGS";
// The league's log: what was sent, taken and refused, and why.
inline const char* const kLeagueLogFile = "MOSSGATE.LLG";
// What the league keeps of its winners and its log.
constexpr size_t kLeagueWinnersKept = 100;
constexpr size_t kLeagueLogLines = 500;

struct BoardStandings {
  FtnAddress address;
  uint32_t sequence = 0;
  Date date;
  std::vector<Standing> standings;
};

struct LeagueWinner {
  FtnAddress board;
  std::string text;
};

// A letter for one of this board's commanders, and where it came from.
struct ArrivedLetter {
  FtnAddress from_board;
  LeagueLetter letter;
};

struct LeagueState {
  uint32_t sent = 0;        // the sequence of this board's last packet
  size_t history_sent = 0;  // lines of the winners' history already sent
  std::vector<BoardStandings> boards;
  std::vector<LeagueWinner> winners;  // oldest first
  std::vector<ArrivedLetter> inbox;
  std::vector<LeagueLetter> outbox;  // oldest first

  BoardStandings* Board(const FtnAddress& a);
  uint32_t LastSequence(const FtnAddress& a) const;
};

std::string LeagueStateText(const LeagueState& state);
// False for anything that is not a whole state file.
bool ParseLeagueState(std::string_view text, LeagueState& state);

enum class StateRead { kRead, kNone, kDamaged, kFailed };
// MOSSGATE.LGS; kNone leaves a fresh state. error: the error number of
// kFailed.
StateRead ReadLeagueState(Files& files, LeagueState& state, int& error);
// The error number.
int WriteLeagueState(Files& files, const LeagueState& state);

// Adds lines to the league's log, keeping its last kLeagueLogLines; the
// error number.
int AddToLeagueLog(Files& files, const std::vector<std::string>& lines);

}  // namespace mossgate
