/*
 * Runs the league file's parser on the full text the shared boards supply and on short texts that
 * each hold one fault to look for. The address tests cover both reading an address and making the
 * flow file name from it. ReadLeague is tried on fake files, first with no league file and then
 * with an incomplete one.
 */
#include "league/league_file.h"

#include <gtest/gtest.h>

#include "testing/league_boards.h"

namespace mossgate {
namespace {

using testing::LeagueBoards;

TEST(LeagueFile, ReadsEverySettingAndLeavesThisBoardOutOfTheMembers) {
  LeagueBoards l;
  // Index 1 is address 21:1/101 and the name Board Number 2: indexes and nodes start at 0 and 100,
  // names at 1. The added lines make it a hub and give it a member behind 21:1/100.
  std::string text = l.LeagueText(1) + "hub yes\n";
  text += "member 21:2/7 via 21:1/100 " + HexText(l.PublicKey(0)) + " Far Away BBS\n";
  std::vector<std::string> faults;
  League league = ParseLeague(text, faults);
  ASSERT_EQ(faults, std::vector<std::string>{});
  EXPECT_EQ(league.name, "Mossy Rim");
  EXPECT_EQ(league.id, "MOSSRIM");
  EXPECT_EQ(league.address, (FtnAddress{21, 1, 101}));
  EXPECT_EQ(league.board, "Board Number 2");
  EXPECT_EQ(league.secret_key, "/keys/board1.key");
  EXPECT_EQ(league.outbound, "/out/1/");
  EXPECT_EQ(league.inbound, "/in/1/");
  EXPECT_TRUE(league.hub);
  // The two other boards and the far one; 21:1/101 itself is not among them.
  ASSERT_EQ(league.members.size(), 3u);
  EXPECT_EQ(league.members[0].address.Text(), "21:1/100");
  EXPECT_EQ(league.members[0].public_key, l.PublicKey(0));
  EXPECT_EQ(league.members[1].board, "Board Number 3");
  EXPECT_EQ(league.members[2].hub, (FtnAddress{21, 1, 100}));
  // Packets for the far board go to its hub, once.
  std::vector<FtnAddress> to = league.Destinations();
  // Three members but two destinations, since 21:2/7 shares the flow file of its hub.
  ASSERT_EQ(to.size(), 2u);
  EXPECT_EQ(to[0].Text(), "21:1/100");
  EXPECT_EQ(to[1].Text(), "21:1/102");
}

TEST(LeagueFile, FlowNamesAreNetAndNodeInHex) {
  EXPECT_EQ((FtnAddress{21, 1, 101}).FlowName(), "00010065");
  // 5020 is 139c in hex and 65535 is ffff, the highest node that fits the four digits. Zone 2
  // leaves no trace in the name.
  EXPECT_EQ((FtnAddress{2, 5020, 65535}).FlowName(), "139cffff");
  EXPECT_EQ(ParseFtnAddress("21:1/100@league"), (FtnAddress{21, 1, 100}));
  // Among them a missing part, zone 0, a point address, a net one above 65535, a sign and letters.
  for (const char* bad : {"", "21:1", "1/100", "0:1/1", "21:1/100.5", "21:65536/1", "21:-1/1", "a:b/c"})
    EXPECT_FALSE(ParseFtnAddress(bad)) << bad;
}

TEST(LeagueFile, NamesEachFaultWithItsLine) {
  LeagueBoards l;
  const std::string key = HexText(l.PublicKey(1));
  struct Case {
    std::string text;
    std::string fault;
  } cases[] = {
      {"", "'league' is missing"},
      {"league x\nleague y\n", "line 2: 'league' a second time"},
      {"id has blanks\n", "line 1: id needs 1 to 16 letters, digits, - or _"},
      {"address 21/1\n", "line 1: address '21/1' is not zone:net/node"},
      {"colour blue\n", "line 1: 'colour' is not a setting of the league file"},
      {"hub maybe\n", "line 1: hub is yes or no"},
      {"board " + std::string(36, 'B') + "\n", "line 1: board needs a name of 1 to 35 characters"},
      {"board a\x1b[2Jb\n", "line 1: holds a control byte"},
      {"member 21:1/101 sideways " + key + " B\n",
       "line 1: member 21:1/101: say direct or via HUB before the key"},
      {"member 21:1/101 direct abcd B\n", "line 1: member 21:1/101: the public key is not 64 hex digits"},
      {"member 21:1/101 direct " + key + "\n",
       "line 1: member 21:1/101 needs a board name of 1 to 35 characters"},
      {"member 21:1/101 direct " + key + " B\nmember 21:1/101 direct " + key + " C\n",
       "line 2: member 21:1/101 a second time"},
      {"member 21:1/101 via 21:1/9 " + key + " B\n", "line 1: the hub 21:1/9 is no direct member"},
      {"address 21:1/100\nmember 22:1/101 direct " + key + " B\n", "member 22:1/101 is not in zone 21"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> faults;
    ParseLeague(c.text, faults);
    // Most of these texts leave out required settings too, so other faults stand beside the one
    // wanted; the list is searched, not compared whole.
    EXPECT_NE(std::find(faults.begin(), faults.end(), c.fault), faults.end())
        << c.text << "\nwanted: " << c.fault << "\nfirst: " << (faults.empty() ? "" : faults[0]);
  }
  std::vector<std::string> faults;
  // Each required setting is there, so the list can be compared whole: the lack of members is the
  // single fault left.
  ParseLeague("league L\nid L\naddress 21:1/1\nboard B\nkey k\noutbound o\ninbound i\n", faults);
  EXPECT_EQ(faults, std::vector<std::string>{"no member besides this board"});
}

TEST(LeagueFile, NoFileIsNoLeague) {
  testing::FakeFiles files;
  League league;
  std::vector<std::string> faults;
  EXPECT_EQ(ReadLeague(files, league, faults), LeagueRead::kNone);
  // A lone league line is well formed, so the faults come from the settings that are missing, not
  // from the line itself.
  files.files[kLeagueFile] = "league only\n";
  EXPECT_EQ(ReadLeague(files, league, faults), LeagueRead::kFaulty);
  EXPECT_FALSE(faults.empty());
}

}  // namespace
}  // namespace mossgate
