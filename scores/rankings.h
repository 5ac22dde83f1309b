// Scores, sector counts and ranks of the players, and the order in which
// the rankings and the bulletins list them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "door/door.h"
#include "state/game_state.h"

namespace mossgate {

struct Scores {
  // Indexed by player 1..99; Score is -1 ("Dead") for a player not alive.
  std::array<int32_t, MaxPlayers + 1> Score{};
  std::array<int32_t, MaxPlayers + 1> SectorCount{};
  // Listed players (non-empty UserName) only; 0 for the others.
  std::array<int32_t, MaxPlayers + 1> Rank{};
  int N = 0;  // number of listed players
};

struct RankedRow {
  int position;  // 1..N; equal scores share a position
  int player;
};

Scores ComputeScores(const GameState& g);
// Rows in list order: position r from 1 to N, and within it the players of
// Rank N - r + 1 in slot order. Positions nobody holds are skipped.
std::vector<RankedRow> RankingOrder(const Scores& scores);

// The main-menu command R: the rankings of g, paged, then a pause.
void ShowRankings(Door& d, const GameState& g);

}  // namespace mossgate
