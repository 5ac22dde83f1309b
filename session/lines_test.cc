/*
 * Compares the bytes the figure lines send with ANSI on, and once with it off.
 */
#include "session/lines.h"

#include <gtest/gtest.h>

#include "testing/fakes.h"

namespace mossgate {
namespace {

using testing::kEsc;
using testing::Rig;
using testing::Visible;

TEST(FigureLine, SendsAColourOnlyWhereItIsNamed) {
  // One Rig serves all the calls, so the colour left by a call is the one the next starts in.
  Rig rig;
  rig.OpenRemote(true);
  Door& d = rig.door();
  WriteFigureLine(d, kYellow, "You have ", kWhite, 105, " Fighters");
  // The 1 turns brightness on and it lasts, so the later bright colours go without it.
  EXPECT_EQ(Visible(rig.TakeSent()),
            Visible(kEsc + "[1;33mYou have " + kEsc + "[37m105" + kEsc + "[33m Fighters\r\n"));
  WriteFigureLine(d, "You have ", kLightGreen, -7, kYellow, " Credits");
  EXPECT_EQ(Visible(rig.TakeSent()), Visible("You have " + kEsc + "[32m-7" + kEsc + "[33m Credits\r\n"));
  WriteFigureLine(d, kLightCyan, " Turns Left: ", kYellow, 150);
  EXPECT_EQ(Visible(rig.TakeSent()), Visible(kEsc + "[36m Turns Left: " + kEsc + "[33m150\r\n"));
  WriteFigureLine(d, " Credits: ", kBlue, 0);
  // Plain blue is not bright, so 0 has to clear that state first.
  EXPECT_EQ(Visible(rig.TakeSent()), Visible(" Credits: " + kEsc + "[0;34m0\r\n"));
  WriteCoordinates(d, 38, -2);
  EXPECT_EQ(rig.TakeSent(), "38,-2");

  // Without ANSI only the words and the figures go out.
  rig.OpenRemote(false);
  WriteFigureLine(d, kYellow, "You have ", kWhite, 105, " Fighters");
  EXPECT_EQ(rig.TakeSent(), "You have 105 Fighters\r\n");
}

}  // namespace
}  // namespace mossgate
