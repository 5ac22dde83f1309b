#include "session/lines.h"

#include <gtest/gtest.h>

#include "testing/fakes.h"

namespace mossgate {
namespace {

using testing::Rig;
using testing::Visible;

const std::string E = "\x1b";

TEST(FigureLine, SendsAColourOnlyWhereItIsNamed) {
  Rig rig;
  rig.OpenRemote(true);
  Door& d = rig.door();
  WriteFigureLine(d, kYellow, "You have ", kWhite, 105, " Fighters");
  EXPECT_EQ(Visible(rig.TakeSent()),
            Visible(E + "[1;33mYou have " + E + "[37m105" + E + "[33m Fighters\r\n"));
  WriteFigureLine(d, "You have ", kLightGreen, -7, kYellow, " Credits");
  EXPECT_EQ(Visible(rig.TakeSent()), Visible("You have " + E + "[32m-7" + E + "[33m Credits\r\n"));
  WriteFigureLine(d, kLightCyan, " Turns Left: ", kYellow, 150);
  EXPECT_EQ(Visible(rig.TakeSent()), Visible(E + "[36m Turns Left: " + E + "[33m150\r\n"));
  WriteFigureLine(d, " Credits: ", kBlue, 0);
  EXPECT_EQ(Visible(rig.TakeSent()), Visible(" Credits: " + E + "[0;34m0\r\n"));
  WriteCoordinates(d, 38, -2);
  EXPECT_EQ(rig.TakeSent(), "38,-2");

  // Without ANSI only the words and the figures go out.
  rig.OpenRemote(false);
  WriteFigureLine(d, kYellow, "You have ", kWhite, 105, " Fighters");
  EXPECT_EQ(rig.TakeSent(), "You have 105 Fighters\r\n");
}

}  // namespace
}  // namespace mossgate
