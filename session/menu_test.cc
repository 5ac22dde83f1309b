/*
 * Pins the bytes of the prompt tail: brightness is switched on once, and white is left in force
 * for the answer.
 */
#include "session/menu.h"

#include <gtest/gtest.h>

#include "testing/fakes.h"

namespace mossgate {
namespace {

using testing::kEsc;
using testing::Rig;
using testing::Visible;

TEST(Menus, PromptTailColours) {
  Rig rig;
  rig.OpenRemote(true);
  rig.door().MinutesLeft = 37;
  WritePromptTail(rig.door());
  EXPECT_EQ(Visible(rig.TakeSent()),
            Visible(kEsc + "[1;33m  Time: " + kEsc + "[31m37" + kEsc + "[36m  Which: " + kEsc + "[37m"));
}

}  // namespace
}  // namespace mossgate
