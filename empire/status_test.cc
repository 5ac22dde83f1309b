/*
 * Checks the exact text and colour codes that ShowStatus is expected to send to a remote caller.
 * The fixture sets up an empty game with two players and makes number 3 the current one, so that 5
 * can serve as the partner. Each test opens the remote side, edits player 3, calls ShowStatus and
 * compares what was sent.
 */
#include <gtest/gtest.h>

#include "empire/empire.h"
#include "testing/fakes.h"

namespace mossgate {
namespace {

using testing::kEsc;
using testing::Rig;
using testing::Visible;

class Status : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.EmptyGame();
    rig.AddPlayer(3, "JOHN DOE", "ACE", 5, 12);
    rig.AddPlayer(5, "JANE DOE", "PARTNER", 6, 12);
    rig.s().CurrentPlayer = 3;
  }
  Rig rig;
};

// The bold attribute 1 is expected only with the first colour; later codes carry the colour alone.
// " Credits: " has no code of its own because the cyan of " More Days" still holds.
TEST_F(Status, ExactBytesWithColours) {
  rig.OpenRemote(true);
  rig.door().MinutesLeft = 37;
  rig.game().player(3).TurnsLeft = 0;
  ShowStatus(rig.s());
  EXPECT_EQ(Visible(rig.TakeSent()),
            Visible("\r\n\r\n" + kEsc + "[1;36m Name of Commander: " + kEsc + "[33mACE\r\n" + kEsc +
                    "[36m Fighters in Main Fleet: " + kEsc + "[32m100\r\n" + kEsc + "[36m Cloaking Device: " +
                    kEsc + "[32m0" + kEsc + "[36m More Days\r\n Credits: " + kEsc + "[33m1000\r\n" + kEsc +
                    "[36m Ally: " + kEsc + "[33mNONE\r\n" + kEsc + "[36m Time Left: " + kEsc + "[33m37\r\n" +
                    kEsc + "[36m Turns Left: " + kEsc + "[33m0\r\n\r\n\r\n"));
}

// Only 5, a positive number of an existing player, shows an alias. The negative -5 must not be
// read as 5, no player 120 is set up, and -128 is the int8_t value whose negation does not fit the
// type.
TEST_F(Status, AllyIsThePartnersAliasOnlyForAPartner) {
  struct Case {
    int ally;
    std::string shown;
  } cases[] = {
      {NoAlly, "NONE"}, {-5, "NONE"}, {0, "NONE"}, {5, "PARTNER"}, {120, "NONE"}, {-128, "NONE"},
  };
  rig.OpenRemote(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ally);
    rig.game().player(3).Ally = static_cast<int8_t>(c.ally);
    rig.game().player(3).CloakDays = 6;
    ShowStatus(rig.s());
    std::string sent = rig.TakeSent();
    EXPECT_NE(sent.find(" Ally: " + c.shown + "\r\n Time Left: "), std::string::npos) << Visible(sent);
    EXPECT_NE(sent.find(" Cloaking Device: 6 More Days\r\n"), std::string::npos);
  }
}

}  // namespace
}  // namespace mossgate
