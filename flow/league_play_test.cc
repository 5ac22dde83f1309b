/*
 * Plays a door session on the first board of a test league and checks what the league adds to it
 * and what it leaves alone. The fixture puts a second board's packet in the session's inbound
 * folder, so LeagueAtStart has something to take; the menu, the league screen, the mail and the
 * bulletins then work from what that call left in s.league and the files. A test that wants the
 * league calls WithSignatures before LeagueAtStart. The last test needs no door: it ranks a
 * hand-made league state with MakeLeagueTable.
 */
#include "flow/league_play.h"

#include <gtest/gtest.h>

#include "flow/main_menu.h"
#include "league/exchange.h"
#include "league/standings.h"
#include "testing/fakes.h"
#include "testing/league_boards.h"

namespace mossgate {
namespace {

using testing::AddPlayerTo;
using testing::LeagueBoards;
using testing::Rig;
using testing::Visible;

// A session on board 0 of a test league, its commander ACE; board 1 has
// sent a packet with its commanders and a letter for ACE.
class LeaguePlay : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.EmptyGame();
    rig.AddPlayer(1, "JOHN DOE", "ACE", 5, 12).Fighters = 300;
    rig.s().CurrentPlayer = 1;
    rig.OpenRemote(false);
    for (auto& [name, data] : boards.boards[0].files.files) rig.files.files[name] = data;
    rig.files.directories = boards.boards[0].files.directories;
    LeagueState other;
    other.outbox.push_back({"ZED", "ACE", {21, 1, 100}, {"Hello from two"}});
    // The letter travels by way of the stored state: SendPacket is handed board 1's files and not
    // this object, so the state has to be written first.
    ASSERT_EQ(WriteLeagueState(boards.boards[1].files, other), 0);
    GameState g;
    AddPlayerTo(g, 1, "Z", "ZED", 1, 1).Fighters = 50000;
    AddPlayerTo(g, 2, "Y", "YAK", 3, 3);
    LeagueEnv env{boards.boards[1].files, boards.signatures, boards.boards[1].clock};
    ASSERT_FALSE(SendPacket(env, boards.boards[1].league, g).failed);
    // The names carry the last two address numbers in hex, four digits each: 1 and 100 give
    // 00010064, 1 and 101 give 00010065. Copying the packet to /in/0 below does the delivery.
    std::string packet = boards.boards[1].files.Get("/out/1/mossgate/00010064/00010065-1.mgl");
    ASSERT_FALSE(packet.empty());
    rig.files.files["/in/0/00010065-1.mgl"] = packet;
  }
  void WithSignatures() { rig.platform->signatures = &boards.signatures; }

  Rig rig;
  LeagueBoards boards;
};

TEST_F(LeaguePlay, WithoutALeagueNothingIsShownOrWritten) {
  // A league file but no signatures, and signatures but no league file:
  // the menu, the key and the files stay as they were.
  rig.Play("", [&] { ShowMainMenu(rig.s()); });
  // Both menus that are compared follow an earlier showing, so nothing written on a first showing
  // alone can make them differ.
  const std::string menu = rig.Play("", [&] { ShowMainMenu(rig.s()); });
  auto files_before = rig.files.files;
  rig.Play("", [&] { LeagueAtStart(rig.s(), true); });
  EXPECT_EQ(rig.files.files, files_before);
  rig.files.files.erase(kLeagueFile);
  // Taken again after the erase, or the missing league file itself would count as a change.
  files_before = rig.files.files;
  WithSignatures();
  rig.Play("", [&] { LeagueAtStart(rig.s(), true); });
  EXPECT_TRUE(rig.s().league.empty());
  EXPECT_EQ(rig.Play("", [&] { ShowMainMenu(rig.s()); }), menu);
  // With s.league empty the key does nothing: only its echo and the line end that closes each
  // command come out.
  EXPECT_EQ(rig.Play("C\r", [&] { DispatchCommand(rig.s()); }), "C\r\n\r\n");
  EXPECT_FALSE(ScanLeagueMail(rig.s()));
  rig.Play("", [&] { WriteLeagueBulletins(rig.s(), "HISCORE.ANS", "HISCORE.TXT"); });
  EXPECT_EQ(rig.files.files, files_before);
}

TEST_F(LeaguePlay, TheStartSendsAndTakesAndTheScreenRanksEveryBoard) {
  WithSignatures();
  rig.Play("", [&] { LeagueAtStart(rig.s(), true); });
  EXPECT_EQ(rig.s().league, "Mossy Rim");
  // This board's packet for both members, and board 1's taken.
  EXPECT_FALSE(rig.files.Get("/out/0/mossgate/00010065/00010064-1.mgl").empty());
  // 102 is 66 in hex: the third board is served too, though no packet has come from it.
  EXPECT_FALSE(rig.files.Get("/out/0/00010066.flo").empty());
  EXPECT_FALSE(rig.files.Exists("/in/0/00010065-1.mgl"));
  EXPECT_NE(Visible(rig.Play("", [&] { ShowMainMenu(rig.s()); })).find("[C]ross-BBS League: Mossy Rim"),
            std::string::npos);
  std::string screen = Visible(rig.Play("C\r\r", [&] { DispatchCommand(rig.s()); }));
  // ZED's 50000 fighters rank above ACE's 300; YAK, given none here, comes last.
  size_t zed = screen.find(" 1.  ZED"), ace = screen.find(" 2.  ACE"), yak = screen.find(" 3.  YAK");
  ASSERT_NE(zed, std::string::npos) << screen;
  ASSERT_NE(ace, std::string::npos) << screen;
  ASSERT_NE(yak, std::string::npos) << screen;
  EXPECT_NE(screen.find("Board Number 2", zed), std::string::npos);
  EXPECT_NE(screen.find(" 1.  Board Number 2"), std::string::npos) << screen;
  EXPECT_NE(screen.find(" 2.  Board Number 1"), std::string::npos) << screen;

  rig.Play("", [&] { WriteLeagueBulletins(rig.s(), "BULL/HISCORE.ANS", "BULL/HISCORE.TXT"); });
  std::string plain = rig.files.Get("BULL/LEAGUE.TXT");
  EXPECT_NE(plain.find(" 1.  ZED"), std::string::npos) << plain;
  EXPECT_EQ(plain.find('\x1b'), std::string::npos);
  // The bulletin carries colour codes although this session was opened without them.
  EXPECT_NE(rig.files.Get("BULL/LEAGUE.ANS").find("\x1b[1;37mACE"), std::string::npos);
}

TEST_F(LeaguePlay, LettersAreShownOnceAtLoginAndWrittenToAnotherBoard) {
  WithSignatures();
  rig.Play("", [&] { LeagueAtStart(rig.s(), false); });
  bool shown = false;
  std::string seen = Visible(rig.Play(" ", [&] { shown = ScanLeagueMail(rig.s()); }));
  EXPECT_TRUE(shown);
  EXPECT_NE(seen.find("League Message From ZED of Board Number 2"), std::string::npos) << seen;
  EXPECT_NE(seen.find("Hello from two"), std::string::npos) << seen;
  EXPECT_FALSE(ScanLeagueMail(rig.s()));

  // To board 3's MOSS: the board's number in the list, the alias, a line.
  std::string wrote =
      Visible(rig.Play("C\rM\r2\rmoss\rSee you out there.\r\rS\r", [&] { DispatchCommand(rig.s()); }));
  // The number typed is the place in this list, not the board's own: Board Number 3 stands at 2.
  EXPECT_NE(wrote.find("2.  Board Number 3"), std::string::npos) << wrote;
  EXPECT_NE(wrote.find("it goes with the next league packet."), std::string::npos) << wrote;
  LeagueState state;
  int err = 0;
  ASSERT_EQ(ReadLeagueState(rig.files, state, err), StateRead::kRead);
  ASSERT_EQ(state.outbox.size(), 1u);
  EXPECT_EQ(state.outbox[0], (LeagueLetter{"ACE", "MOSS", {21, 1, 102}, {"See you out there."}}));
}

TEST(LeagueStandings, BoardsRankByTheirBestLivingCommander) {
  LeagueBoards l;
  LeagueState state;
  state.boards.push_back({{21, 1, 101}, 3, {}, {{"DEAD", 0, 0, 0, true}, {"LOW", 10, 1, 1, false}}});
  state.boards.push_back({{21, 1, 102}, 1, {}, {{"HIGH", 900, 5, 5, false}}});
  // Address 999 belongs to no member, so these 99999 fighters must not reach the table.
  state.boards.push_back({{21, 1, 999}, 1, {}, {{"GONE BOARD", 99999, 5, 5, false}}});
  state.winners = {{{21, 1, 101}, "first"}, {{21, 1, 102}, "second"}};
  GameState own;
  AddPlayerTo(own, 1, "A", "MID", 1, 1).Fighters = 100;
  LeagueTable t = MakeLeagueTable(l.boards[0].league, state, own);
  std::vector<std::string> order;
  for (const LeagueRow& r : t.commanders) order.push_back(r.commander.alias + "@" + r.board);
  EXPECT_EQ(order, (std::vector<std::string>{"HIGH@Board Number 3", "MID@Board Number 1",
                                             "LOW@Board Number 2", "DEAD@Board Number 2"}));
  // One row for each board: DEAD stands first in board 101's list, yet LOW, who is alive,
  // represents it.
  ASSERT_EQ(t.boards.size(), 3u);
  EXPECT_EQ(t.boards[0].board, "Board Number 3");
  EXPECT_EQ(t.boards[2].commander, "LOW");
  // The winners come out last entry first: "second" was added to the state after "first".
  EXPECT_EQ(t.winners.front(), (std::pair<std::string, std::string>{"Board Number 3", "second"}));
  EXPECT_EQ(LeagueBulletinPath("/bbs/HISCORE.ANS"), "/bbs/LEAGUE.ANS");
  // A score bulletin already named LEAGUE gets MGLEAGUE beside it, so the league's bulletin does
  // not overwrite it.
  EXPECT_EQ(LeagueBulletinPath("LEAGUE.TXT"), "MGLEAGUE.TXT");
  EXPECT_EQ(LeagueBulletinPath(""), "");
}

}  // namespace
}  // namespace mossgate
