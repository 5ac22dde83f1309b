#include <gtest/gtest.h>

#include "empire/empire.h"
#include "testing/fakes.h"

namespace mossgate {
namespace {

using testing::Rig;
using testing::Visible;

const std::string E = "\x1b";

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

TEST_F(Status, ExactBytesWithColours) {
  rig.OpenRemote(true);
  rig.door().MinutesLeft = 37;
  rig.s().me().TurnsLeft = 0;
  ShowStatus(rig.s());
  EXPECT_EQ(Visible(rig.TakeSent()),
            Visible("\r\n\r\n" + E + "[1;36m Name of Commander: " + E + "[33mACE\r\n" + E +
                    "[36m Fighters in Main Fleet: " + E + "[32m100\r\n" + E + "[36m Cloaking Device: " + E +
                    "[32m0" + E + "[36m More Days\r\n Credits: " + E + "[33m1000\r\n" + E +
                    "[36m Ally: " + E + "[33mNONE\r\n" + E + "[36m Time Left: " + E + "[33m37\r\n" + E +
                    "[36m Turns Left: " + E + "[33m0\r\n\r\n\r\n"));
}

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
    rig.s().me().Ally = static_cast<int8_t>(c.ally);
    rig.s().me().CloakDays = 6;
    ShowStatus(rig.s());
    std::string sent = rig.TakeSent();
    EXPECT_NE(sent.find(" Ally: " + c.shown + "\r\n Time Left: "), std::string::npos) << Visible(sent);
    EXPECT_NE(sent.find(" Cloaking Device: 6 More Days\r\n"), std::string::npos);
  }
}

}  // namespace
}  // namespace mossgate
