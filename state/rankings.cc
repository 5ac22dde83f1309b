/*
 * Scores every player from the map and the player's own holdings, then ranks the named ones.
 * RankingOrder turns those ranks into display rows, best first.
 */
#include "state/rankings.h"

#include "state/saturate.h"

namespace mossgate {

Scores ComputeScores(const GameState& g) {
  Scores sc;
  for (int x = 1; x <= MapWidth; ++x) {
    for (int y = 1; y <= MapHeight; ++y) {
      const Sector& sec = g.sector(x, y);
      int o = PlayerNumber(sec.Owner);
      if (o == 0) continue;
      // Summed in 64 bits before SatAdd. The division drops the remainder: a CreditRate of 250
      // adds 2.
      int64_t worth = int64_t{30} + sec.SectorFighters + sec.CreditRate / 100 + sec.FighterRate;
      sc.Score[o] = SatAdd(sc.Score[o], worth);
      sc.SectorCount[o] += 1;
    }
  }
  for (int p = 1; p <= MaxPlayers; ++p) {
    const Player& pl = g.player(p);
    sc.Score[p] = SatAdd(sc.Score[p], int64_t{pl.Credits / 100} + pl.Fighters);
    if (pl.Alive == 0) sc.Score[p] = -1;
  }
  for (int p = 1; p <= MaxPlayers; ++p) {
    if (g.player(p).UserName.empty()) continue;
    ++sc.N;
    int rank = 0;
    for (int k = 1; k <= MaxPlayers; ++k) {
      // Counts the player too, so the best has rank N, and ties share the higher number: scores
      // 10, 20, 20 rank 1, 3, 3.
      if (!g.player(k).UserName.empty() && sc.Score[k] <= sc.Score[p]) ++rank;
    }
    sc.Rank[p] = rank;
  }
  return sc;
}

std::vector<RankedRow> RankingOrder(const Scores& scores) {
  std::vector<RankedRow> rows;
  for (int r = 1; r <= scores.N; ++r) {
    for (int p = 1; p <= MaxPlayers; ++p) {
      // Tied players share a row number and the next is skipped: ranks 1, 3, 3 give rows 1, 1, 3.
      if (scores.Rank[p] != 0 && scores.Rank[p] == scores.N - r + 1) rows.push_back({r, p});
    }
  }
  return rows;
}

// Not built yet: the rankings display comes with the main menu.
void ShowRankings(Session&) {}

}  // namespace mossgate
