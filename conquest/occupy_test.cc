/*
 * Runs OccupySector from a neutral sector beside the fleet's home and checks the dialogue, the
 * losses and who owns the sector afterwards. Combat is made predictable by a script of random
 * draws, and the Occupy helper insists that a run uses exactly those draws. The tests go from
 * refusals and a declined question to captures, retreat and defeat, looking at both the game in
 * memory and the saved one.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "conquest/conquest.h"
#include "testing/fakes.h"
#include "testing/two_commanders.h"

namespace mossgate {
namespace {

using testing::kEsc;
using testing::Rig;
using testing::Visible;

class OccupyTest : public testing::TwoCommanderGame {
 protected:
  // The fleet stands next to its home, in a neutral sector.
  OccupyTest() { me().FleetX = 6; }
  // The constructor changes only the fleet's column, so the sector is found at column 6 on the
  // home row, 12.
  Sector& here() { return sector(6, 12); }
  // Runs OccupySector with the keys typed; what the caller received. Every
  // draw must come from the script.
  std::string Occupy(const std::string& keys) {
    // Draws made so far plus those waiting in the script. Ending on this number means that the
    // script was used up and nothing was drawn beyond it.
    size_t draws = rig.random.asked.size() + rig.random.script.size();
    std::string sent = Run(keys, OccupySector);
    EXPECT_EQ(rig.random.asked.size(), draws);
    return sent;
  }
  int32_t SavedOwner() { return Saved().sector(6, 12).Owner; }
};

TEST_P(OccupyTest, NeutralSectorDialogueBytes) {
  rig.door().AnsiGraphics = 1;
  here().SectorFighters = 2;
  // Stock and rate get values of their own so that a capture which touched them would show.
  here().StockCredits = 40;
  here().CreditRate = 3;
  // The two draws bring the 2 defenders down to none while the single attacker is unhurt, so the
  // output reports losses of 0 and 2.
  rig.random.script = {1, 1};
  // 0 and more than the fleet holds are asked again.
  std::string sent = Occupy("y\ra\r0\r101\r1\r");
  const std::string prompt = "How many Fighters do you want to attack with: [CR = ALL] ";
  EXPECT_EQ(
      Visible(sent),
      Visible("\r\n\r\n" + kEsc + "[1;37mThis is a Neutral Sector with " + kEsc + "[36m2" + kEsc +
              "[37m Fighters\r\nDo you want to Occupy this sector? y\r\n" + "\r\n" + kEsc + "[37mYou have " +
              kEsc + "[36m100" + kEsc + "[37m Fighters\r\n" + kEsc + "[37mYour Opponent has " + kEsc +
              "[34m2" + kEsc + "[37m Fighters\r\n\r\n" + kEsc + "[36m A]ttack,  R]etreat :a\r\n" + prompt +
              "0\r\n" + prompt + "101\r\n" + prompt + "1\r\n" + "\r\nAttack in progress\r\n" + kEsc +
              "[36mYou lost " + kEsc + "[33m0" + kEsc + "[36m Fighters\r\n" + kEsc +
              "[34mYour Opponent lost " + kEsc + "[33m2" + kEsc + "[34m Fighters\r\n" + kEsc + "[33m" +
              "\r\n" + "\r\nCongratuations, you just got controll of the sector!\r\n" + "\r\n\r\n"));
  EXPECT_EQ(here().Owner, 1);
  EXPECT_EQ(SavedOwner(), 1);
  // Only the owner changes.
  EXPECT_EQ(here().StockCredits, 40);
  EXPECT_EQ(here().CreditRate, 3);
  EXPECT_EQ(me().FleetX, 6);
}

TEST_P(OccupyTest, HeldSectorDescriptionAndNoThanks) {
  rig.door().AnsiGraphics = 1;
  here().Owner = 2;
  here().SectorFighters = 30;
  EXPECT_EQ(Visible(Occupy("n\r")),
            Visible("\r\n\r\n" + kEsc + "[1;37m" + kEsc + "[33mYou have " + kEsc + "[32m100" + kEsc +
                    "[33m Fighters.\r\n" + kEsc + "[36mThis Sector is occupied by " + kEsc + "[33mBEE" +
                    kEsc + "[36m with " + kEsc + "[37m30" + kEsc +
                    "[36m Fighters\r\nDo you want to Occupy this sector? n\r\n\r\n\r\n"));
  EXPECT_EQ(here().Owner, 2);
  // Declining must not store anything during the command.
  ExpectSavedOnlyAtTheEnd();
}

TEST_P(OccupyTest, RefusalsComeInTheirOrder) {
  // The rows with two possible refusals fix their order: no fighters wins over both others, and
  // owning the sector wins over an Ally that names the player itself. Ally -2 is no alliance, and
  // Ally 0 does not turn a neutral sector into an ally's.
  struct Case {
    int32_t fighters;
    int owner;
    int ally;
    const char* line;  // nullptr: no refusal
  } cases[] = {
      {0, 1, NoAlly, "Come on!  You don`t have any fighters to attack with!"},
      {0, 2, 2, "Come on!  You don`t have any fighters to attack with!"},
      {100, 1, NoAlly, "You have controll of this sector already!"},
      {100, 1, 1, "You have controll of this sector already!"},
      {100, 2, 2, "You Cannot Occupy your Allys Sector!"},
      {100, 2, -2, nullptr},
      {100, 0, 0, nullptr},
      {100, 2, NoAlly, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.fighters) + " " + std::to_string(c.owner) + " " + std::to_string(c.ally));
    me().Fighters = c.fighters;
    me().Ally = static_cast<int8_t>(c.ally);
    here().Owner = static_cast<int8_t>(c.owner);
    here().SectorFighters = 5;
    // A refusal reads no answer, so nothing is typed for it; the other rows decline the question.
    std::string sent = Occupy(c.line ? "" : "n\r");
    if (c.line) {
      EXPECT_EQ(Visible(sent), Visible("\r\n\r\n" + std::string(c.line) + "\r\n\r\n\r\n"));
    } else {
      EXPECT_NE(sent.find("Do you want to Occupy this sector? n"), std::string::npos) << Visible(sent);
    }
    EXPECT_EQ(here().Owner, c.owner);
  }
}

// With no defenders left the sector falls after whatever the first answer is.
TEST_P(OccupyTest, AnUndefendedSectorIsTakenAtOnce) {
  // Even a retreat or an unknown answer captures here, because OccupySector looks at the defenders
  // left and not at the answer.
  for (std::string answer : {"r\r", "x\r", "\r", "a\r1\r"}) {
    SCOPED_TRACE(answer);
    here().Owner = 2;
    here().SectorFighters = 0;
    std::string sent = Occupy("y\r" + answer);
    size_t first = sent.find(" A]ttack,  R]etreat :");
    ASSERT_NE(first, std::string::npos);
    // Searching from just after the first prompt proves that a second one never appears.
    EXPECT_EQ(sent.find(" A]ttack,  R]etreat :", first + 1), std::string::npos)
        << "the status and its prompt come once: " << Visible(sent);
    EXPECT_TRUE(sent.ends_with("\r\n\r\nCongratuations, you just got controll of the sector!\r\n\r\n\r\n"))
        << Visible(sent);
    // The fleet still has fighters, so the out-of-fighters line must stay away.
    EXPECT_EQ(sent.find("I am sorry"), std::string::npos);
    EXPECT_EQ(here().Owner, 1);
    EXPECT_EQ(SavedOwner(), 1);
  }
  // With nobody to fight, none of the four answers may cause a random draw.
  EXPECT_TRUE(rig.random.asked.empty());
}

TEST_P(OccupyTest, ALastExchangeThatEmptiesBothSidesStillTakesTheSector) {
  me().Fighters = 1;
  here().SectorFighters = 1;
  // One fighter meets one defender, and this single draw removes both. The empty answer after the
  // attack key sends the whole fleet in.
  rig.random.script = {2};
  std::string sent = Occupy("y\ra\r\r");
  EXPECT_TRUE(
      sent.ends_with("Your Opponent lost 1 Fighters\r\n\r\n"
                     "\r\nI am sorry, but you are all out of fighters.\r\n"
                     "\r\nCongratuations, you just got controll of the sector!\r\n\r\n\r\n"))
      << Visible(sent);
  EXPECT_EQ(me().Fighters, 0);
  EXPECT_EQ(here().Owner, 1);
}

TEST_P(OccupyTest, RetreatOrDefeatLeavesTheSectorWithItsOwner) {
  here().Owner = 2;
  here().SectorFighters = 300;
  // 3 of 5 fighters go in and fall to two hits of 2, taking 1 defender.
  rig.random.script = {1, 0, 0};
  me().Fighters = 5;
  std::string sent = Occupy("y\ra\r3\rr\r");
  EXPECT_NE(sent.find("You lost 3 Fighters\r\nYour Opponent lost 1 Fighters"), std::string::npos)
      << Visible(sent);
  EXPECT_EQ(sent.find("I am sorry"), std::string::npos);
  // Of 5 fighters, 3 went in and were lost, which leaves 2; the defenders fell from 300 to 299.
  EXPECT_EQ(me().Fighters, 2);
  EXPECT_EQ(here().SectorFighters, 299);
  EXPECT_EQ(here().Owner, 2);

  // Then everything that is left: the fleet is gone, the sector stays.
  rig.random.script = {0};
  // The empty answer commits the 2 remaining fighters, and one hit destroys both. The loss is
  // announced, but 299 defenders keep the sector from changing hands.
  sent = Occupy("y\ra\r\r");
  EXPECT_TRUE(sent.ends_with("\r\n\r\nI am sorry, but you are all out of fighters.\r\n\r\n\r\n"))
      << Visible(sent);
  EXPECT_EQ(me().Fighters, 0);
  EXPECT_EQ(here().SectorFighters, 299);
  EXPECT_EQ(here().Owner, 2);
  // Defeat does not move the fleet out of the sector.
  EXPECT_EQ(me().FleetX, 6);
  ExpectSavedOnlyAtTheEnd();
}

INSTANTIATE_TEST_SUITE_P(BothModes, OccupyTest, ::testing::Bool(), testing::ModeName);

}  // namespace
}  // namespace mossgate
