/*
 * Tests that a packet survives writing and reading, that the writer cleans and cuts what breaks a
 * bound, and that the reader refuses bad packets with the expected reason and words. Board 0 of
 * LeagueBoards is the usual sender, and board 2 supplies the league for the reading side. For the
 * refusals, Body and Signed build the text by hand, so that a packet can be wrong in one way and
 * still carry a valid signature.
 */
#include "league/packet.h"

#include <gtest/gtest.h>

#include "testing/league_boards.h"

namespace mossgate {
namespace {

using testing::LeagueBoards;

Packet SamplePacket() {
  Packet p;
  p.league = "MOSSRIM";
  p.from = {21, 1, 100};
  p.sequence = 7;
  p.date = {3, 1, 2027};
  p.standings = {{"ZED", 1200, 14, 900, false}, {"OLD \xe9", 0, 0, 0, true}};
  p.winners = {"01-02-2027  KAREN won the galaxy"};
  // The empty middle line is written as "line " with nothing after the blank and must come back as
  // an empty line.
  p.letters = {{"ZED", "MOSS", {21, 1, 102}, {"Hello from the rim,", "", "see you."}}};
  return p;
}

// Packet bytes of board 0 signed with board signer's key.
std::string Signed(LeagueBoards& l, const std::string& body, int signer = 0) {
  std::string secret;
  int err = 0;
  l.signatures.ReadSecretKey(LeagueBoards::KeyPath(signer), secret, err);
  // Signs body exactly as given, so a body meant to pass must already finish with its "end" line.
  // Another signer makes a forgery by a different board's key.
  return body + "signature " + HexText(l.signatures.Sign(body, secret)) + "\n";
}

std::string Body(const std::string& lines, const std::string& from = "21:1/100",
                 const std::string& seq = "7") {
  return "MOSSGATE LEAGUE 1\nleague MOSSRIM\nfrom " + from + "\nsequence " + seq + "\ndate 2027-01-03\n" +
         lines + "end\n";
}

// last is handed back for whatever address is asked; the default 0 lets sequence 7 through.
PacketCheck Check(LeagueBoards& l, std::string_view data, uint32_t last = 0) {
  Packet p;
  return ReadPacket(
      data, l.boards[2].league, l.signatures, [&](const FtnAddress&) { return last; }, p);
}

TEST(LeaguePacket, ReadsBackWhatWasWritten) {
  LeagueBoards l;
  std::string secret;
  int err = 0;
  l.signatures.ReadSecretKey(LeagueBoards::KeyPath(0), secret, err);
  std::string bytes = WritePacket(SamplePacket(), l.signatures, secret);
  // Net 1 and node 100 in hex are 0001 and 0064; the zone is left out and the sequence stays
  // decimal.
  EXPECT_EQ(PacketFileName({21, 1, 100}, 7), "00010064-7.mgl");
  Packet back;
  PacketCheck check = ReadPacket(
      bytes, l.boards[2].league, l.signatures, [](const FtnAddress&) { return 6u; }, back);
  ASSERT_EQ(check.refusal, Refusal::kTaken) << check.why;
  Packet want = SamplePacket();
  EXPECT_EQ(back.from, want.from);
  EXPECT_EQ(back.sequence, 7u);
  EXPECT_EQ(DateText(back.date), "2027-01-03");
  EXPECT_EQ(back.standings, want.standings);
  EXPECT_EQ(back.winners, want.winners);
  EXPECT_EQ(back.letters, want.letters);
}

TEST(LeaguePacket, WritesOnlyPrintableTextWithinItsBounds) {
  LeagueBoards l;
  Packet p = SamplePacket();
  p.standings[0].alias = "EVIL\x1b[2J\tTAB\r\n";
  // Of 12 lines of 101 bytes, 10 lines of 72 come back. The 0x07 stands after the cut, so the
  // alias above is what tests the dropping of control bytes.
  p.letters[0].lines = std::vector<std::string>(12, std::string(100, 'x') + "\x07");
  // Makes 150 standings. The writer must stop at 99 by itself, since the reader refuses a packet
  // with a 100th.
  p.standings.resize(150, Standing{"FILLER", 1, 1, 1, false});
  std::string bytes = WritePacket(p, l.signatures, l.PublicKey(0));
  Packet back;
  ASSERT_EQ(ReadPacket(
                bytes, l.boards[2].league, l.signatures, [](const FtnAddress&) { return 0u; }, back)
                .refusal,
            Refusal::kTaken);
  EXPECT_EQ(back.standings[0].alias, "EVIL[2JTAB");
  EXPECT_EQ(back.standings.size(), kPacketCommanders);
  ASSERT_EQ(back.letters[0].lines.size(), kLetterLines);
  EXPECT_EQ(back.letters[0].lines[0], std::string(kLetterLineMax, 'x'));
}

TEST(LeaguePacket, RefusesEachBadPacketWhole) {
  LeagueBoards l;
  const std::string good = Signed(l, Body("commander 10\t1\t5\talive\tZED\n"));
  // The unchanged packet must pass first; otherwise the cases derived from it would prove nothing
  // about their own fault.
  ASSERT_EQ(Check(l, good).refusal, Refusal::kTaken);
  std::string stranger_key;
  l.signatures.MakeKeyPair("/keys/stranger", stranger_key);
  // The words are compared as well as the refusal, so each case must fail at the check it names
  // and not at an earlier one. In "another league", position 25 is the 18 bytes of the first line
  // plus the 7 of "league ", and the name is replaced before signing so that the signature is not
  // what is wrong.
  struct Case {
    const char* what;
    std::string data;
    Refusal refusal;
    std::string why;
    uint32_t last = 0;
  } cases[] = {
      {"oversized", good + std::string(kPacketMaxBytes, '#'), Refusal::kOversized, "over 131072 bytes"},
      {"empty", "", Refusal::kCutShort, "cut short: it does not end in its signature"},
      {"cut in the signature", good.substr(0, good.size() - 10), Refusal::kCutShort,
       "cut short: it does not end in its signature"},
      {"cut before end", good.substr(0, good.find("end\n")), Refusal::kCutShort,
       "cut short: it does not end in its signature"},
      {"control byte", Signed(l, Body("commander 10\t1\t5\talive\tZ\x1b[5mED\n")), Refusal::kControlByte,
       "a control byte in its text"},
      {"tab in a winner", Signed(l, Body("winner 01-02-2027  KAREN\twon\n")), Refusal::kControlByte,
       "a control byte in its text"},
      {"tab in a letter", Signed(l, Body("letter ZED\tANN\t21:1/101\t1\nline hi\tthere\n")),
       Refusal::kControlByte, "a control byte in its text"},
      {"another league", Signed(l, Body("").replace(25, 7, "OTHERLG")), Refusal::kOtherLeague,
       "of the league 'OTHERLG', not MOSSRIM"},
      {"not a member", Signed(l, Body("", "21:1/999")), Refusal::kNotMember, "from 21:1/999, not a member"},
      {"forged", Signed(l, Body("commander 99999\t1\t5\talive\tZED\n"), 1), Refusal::kBadSignature,
       "not signed by 21:1/100's key"},
      {"changed after signing",
       [&] {
         std::string d = good;
         // Turns the score 10 into 90, which is still a proper commander line, so only the
         // signature gives the change away.
         d[d.find("10\t")] = '9';
         return d;
       }(),
       Refusal::kBadSignature, "not signed by 21:1/100's key"},
      {"replayed", good, Refusal::kReplayed, "sequence 7 from 21:1/100, already taken up to 7", 7},
      {"older", good, Refusal::kReplayed, "sequence 7 from 21:1/100, already taken up to 9", 9},
      {"damaged line", Signed(l, Body("commander ten\t1\t5\talive\tZED\n")), Refusal::kDamaged,
       "damaged at line 6: not a commander"},
      {"a letter cut", Signed(l, Body("letter A\tB\t21:1/102\t2\nline one\n")), Refusal::kDamaged,
       "damaged at line 6: not a whole letter"},
      {"unknown line", Signed(l, Body("cheat 1000000\n")), Refusal::kDamaged,
       "damaged at line 6: not a line of a packet"},
      {"too many commanders", Signed(l, Body([] {
                                       std::string s;
                                       for (int i = 0; i < 100; ++i)
                                         s += "commander 1\t1\t1\talive\tC" + std::to_string(i) + "\n";
                                       return s;
                                     }())),
       Refusal::kDamaged, "damaged at line 105: more than 99 commanders"},
      {"sequence zero", Signed(l, Body("", "21:1/100", "0")), Refusal::kDamaged,
       "damaged at line 4: no sequence number"},
  };
  for (const Case& c : cases) {
    PacketCheck check = Check(l, c.data, c.last);
    EXPECT_EQ(check.refusal, c.refusal) << c.what << ": " << check.why;
    EXPECT_EQ(check.why, c.why) << c.what;
  }
}

}  // namespace
}  // namespace mossgate
