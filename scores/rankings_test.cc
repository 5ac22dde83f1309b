/*
 * Checks the scores and ranks from ComputeScores, the list order from RankingOrder, and the screen
 * ShowRankings sends. The first tests compare numbers; the later ones open a plain or ANSI line,
 * type the keys for the pauses in advance and compare the bytes sent. The fixture opens no line
 * itself, so a test must call OpenRemote before Show.
 */
#include "scores/rankings.h"

#include <gtest/gtest.h>

#include "testing/fakes.h"

namespace mossgate {
namespace {

using testing::kEsc;
using testing::Rig;
using testing::Visible;

// Searches on from one character after a match, so overlapping matches count too.
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class Rankings : public ::testing::Test {
 protected:
  void SetUp() override { rig.EmptyGame(); }
  GameState& game() { return rig.game(); }
  // A living player whose score is exactly `score` (no sectors).
  void AddScored(int n, const std::string& alias, int32_t score) {
    // Fills the slot directly, not through AddPlayer, so the player gets no sector and the score
    // is the fighters alone.
    Player& p = game().player(n);
    p.UserName = "USER " + alias;
    p.Alias = alias;
    p.Alive = 1;
    p.Fighters = score;
    p.Credits = 0;
  }
  void AddDead(int n, const std::string& alias) {
    // With 5000 fighters a dead player would lead the list if the fleet still counted.
    AddScored(n, alias, 5000);
    game().player(n).Alive = 0;
  }
  std::string Show(int keys) {
    // The keys are typed before the screen runs, one for a pause: the -More- prompts plus the
    // final one.
    rig.serial.Type(std::string(static_cast<size_t>(keys), 'x'));
    rig.Run([&] { ShowRankings(rig.door(), rig.game()); });
    // Keys left over mean that fewer pauses came than the test expected.
    EXPECT_TRUE(rig.serial.incoming.empty()) << "a pause too few";
    return rig.TakeSent();
  }
  Rig rig;
};

TEST_F(Rankings, ScoreCountsSectorsCreditsAndFleetButNotStocks) {
  rig.AddPlayer(1, "NEW", "NEWBIE", 3, 4);
  Sector& home = game().sector(3, 4);
  home.SectorFighters = 20;
  home.CreditRate = 250;
  home.FighterRate = 3;
  // The stocks must leave no trace: 30 + 20 + 250 / 100 + 3 is 55, and AddPlayer's fleet adds 110,
  // which makes 165.
  home.StockCredits = 7000;
  home.StockFighters = 900;
  AddScored(2, "FLEET ONLY", 0);
  // 1999 / 100 is cut to 19, not rounded to 20.
  game().player(2).Credits = 1999;
  game().player(2).Fighters = 40;
  // Owners outside the slots count for nobody.
  game().sector(10, 10).Owner = -3;
  // The score arrays end at player 99, so an owner of -3 or 120 must be passed over and not used
  // as an index.
  game().sector(11, 10).Owner = 120;

  Scores sc = ComputeScores(game());
  EXPECT_EQ(sc.Score[1], 165);
  EXPECT_EQ(sc.SectorCount[1], 1);
  EXPECT_EQ(sc.Score[2], 19 + 40);
  EXPECT_EQ(sc.SectorCount[2], 0);
  EXPECT_EQ(sc.N, 2);
}

TEST_F(Rankings, TiesShareAPositionAndTheDeadComeLast) {
  AddScored(4, "BETA", 500);
  AddDead(2, "GHOST");
  AddScored(7, "ALPHA", 500);
  AddScored(9, "GAMMA", 90);
  AddDead(12, "SPOOK");
  game().sector(1, 1).Owner = 12;  // the dead keep their sectors' count
  game().sector(1, 2).Owner = 12;

  Scores sc = ComputeScores(game());
  EXPECT_EQ(sc.N, 5);
  EXPECT_EQ(sc.Score[2], -1);
  // The rank here is the number of listed players who score no more, the player included: 5 for
  // the tie, 3 for GAMMA, 2 for the dead. The position is N - rank + 1, so 1, 3 and 4.
  EXPECT_EQ(sc.Rank[4], 5);
  EXPECT_EQ(sc.Rank[7], 5);
  EXPECT_EQ(sc.Rank[9], 3);
  EXPECT_EQ(sc.Rank[2], 2);
  EXPECT_EQ(sc.Rank[12], 2);
  std::vector<std::pair<int, int>> rows;
  for (const RankedRow& r : RankingOrder(sc)) rows.emplace_back(r.position, r.player);
  // Positions 2 and 5 have no holder and are skipped; ties keep slot order.
  EXPECT_EQ(rows, (std::vector<std::pair<int, int>>{{1, 4}, {1, 7}, {3, 9}, {4, 2}, {4, 12}}));

  rig.OpenRemote(false);
  // A page length of 0 turns -More- off, so the final pause is the one that needs a key.
  rig.door().PageLength = 0;
  std::string sent = Show(1);
  // Fits a five-letter alias; BETA is one shorter and takes its extra blank in the text below.
  std::string pad(35 - 5, ' ');
  EXPECT_NE(
      sent.find(" 1.  BETA " + pad + "500" + std::string(12, ' ') + "0\r\n" + " 1.  ALPHA" + pad + "500"),
      std::string::npos)
      << Visible(sent);
  EXPECT_NE(sent.find(" 3.  GAMMA" + pad + "90"), std::string::npos);
  EXPECT_NE(sent.find(" 4.  SPOOK" + pad + "Dead" + std::string(11, ' ') + "2\r\n"), std::string::npos);
  EXPECT_EQ(sent.find(" 2.  "), std::string::npos);
}

TEST_F(Rankings, PlainRenderingExactBytes) {
  rig.AddPlayer(1, "NEW", "ACE", 3, 4);
  rig.OpenRemote(false);
  std::string sent = Show(1);
  // The name column is 40 wide in all three lines: 4 + 36, 33 + 7 and 5 + 3 + 32. The score is
  // 140: 30 for the sector, 110 for the fleet.
  EXPECT_EQ(Visible(sent), Visible("\r\n\r\nRanking Players..\r\n\r\n\r\nName" + std::string(36, ' ') +
                                   "Score" + std::string(8, ' ') + "Sectors\r\n" + std::string(33, '-') +
                                   std::string(7, ' ') + std::string(8, '-') + std::string(5, ' ') +
                                   std::string(7, '-') + "\r\n" + " 1.  ACE" + std::string(32, ' ') + "140" +
                                   std::string(12, ' ') + "1\r\nPress any key to continue..."));
}

TEST_F(Rankings, AnsiRenderingMovesTheCursorInsteadOfPadding) {
  rig.AddPlayer(1, "NEW", "ACE", 3, 4);
  rig.OpenRemote(true);
  std::string sent = Show(1);
  // The moves are as wide as the blanks of the plain screen: 36 and 8, 7 and 5, 32 and 12.
  EXPECT_EQ(Visible(sent),
            Visible("\r\n\r\nRanking Players..\r\n\r\n\r\n" + kEsc + "[34mName" + kEsc + "[36CScore" + kEsc +
                    "[8CSectors\r\n" + kEsc + "[1;31m" + std::string(33, '-') + kEsc + "[7C" +
                    std::string(8, '-') + kEsc + "[5C" + std::string(7, '-') + "\r\n" + kEsc + "[33m 1.  " +
                    kEsc + "[32mACE" + kEsc + "[32C" + kEsc + "[37m140" + kEsc + "[35m" + kEsc + "[12C1\r\n" +
                    kEsc + "[35mPress any key to continue..."));
}

TEST_F(Rankings, AFullLengthAliasGetsNoBlanks) {
  std::string alias(35, 'Z');
  AddScored(1, alias, 7);
  rig.OpenRemote(false);
  std::string sent = Show(1);
  // Alias and score touch, since 35 - 35 leaves no gap; the score column is 15 wide here, so 14
  // blanks follow one digit.
  EXPECT_NE(sent.find(" 1.  " + alias + "7" + std::string(14, ' ') + "0\r\n"), std::string::npos)
      << Visible(sent);
}

TEST_F(Rankings, PagesBeforeEveryRowAtAPageMultipleUpToFive) {
  struct Case {
    // Pauses go by position, not by rows sent: thirty tied rows at position 1 never reach 23,
    // while two rows at position 2 pause twice.
    int page_length;
    std::vector<int32_t> scores;
    int mores;
  } cases[] = {
      {23, std::vector<int32_t>(30, 0), 0},  // one tie: every row at position 1
      {0, {}, 0},
      {2, {900, 500, 500}, 2},  // two rows at position 2
      {2, {}, 5},               // 13 distinct scores: 2, 4, ... 10, not 12
      {-2, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page_length);
    // Clears the players of the case before, who would otherwise stay in the list.
    rig.EmptyGame();
    std::vector<int32_t> scores = c.scores;
    if (scores.empty()) {
      // A case without scores gets 13 distinct ones, so positions run from 1 to 13 without ties.
      for (int i = 0; i < 13; ++i) scores.push_back(1000 - i);
    }
    for (size_t i = 0; i < scores.size(); ++i) {
      AddScored(static_cast<int>(i) + 1, std::string("P").append(std::to_string(i + 1)), scores[i]);
    }
    rig.OpenRemote(false);
    rig.door().PageLength = static_cast<int16_t>(c.page_length);
    std::string sent = Show(c.mores + 1);
    EXPECT_EQ(Count(sent, "-More-"), static_cast<size_t>(c.mores));
  }
  // The pause comes before the row at the page position.
  rig.EmptyGame();
  // Of the positions 1 to 30 just 23 is a multiple of the page length, so two keys suffice.
  for (int i = 1; i <= 30; ++i) AddScored(i, std::string("P").append(std::to_string(i)), 1000 - i);
  rig.OpenRemote(false);
  rig.door().PageLength = 23;
  std::string sent = Show(2);
  EXPECT_EQ(Count(sent, "-More-"), 1u);
  // The leading 0 is the sector count that ends row 22, which shows where the prompt falls.
  EXPECT_NE(sent.find("0\r\n-More-\r\n23.  P23"), std::string::npos) << Visible(sent);
}

}  // namespace
}  // namespace mossgate
