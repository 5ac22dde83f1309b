#include "session/menu.h"

#include <gtest/gtest.h>

#include "testing/fakes.h"

namespace mossgate {
namespace {

using testing::Rig;
using testing::Visible;

const std::string E = "\x1b";

TEST(Menus, PromptTailColours) {
  Rig rig;
  rig.OpenRemote(true);
  rig.door().MinutesLeft = 37;
  WritePromptTail(rig.door());
  EXPECT_EQ(Visible(rig.TakeSent()),
            Visible(E + "[1;33m  Time: " + E + "[31m37" + E + "[36m  Which: " + E + "[37m"));
}

}  // namespace
}  // namespace mossgate
