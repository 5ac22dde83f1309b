/*
 * Turns the sector map and the player slots into a ranked table on the player's screen.
 * ComputeScores fills a Scores indexed by slot, and its steps build on each other: sector worth,
 * then the player's own assets, then -1 for the dead, and ranks once the last score is final.
 * RankingOrder turns those ranks round into top-first positions, and ShowRankings prints one line
 * for each row.
 */
#include "scores/rankings.h"

#include "base/saturate.h"

namespace mossgate {

Scores ComputeScores(const GameState& g) {
  Scores sc;
  for (int x = 1; x <= MapWidth; ++x) {
    for (int y = 1; y <= MapHeight; ++y) {
      const Sector& sec = g.sector(x, y);
      int o = PlayerNumber(sec.Owner);
      // PlayerNumber gives 0 for owners outside the slots, which keeps o within the arrays.
      if (o == 0) continue;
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
    // Rank counts the listed players, itself included, whose score is no higher: 500, 500 and 90
    // give 3, 3 and 1, so RankingOrder puts them at 1, 1 and 3.
    int rank = 0;
    for (int k = 1; k <= MaxPlayers; ++k) {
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
      if (scores.Rank[p] != 0 && scores.Rank[p] == scores.N - r + 1) rows.push_back({r, p});
    }
  }
  return rows;
}

void ShowRankings(Door& d, const GameState& g) {
  d.DoorNewLines(2);
  d.DoorWrite("Ranking Players.");
  Scores sc = ComputeScores(g);
  d.DoorWrite(".");

  d.DoorNewLines(3);
  d.DoorColor(kLightBlue);
  d.DoorWrite("Name");
  d.DoorCursorRight(36);
  d.DoorWrite("Score");
  d.DoorCursorRight(8);
  d.DoorWriteLn("Sectors");
  d.DoorColor(kLightRed);
  d.DoorWrite(std::string(33, '-'));
  d.DoorCursorRight(7);
  d.DoorWrite(std::string(8, '-'));
  d.DoorCursorRight(5);
  d.DoorWriteLn(std::string(7, '-'));

  for (const RankedRow& row : RankingOrder(sc)) {
    int r = row.position;
    bool page_end = false;
    // r is a position, not a row count, so tied rows at a page multiple each pause; a PageLength
    // of 0 never matches because positions start at 1.
    for (int t = 1; t <= 5; ++t) page_end = page_end || r == int{d.PageLength} * t;
    if (page_end) d.DoorMore();
    d.DoorColor(kYellow);
    if (r <= 9) d.DoorWrite(" ");
    d.DoorWriteNum(r);
    d.DoorWrite(".  ");
    d.DoorColor(kLightGreen);
    const std::string& alias = g.player(row.player).Alias;
    d.DoorWrite(alias);
    int pad = kNameMax - static_cast<int>(alias.size());
    if (d.AnsiGraphics != 0) {
      d.DoorCursorRight(pad);
    } else {
      for (int i = 0; i < pad; ++i) d.DoorWrite(" ");
    }
    d.DoorColor(kWhite);
    std::string score = sc.Score[row.player] == -1 ? "Dead" : std::to_string(sc.Score[row.player]);
    d.DoorWrite(score);
    d.DoorColor(kLightMagenta);
    d.DoorCursorRight(15 - static_cast<int>(score.size()));
    d.DoorWriteNumLn(sc.SectorCount[row.player]);
  }
  d.DoorPause();
}

}  // namespace mossgate
