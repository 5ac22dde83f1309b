/*
 * Runs the alliance commands as a chosen player and checks both what that caller is sent and what
 * the Ally, Credits and Fighters fields hold afterwards. As names the caller and types the keys,
 * and p reads or sets a player's record. A starting state is either reached through earlier
 * commands or written straight into Ally. The four-player game is built anew for each test, but
 * inside a test the state carries over from one As to the next.
 */
#include "empire/alliances.h"

#include <gtest/gtest.h>

#include <limits>

#include "empire/empire.h"
#include "testing/fakes.h"
#include "testing/two_commanders.h"

namespace mossgate {
namespace {

using testing::kEsc;
using testing::Rig;
using testing::Visible;

// ACE 1, BEE 2, CAT 3 alive and free; DOG 4 destroyed.
class Alliances : public testing::TwoCommanderGame {
 protected:
  Alliances() {
    rig.AddPlayer(3, "CY YOUNG", "CAT", 30, 9);
    rig.AddPlayer(4, "DEE DEE", "DOG", 1, 1).Alive = 0;
  }
  Player& p(int n) { return player(n); }
  // Runs f as player n with the keys typed; what the caller received.
  std::string As(int n, const std::string& keys, void (*f)(Session&)) {
    // The commands act for whoever CurrentPlayer names, so it must be set before Run. It stays set
    // afterwards until the next As.
    rig.s().CurrentPlayer = n;
    return Run(keys, f);
  }
};

// What ShowProposals sends when nobody has asked: line breaks and no pause, which is why these
// calls type no key.
const char kNoProposals[] = "\r\n\r\n\r\n";

TEST_P(Alliances, ProposalShownAtLoginThenAcceptedInTheMenu) {
  As(1, "2\r", AskAlly);
  EXPECT_EQ(p(1).Ally, -2);
  EXPECT_EQ(p(2).Ally, NoAlly);
  // The single x, without Enter, answers the closing pause.
  EXPECT_EQ(
      Visible(As(2, "x", ShowProposals)),
      Visible(
          "\r\n\r\n\r\nACE has Proposed an Aliance with you.\r\n\r\n\r\n"
          "You may accept any one of these by entering the [A]lly menu.\r\nPress any key to continue..."));
  // The y answers the proposal and the Q leaves the menu. A find result of 0 proves that the
  // question comes before any menu text.
  std::string sent = As(2, "y\rQ\r", AllyMenu);
  EXPECT_EQ(sent.find("ACE has Proposed an Aliance with you, do you accept? y\r\n\r\n\r\n"), 0u)
      << Visible(sent);
  EXPECT_EQ(p(1).Ally, 2);
  EXPECT_EQ(p(2).Ally, 1);
  // Partners are not told about proposals.
  EXPECT_EQ(Visible(As(2, "", ShowProposals)), Visible(kNoProposals));
}

TEST_P(Alliances, ProposalColoursAtLogin) {
  rig.OpenRemote(true);
  p(3).Ally = -1;
  // The first sequence carries 1 for bright along with the colour; later ones send the colour
  // alone, since brightness has not changed.
  EXPECT_EQ(Visible(As(1, "x", ShowProposals)),
            Visible("\r\n\r\n\r\n" + kEsc + "[1;31mCAT" + kEsc +
                    "[33m has Proposed an Aliance with you.\r\n\r\n\r\n" + kEsc +
                    "[36mYou may accept any one of these by entering the [A]lly menu.\r\n" + kEsc +
                    "[35mPress any key to continue..."));
}

TEST_P(Alliances, TwoProposalsToOnePlayerLowestFirst) {
  const std::string ask_ace = "ACE has Proposed an Aliance with you, do you accept? ";
  const std::string ask_cat = "CAT has Proposed an Aliance with you, do you accept? ";
  // Declining the first offers the next.
  p(1).Ally = -2;
  p(3).Ally = -2;
  EXPECT_EQ(Visible(As(2, "n\ry\r", AnswerProposals)), Visible(ask_ace + "n\r\n" + ask_cat + "y\r\n"));
  EXPECT_EQ(p(1).Ally, NoAlly);
  EXPECT_EQ(p(2).Ally, 3);
  EXPECT_EQ(p(3).Ally, 2);

  // Accepting the first leaves the second pending and not offered again.
  p(1).Ally = -2;
  // BEE is still CAT's partner from the first half and has to be freed, or no proposal would be
  // offered.
  p(2).Ally = NoAlly;
  p(3).Ally = -2;
  EXPECT_EQ(Visible(As(2, "Y\r", AnswerProposals)), Visible(ask_ace + "Y\r\n"));
  EXPECT_EQ(p(1).Ally, 2);
  EXPECT_EQ(p(2).Ally, 1);
  EXPECT_EQ(p(3).Ally, -2);
  // With a partner BEE is asked nothing, although CAT's field still holds -2.
  EXPECT_EQ(As(2, "", AnswerProposals), "");
  EXPECT_EQ(Visible(As(3, "", AskAlly)), Visible("\r\n\r\nYou have already Asked!\r\n"));
  EXPECT_EQ(p(3).Ally, -2);
  // CAT takes back its own proposal. BEE's field must stay 1, since it names ACE and CAT is no
  // partner of BEE.
  As(3, "y\r", BreakAlliance);
  EXPECT_EQ(p(3).Ally, NoAlly);
  EXPECT_EQ(p(2).Ally, 1);
}

TEST_P(Alliances, WithdrawnProposalLeavesTheTargetUntouched) {
  As(1, "3\r", AskAlly);
  EXPECT_EQ(Visible(As(1, "yes\r", BreakAlliance)),
            Visible("\r\n\r\nAre you sure that you want to break talks/relations with your ally? yes\r\n"
                    " You Have just Broken Relations\r\n"));
  EXPECT_EQ(p(1).Ally, NoAlly);
  EXPECT_EQ(p(3).Ally, NoAlly);
  EXPECT_EQ(Visible(As(3, "", ShowProposals)), Visible(kNoProposals));
}

TEST_P(Alliances, PendingProposalRefusesTransfersAndLocation) {
  p(1).Ally = -2;
  // No keys are typed in these four calls: each command has to refuse before it asks for an amount
  // or a player.
  EXPECT_EQ(Visible(As(1, "", SendCredits)), Visible("\r\n\r\n You Must have an Ally to Send Credits! \r\n"));
  EXPECT_EQ(Visible(As(1, "", SendFighters)),
            Visible("\r\n\r\n You Must have an Ally to Send Fighters! \r\n"));
  EXPECT_EQ(Visible(As(1, "", LocateAlly)), Visible("\r\n\r\n You don`t Have an Ally! \r\n"));
  EXPECT_EQ(Visible(As(1, "", AskAlly)), Visible("\r\n\r\nYou have already Asked!\r\n"));
  EXPECT_EQ(p(1).Ally, -2);
  EXPECT_EQ(p(1).Credits, 1000);
  EXPECT_EQ(p(2).Credits, 1000);
}

TEST_P(Alliances, BreakingAPartnershipFreesBothAndAnswerNoKeepsIt) {
  p(1).Ally = 2;
  p(2).Ally = 1;
  EXPECT_EQ(Visible(As(1, "\r", BreakAlliance)),
            Visible("\r\n\r\nAre you sure that you want to break talks/relations with your ally? \r\n"));
  EXPECT_EQ(p(1).Ally, 2);
  EXPECT_EQ(Visible(As(1, "", AskAlly)), Visible("\r\n\r\nYou already have an Ally!\r\n"));
  // The other partner may end it too, and one call clears both fields.
  As(2, "Y\r", BreakAlliance);
  EXPECT_EQ(p(1).Ally, NoAlly);
  EXPECT_EQ(p(2).Ally, NoAlly);
  // Either can propose again at once.
  As(1, "3\r", AskAlly);
  EXPECT_EQ(p(1).Ally, -3);
  EXPECT_EQ(Visible(As(2, "", BreakAlliance)), Visible("\r\n\r\n You haven`t even Asked an Empire yet!\r\n"));
}

TEST_P(Alliances, CandidateListAndUnacceptableChoicesAreSilent) {
  rig.AddPlayer(5, "ED", "EEL", 2, 2).Ally = -3;  // own proposal pending: listed
  rig.AddPlayer(6, "FAY", "FOX", 3, 3).Ally = 7;  // partner: not listed
  rig.AddPlayer(7, "GUS", "GNU", 4, 4).Ally = 6;
  // BEE and EEL are each followed by 40 - 3 = 37 spaces, the step to the second column. EEL is the
  // third entry and leaves its line open, so a line break must come before the question.
  const std::string list = "\r\n\r\nThese Players don`t have Allys\r\n\r\n2.  BEE" + std::string(37, ' ') +
                           "3.  CAT\r\n5.  EEL" + std::string(37, ' ') +
                           "\r\n Which do you want to be your Ally? <Number>: ";
  // 0 and 100 lie outside the player numbers, 1 is the caller, 4 is destroyed and 6 has a partner.
  // 5 is listed but, with its own proposal pending, is still refused. 65538 is 65536 + 2 and must
  // not wrap round to BEE.
  for (const char* answer : {"0", "100", "1", "4", "6", "5", "BEE", "", "-2", "65538"}) {
    SCOPED_TRACE(answer);
    EXPECT_EQ(Visible(As(1, std::string(answer) + "\r", AskAlly)), Visible(list + answer + "\r\n"));
    EXPECT_EQ(p(1).Ally, NoAlly);
    EXPECT_EQ(p(5).Ally, -3);
    EXPECT_EQ(p(6).Ally, 7);
  }
  EXPECT_EQ(Visible(As(1, "3\r", AskAlly)),
            Visible(list + "3\r\n\aYou have just proposed an Alliance with CAT\r\n\r\n\r\n"));
  EXPECT_EQ(p(1).Ally, -3);
  EXPECT_EQ(p(3).Ally, NoAlly);
}

TEST_P(Alliances, TransfersRepeatUntilValidAndSaturate) {
  p(1).Ally = 2;
  p(2).Ally = 1;
  // 2000 is more than ACE has and -1 is below zero, so each brings the holding and the question
  // again. 250 is taken, leaving 1000 - 250 = 750 against 1000 + 250 = 1250.
  EXPECT_EQ(Visible(As(1, "2000\r-1\r250\r", SendCredits)),
            Visible("\r\n\r\nYou have 1000 Credits\r\nEnter number of Credits to send to your ally: 2000\r\n"
                    "You have 1000 Credits\r\nEnter number of Credits to send to your ally: -1\r\n"
                    "You have 1000 Credits\r\nEnter number of Credits to send to your ally: 250\r\n"
                    "250 Credits Transferred!\r\n"));
  EXPECT_EQ(p(1).Credits, 750);
  EXPECT_EQ(p(2).Credits, 1250);
  EXPECT_EQ(Visible(As(1, "\r", SendFighters)),
            Visible("\r\n\r\nYou have 100 Fighters\r\nEnter number of Fighters to send to your ally: \r\n"
                    "0 Fighters Transferred!\r\n"));
  EXPECT_EQ(p(1).Fighters, 100);

  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  // BEE has room for 10 more before the 32-bit limit. Sending 100 takes all 100 from ACE and pins
  // BEE at the limit, so 90 are lost rather than the sum wrapping to a negative number.
  p(2).Fighters = kMax - 10;
  As(1, "100\r", SendFighters);
  EXPECT_EQ(p(1).Fighters, 0);
  EXPECT_EQ(p(2).Fighters, kMax);

  // A holding below 0 still lets the caller out with 0.
  p(1).Credits = -5;
  EXPECT_EQ(Visible(As(1, "1\r0\r", SendCredits)),
            Visible("\r\n\r\nYou have -5 Credits\r\nEnter number of Credits to send to your ally: 1\r\n"
                    "You have -5 Credits\r\nEnter number of Credits to send to your ally: 0\r\n"
                    "0 Credits Transferred!\r\n"));
  EXPECT_EQ(p(1).Credits, -5);
  EXPECT_EQ(p(2).Credits, 1250);
}

TEST_P(Alliances, TransferAndLocationColours) {
  rig.OpenRemote(true);
  p(1).Ally = 2;
  p(2).Ally = 1;
  EXPECT_EQ(Visible(As(1, "5\r", SendFighters)),
            Visible("\r\n\r\n" + kEsc + "[1;37mYou have " + kEsc + "[35m100" + kEsc +
                    "[37m Fighters\r\nEnter number of Fighters to send to your ally: " + kEsc + "[33m5\r\n" +
                    kEsc + "[36m5" + kEsc + "[37m Fighters Transferred!\r\n"));
  // Brightness is still on from the transfer before, so this one starts with 37 alone instead of
  // 1;37.
  EXPECT_EQ(Visible(As(1, "5\r", SendCredits)),
            Visible("\r\n\r\n" + kEsc + "[37mYou have " + kEsc + "[35m1000" + kEsc +
                    "[37m Credits\r\nEnter number of Credits to send to your ally: " + kEsc + "[33m5\r\n" +
                    kEsc + "[35m5" + kEsc + "[37m Credits Transferred!\r\n"));
  EXPECT_EQ(Visible(As(1, "", LocateAlly)),
            Visible("\r\n\r\n" + kEsc + "[37m You Ally is at: " + kEsc + "[36m20,3\r\n\r\n\r\n"));
}

TEST_P(Alliances, MenuTextExpertModeAndLeaving) {
  const std::string prompt = "\r\n\r\nAlly Menu:  Time: 100  Which: ";
  EXPECT_EQ(Visible(As(1, "q\r", AllyMenu)),
            Visible("\r\n\r\n" + std::string(35, ' ') +
                    "ALLY MENU\r\n\r\n"
                    "[A]sk Person to Join you   [B]reak Up Partnership     [C]redit Transfer\r\n"
                    "[F]ighter Transfer         [L]ocation of Ally         [Q]uit Ally Menu\r\n\r\n\r\n" +
                    prompt + "q\r\n"));
  EXPECT_FALSE(rig.s().QuitFlag);
  std::string sent = As(1, "X\rZ\rL\rQ\r", AllyMenu);
  // Equal first and last positions mean the title is sent at most once: after X switches expert
  // mode on, only the prompt follows an answer. Z names no command and just brings the prompt
  // again.
  EXPECT_EQ(sent.find("ALLY MENU"), sent.rfind("ALLY MENU"));
  EXPECT_NE(sent.find("Which: X\r\n" + prompt + "Z\r\n" + prompt +
                      "L\r\n\r\n\r\n You don`t Have an Ally! \r\n" + prompt + "Q\r\n"),
            std::string::npos)
      << Visible(sent);
  EXPECT_TRUE(rig.s().ExpertMode);
  EXPECT_FALSE(rig.s().QuitFlag);
}

TEST_P(Alliances, MenuColours) {
  rig.OpenRemote(true);
  rig.s().ExpertMode = false;
  std::string sent = As(1, "Q\r", AllyMenu);
  // Gaps of five and nine spaces are sent as cursor moves, [5C and [9C, while the gap of three
  // goes out as plain spaces. The full menu has to be drawn for this, hence ExpertMode off above.
  EXPECT_NE(sent.find(kEsc + "[33m[" + kEsc + "[32mA" + kEsc + "[33m]sk Person to Join you   [" + kEsc +
                      "[32mB" + kEsc + "[33m]reak Up Partnership" + kEsc + "[5C" + kEsc + "[33m[" + kEsc +
                      "[32mC" + kEsc + "[33m]redit Transfer\r\n" + kEsc + "[33m[" + kEsc + "[32mF" + kEsc +
                      "[33m]ighter Transfer" + kEsc + "[9C"),
            std::string::npos)
      << Visible(sent);
}

INSTANTIATE_TEST_SUITE_P(BothModes, Alliances, ::testing::Bool(), testing::ModeName);

}  // namespace
}  // namespace mossgate
