/*
 * Runs the door's exit and its error log against a fake line, screen and file store, and checks
 * what each of them received. Rig's Run turns the exception that ends a session into a status the
 * test can compare: 0 from DoorExit, 1 from DoorStopWithError. A door goes through its exit only
 * once, because exiting_ stays set, so each test builds its own Rig.
 */
#include <gtest/gtest.h>

#include "door/door.h"
#include "platform/hangup.h"
#include "testing/fakes.h"

namespace mossgate {
namespace {

using testing::Rig;
using testing::Visible;

TEST(DoorExit, RunsItsStepsInOrder) {
  Rig rig;
  rig.OpenRemote(true);
  rig.door().BbsName = "THE BBS";
  rig.door().PlainBulletinPath = "P.TXT";
  rig.door().AnsiBulletinPath = "A.ANS";
  std::vector<std::string> events;
  // TakeSent empties the record, so each event holds only the bytes flushed since the step before;
  // without the flush ahead of each callback these texts would come out short.
  rig.door().save_game = [&] { events.push_back("save after: " + Visible(rig.TakeSent())); };
  rig.door().write_bulletins = [&](const std::string& ansi, const std::string& plain) {
    events.push_back("bulletins " + ansi + " " + plain + " after: " + Visible(rig.TakeSent()));
  };
  EXPECT_EQ(rig.Run([&] { rig.door().DoorExit(); }), 0);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], "save after: " + Visible("\x1b[1;37m\x1b[31mClosing Door . . ."));
  EXPECT_EQ(events[1], "bulletins A.ANS P.TXT after:  . ");
  EXPECT_EQ(Visible(rig.TakeSent()),
            Visible("\x1b[32mSlam! Crash! Bang!  (Click) \r\n\x1b[36mNow Loading \x1b[34mTHE BBS\x1b[36m"
                    ", Please Wait . . ."));
  EXPECT_EQ(rig.serial.closes, 1);
  // The whole screen is the window again and the last lines scrolled up.
  EXPECT_EQ(rig.screen().WindowBottom(), 25);
  EXPECT_EQ(rig.screen().WhereY(), 25);
}

TEST(DoorExit, LocalSessionTouchesNoSerialPort) {
  Rig rig;
  rig.OpenLocal(true);
  rig.screen().GotoXY(1, 5);
  EXPECT_EQ(rig.Run([&] { rig.door().DoorExit(); }), 0);
  EXPECT_EQ(rig.serial.closes, 0);
  EXPECT_EQ(rig.serial.sent, "");
  // The fourth dot is the " . " said after the save step, joined to the three of "Closing Door . .
  // .".
  EXPECT_TRUE(testing::ScreenHas(rig.screen(), "Closing Door . . . . Slam! Crash! Bang!  (Click)"));
  EXPECT_TRUE(testing::ScreenHas(rig.screen(), "Now Loading TEST BBS, Please Wait . . ."));
  EXPECT_FALSE(testing::ScreenHas(rig.screen(), "CARRIER LOST"));
}

TEST(DoorExit, LostCarrierIsShownLocallyAndTheGameStillSaved) {
  Rig rig;
  rig.OpenRemote(true);
  rig.EmptyGame();
  rig.AddPlayer(1, "A", "B", 1, 1);
  rig.serial.carrier = false;
  rig.screen().GotoXY(1, 5);
  // An ordinary write is enough to reach the exit; the test never calls DoorExit itself.
  EXPECT_EQ(rig.Run([&] { rig.door().DoorWrite("x"); }), 0);
  EXPECT_TRUE(testing::ScreenHas(rig.screen(), "*** CARRIER LOST ***"));
  EXPECT_EQ(rig.serial.sent, "");
  EXPECT_EQ(rig.files.Get("MOSSGATE.DAT").size(), 23129u);
}

TEST(DoorExit, WithoutTheMirrorTheGoodbyeReachesOnlyTheCaller) {
  Rig rig;
  rig.OpenRemote(false);
  rig.door().LocalDisplay = false;
  EXPECT_EQ(rig.Run([&] { rig.door().DoorExit(); }), 0);
  EXPECT_FALSE(testing::ScreenHas(rig.screen(), "Closing Door"));
  EXPECT_TRUE(testing::ScreenHas(rig.screen(), "Bytes Sent: "));
  EXPECT_NE(rig.serial.sent.find("Closing Door . . ."), std::string::npos);
}

TEST(DoorExit, HangupSignalActsLikeALostCarrier) {
  Rig rig;
  rig.OpenLocal(true);
  RequestHangup();
  auto status = rig.Run([&] { rig.door().DoorWrite("x"); });
  // The request lives outside the Rig, so it is cleared before the checks or it would end the
  // sessions of later tests too.
  ClearHangup();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(rig.files.Get("MOSSGATE.DAT").size(), 23129u);
}

TEST(ErrorLog, AppendsLinesAndHaltsOnRequest) {
  Rig rig;
  rig.OpenLocal();
  rig.door().DoorLogError(LogCode::kScreenFile, "MOSSGATE.ANS");
  rig.door().DoorLogError(LogCode::kTextFile, "MOSSGATE.DOC");
  EXPECT_EQ(rig.files.Get("MOSSGATE.ERR"),
            "ERROR:15   Invoving: MOSSGATE.ANS\r\nERROR:5   Invoving: MOSSGATE.DOC\r\n");
  EXPECT_EQ(rig.Run([&] { rig.door().DoorStopWithError(LogCode::kConfigFile, "MOSSGATE.CFG"); }), 1);
  // Set last, since from here on each append fails; the fault's number comes back as the exit
  // status.
  rig.files.fault = [](const std::string& op, const std::string&) { return op == "append" ? 28 : 0; };
  EXPECT_EQ(rig.Run([&] { rig.door().DoorLogError(LogCode::kTurnsFile, "MOSSGATE.TRN"); }), 28);
}

}  // namespace
}  // namespace mossgate
