/*
 * Plays days of a three-board league: a galaxy is sent as a packet, carried from one board's
 * outbound to another's inbound, and received. Boards 0, 1 and 2 are 21:1/100, 21:1/101 and
 * 21:1/102. What one step leaves for the next lies in each board's files, so the order of writing
 * a state, sending, carrying and receiving decides what a test sees. A letter must be in the
 * outbox on file before Send, and a packet must be carried before Receive. The tests then read
 * back the state, the log and the inbound.
 */
#include "league/exchange.h"

#include <gtest/gtest.h>

#include "days/winner.h"
#include "state/game_state.h"
#include "testing/league_boards.h"

namespace mossgate {
namespace {

using testing::LeagueBoards;

// A galaxy with one living commander of the given alias and one destroyed.
GameState Galaxy(const std::string& alias, int fighters) {
  GameState g;
  Player& p = g.player(1);
  p.UserName = "USER " + alias;
  p.Alias = alias;
  p.Alive = 1;
  p.Fighters = fighters;
  p.FleetX = 1;
  p.FleetY = 1;
  // This one owned sector is what the standings test expects back as sectors 1.
  g.sector(1, 1).Owner = 1;
  // A destroyed commander is still reported: the receiving board ends with two standings, this one
  // second and marked destroyed.
  Player& d = g.player(2);
  d.UserName = "GONE";
  d.Alias = "GONER";
  d.Alive = 0;
  return g;
}

class LeagueExchange : public ::testing::Test {
 protected:
  // Files and clock belong to one board, the signatures are shared by the three. LeagueEnv holds
  // references, so it must not outlive l.
  LeagueEnv Env(int i) { return LeagueEnv{l.boards[i].files, l.signatures, l.boards[i].clock}; }
  LeagueReport Send(int i, const GameState& g) {
    // SendPacket takes a non-const reference, which cannot bind to the temporary Env returns,
    // hence the named copy.
    LeagueEnv env = Env(i);
    return SendPacket(env, l.boards[i].league, g);
  }
  LeagueReport Receive(int i) {
    LeagueEnv env = Env(i);
    return ReceivePackets(env, l.boards[i].league);
  }
  LeagueState State(int i) {
    // Reads the state back from the board's file, so a test sees what was really written. The
    // check is an EXPECT because gtest's ASSERT macros need a function that returns void.
    LeagueState s;
    int err = 0;
    EXPECT_EQ(ReadLeagueState(l.boards[i].files, s, err), StateRead::kRead);
    return s;
  }
  std::string Inbound(int i) { return "/in/" + std::to_string(i) + "/"; }
  // Every board sends, every mailer carries to every other, every board takes.
  void Day() {
    // Fighters come to 100, 200 and 300, so a mix-up of boards shows. A failed ASSERT here leaves
    // Day alone; the calling test goes on.
    for (int i = 0; i < 3; ++i)
      ASSERT_FALSE(Send(i, Galaxy("CMDR" + std::to_string(i), 100 * (i + 1))).failed);
    for (int from = 0; from < 3; ++from) {
      for (int to = 0; to < 3; ++to) {
        if (from != to) {
          EXPECT_EQ(l.Carry(from, to), 1);
        }
      }
    }
    // All sending and carrying is done by now, so each board finds the packets of the two others.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Receive(i).taken, 2);
  }

  LeagueBoards l;
};

TEST_F(LeagueExchange, EveryBoardHoldsTheOthersStandings) {
  Day();
  LeagueState s = State(2);
  // Two, not three: a board's own standings are not among those it keeps of the others.
  ASSERT_EQ(s.boards.size(), 2u);
  EXPECT_EQ(s.boards[0].address.Text(), "21:1/100");
  EXPECT_EQ(s.boards[0].sequence, 1u);
  EXPECT_EQ(DateText(s.boards[0].date), "1996-06-15");
  ASSERT_EQ(s.boards[0].standings.size(), 2u);
  EXPECT_EQ(s.boards[0].standings[0].alias, "CMDR0");
  EXPECT_EQ(s.boards[0].standings[0].fighters, 100);
  EXPECT_EQ(s.boards[0].standings[0].sectors, 1);
  EXPECT_TRUE(s.boards[0].standings[1].destroyed);
  EXPECT_EQ(s.boards[1].standings[0].alias, "CMDR1");
  EXPECT_EQ(s.sent, 1u);
  // The flow file is gone with what it named; the inbound is empty again.
  EXPECT_TRUE(l.boards[2].files.List(Inbound(2)).empty());
  // A second day replaces each board's standings, and counts on.
  Day();
  // The sequence moves to 2 while the standings stay at two entries; added to the old ones they
  // would be four.
  EXPECT_EQ(State(2).boards[0].sequence, 2u);
  EXPECT_EQ(State(2).boards[0].standings.size(), 2u);
  // The packet's name is the sender's net and node in hex and then the sequence: net 1 is 0001,
  // node 100 is 0064, the second packet is -2.
  std::string log = l.boards[2].files.Get(kLeagueLogFile);
  EXPECT_NE(log.find("took 00010064-2.mgl from 21:1/100 sequence 2 of 1996-06-15: 2 commanders"),
            std::string::npos)
      << log;
}

TEST_F(LeagueExchange, LettersGoToTheBoardNamedAndObeyTheMailboxBounds) {
  // A letter from board 0 to board 2, one to board 1, and one back.
  LeagueState out;
  // The letters are put straight into the state file, since SendPacket picks them up from there
  // and not from the galaxy.
  out.outbox.push_back({"CMDR0", "CMDR2", {21, 1, 102}, {"Greetings", "from the rim"}});
  out.outbox.push_back({"CMDR0", "CMDR1", {21, 1, 101}, {"Only for you"}});
  ASSERT_EQ(WriteLeagueState(l.boards[0].files, out), 0);
  LeagueState back;
  back.outbox.push_back({"CMDR2", "CMDR0", {21, 1, 100}, {"And back"}});
  ASSERT_EQ(WriteLeagueState(l.boards[2].files, back), 0);
  Day();
  LeagueState s2 = State(2);
  // Two letters left board 0, but the one for 21:1/101 is not kept here.
  ASSERT_EQ(s2.inbox.size(), 1u);
  EXPECT_EQ(s2.inbox[0].from_board.Text(), "21:1/100");
  EXPECT_EQ(s2.inbox[0].letter.from, "CMDR0");
  EXPECT_EQ(s2.inbox[0].letter.lines, (std::vector<std::string>{"Greetings", "from the rim"}));
  ASSERT_EQ(State(1).inbox.size(), 1u);
  EXPECT_EQ(State(1).inbox[0].letter.lines[0], "Only for you");
  ASSERT_EQ(State(0).inbox.size(), 1u);
  EXPECT_EQ(State(0).inbox[0].letter.from, "CMDR2");
  // A sent letter must leave the outbox, or the next day's packet would carry it again.
  EXPECT_TRUE(State(0).outbox.empty());

  // A full mailbox takes no more: the packet is taken, the letter is not.
  LeagueState full = State(2);
  // Fills the mailbox of CMDR2 alone. The bound is for each commander, not for the board: the
  // letter to OTHER still gets in, which makes kMailboxSize + 1 in all.
  full.inbox.assign(kMailboxSize, {{21, 1, 101}, {"X", "CMDR2", {21, 1, 102}, {"old"}}});
  ASSERT_EQ(WriteLeagueState(l.boards[2].files, full), 0);
  // Starts from the state on file to keep its count of packets sent. With a fresh state the
  // numbering would begin again, and board 2 refuses a sequence it has already taken.
  LeagueState more = State(0);
  more.outbox.push_back({"CMDR0", "CMDR2", {21, 1, 102}, {"one more"}});
  more.outbox.push_back({"CMDR0", "OTHER", {21, 1, 102}, {"room for this"}});
  ASSERT_EQ(WriteLeagueState(l.boards[0].files, more), 0);
  ASSERT_FALSE(Send(0, Galaxy("CMDR0", 5)).failed);
  l.Carry(0, 2);
  LeagueReport r = Receive(2);
  EXPECT_EQ(r.taken, 1);
  ASSERT_EQ(State(2).inbox.size(), static_cast<size_t>(kMailboxSize) + 1);
  EXPECT_EQ(State(2).inbox.back().letter.to, "OTHER");
  EXPECT_NE(r.lines[0].find("1 letter dropped: the mailbox is full"), std::string::npos) << r.lines[0];
}

TEST_F(LeagueExchange, ABadPacketIsMovedAsideAndChangesNothing) {
  Day();
  const std::string before = l.boards[2].files.Get(kLeagueStateFile);
  // Board 0's next packet, copied before it is taken: then replayed.
  ASSERT_FALSE(Send(0, Galaxy("CMDR0", 7)).failed);
  l.Carry(0, 2);
  const std::string name = "00010064-2.mgl";
  const std::string packet = l.boards[2].files.Get(Inbound(2) + name);
  ASSERT_EQ(Receive(2).taken, 1);
  const std::string taken = l.boards[2].files.Get(kLeagueStateFile);
  // Shows that a good packet does change the state file, so that finding it unchanged after the
  // bad ones proves something.
  EXPECT_NE(taken, before);
  std::string forged = packet;
  // Turns 7 fighters into 8 and leaves the signature as it was. The piece replaced is 8 characters
  // long, tabs included, so the length of the packet stays the same.
  forged.replace(forged.find("\t7\talive"), 8, "\t8\talive");
  l.boards[2].files.files[Inbound(2) + name] = packet;
  l.boards[2].files.files[Inbound(2) + "forged.mgl"] = forged;
  // Half a packet, with the extension in capitals: it must still be seen as a packet, and refused
  // as one.
  l.boards[2].files.files[Inbound(2) + "short.MGL"] = packet.substr(0, packet.size() / 2);
  l.boards[2].files.files[Inbound(2) + "big.mgl"] = std::string(kPacketMaxBytes + 1, 'x');
  l.boards[2].files.files[Inbound(2) + "notes.txt"] = "not ours";
  LeagueReport r = Receive(2);
  EXPECT_EQ(r.taken, 0);
  // The replay, the forgery, the half and the oversized one; notes.txt is not counted.
  EXPECT_EQ(r.refused, 4);
  EXPECT_EQ(l.boards[2].files.Get(kLeagueStateFile), taken);
  const std::string log = l.boards[2].files.Get(kLeagueLogFile);
  for (const char* why : {"refused 00010064-2.mgl: sequence 2 from 21:1/100, already taken up to 2",
                          "refused forged.mgl: not signed by 21:1/100's key", "refused short.MGL: cut short",
                          "refused big.mgl: over 131072 bytes"})
    EXPECT_NE(log.find(why), std::string::npos) << why << "\n" << log;
  // Moved aside whole, nothing lost; what is not a packet stays.
  EXPECT_EQ(l.boards[2].files.Get(Inbound(2) + "refused/forged.mgl"), forged);
  EXPECT_EQ(l.boards[2].files.Get(Inbound(2) + "refused/" + name), packet);
  // The listing names no file below refused/, so packets moved there are not met again by the next
  // Receive.
  EXPECT_EQ(l.boards[2].files.List(Inbound(2)), std::vector<std::string>{"notes.txt"});
}

TEST_F(LeagueExchange, PacketsOfDaysMissedAreTakenOldestFirst) {
  LeagueState with_letter;
  // The letter goes out with the first of the two packets, so it arrives only if the older one is
  // taken too.
  with_letter.outbox.push_back({"CMDR0", "CMDR2", {21, 1, 102}, {"day one"}});
  ASSERT_EQ(WriteLeagueState(l.boards[0].files, with_letter), 0);
  ASSERT_FALSE(Send(0, Galaxy("CMDR0", 1)).failed);
  ASSERT_FALSE(Send(0, Galaxy("CMDR0", 2)).failed);
  // Named so that the newer one is listed first.
  l.Carry(0, 2);
  LeagueBoards::Rename(l.boards[2].files, Inbound(2) + "00010064-1.mgl", Inbound(2) + "z-1.mgl");
  LeagueReport r = Receive(2);
  // Taken as listed, sequence 2 would come first and sequence 1 would then be refused as already
  // taken, its letter with it. Sorted by sequence both are taken, and the newer standings, 2
  // fighters, are the ones that remain.
  EXPECT_EQ(r.taken, 2) << r.lines[0];
  EXPECT_EQ(State(2).boards[0].standings[0].fighters, 2);
  EXPECT_EQ(State(2).inbox.size(), 1u);
}

TEST_F(LeagueExchange, AKeyOthersCanReadOrADamagedStateStopsEverything) {
  l.signatures.open_to_others.insert(LeagueBoards::KeyPath(0));
  LeagueReport r = Send(0, Galaxy("CMDR0", 1));
  EXPECT_TRUE(r.failed);
  EXPECT_NE(r.lines[0].find("can be read by others than its owner: refused"), std::string::npos);
  // The key is refused before anything is written, so no half-made packet waits for the mailer.
  EXPECT_TRUE(l.boards[0].files.List("/out/0/").empty());

  ASSERT_FALSE(Send(1, Galaxy("CMDR1", 1)).failed);
  l.Carry(1, 2);
  // The count after sent is no number, so the state cannot be read. Receive must neither replace
  // the file nor touch the packet, which can then still be taken once the state is repaired.
  l.boards[2].files.files[kLeagueStateFile] = "MOSSGATE LEAGUE STATE 1\nsent x\nend\n";
  r = Receive(2);
  EXPECT_TRUE(r.failed);
  EXPECT_EQ(l.boards[2].files.Get(kLeagueStateFile), "MOSSGATE LEAGUE STATE 1\nsent x\nend\n");
  EXPECT_EQ(l.boards[2].files.List(Inbound(2)).size(), 1u);
}

TEST_F(LeagueExchange, AHubForwardsWhatItTakesToItsOtherMembers) {
  // Board 2 reaches board 0 only through board 1.
  std::string text = l.LeagueText(2);
  // 15 is the length of "21:1/100 direct". The new hub is a direct member in the same text, as
  // ParseLeague demands.
  text.replace(text.find("21:1/100 direct"), 15, "21:1/100 via 21:1/101");
  std::vector<std::string> faults;
  l.boards[2].league = ParseLeague(text, faults);
  ASSERT_TRUE(faults.empty());
  l.boards[1].league.hub = true;
  ASSERT_FALSE(Send(2, Galaxy("CMDR2", 1)).failed);
  // Board 0 is no destination of board 2 any more; the one packet goes to the hub.
  EXPECT_EQ(l.Carry(2, 0), 0);
  EXPECT_EQ(l.Carry(2, 1), 1);
  EXPECT_EQ(Receive(1).taken, 1);
  // Board 1 never calls Send here: receiving alone puts the forwarded packet into its outbound.
  EXPECT_EQ(l.Carry(1, 0), 1);
  EXPECT_EQ(Receive(0).taken, 1);
  // The standings are filed under the board that made the packet, not under the hub that passed it
  // on.
  EXPECT_EQ(State(0).boards[0].address.Text(), "21:1/102");
}

}  // namespace
}  // namespace mossgate
