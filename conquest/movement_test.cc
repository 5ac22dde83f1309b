/*
 * Drives MoveFleet with menu keys and typed answers and checks the text sent, the fleet's
 * position, the turns left and the remembered key. Most tests go through Move, which types the
 * keys, runs the command and hands back the output. The cases cover the prompt forms, the
 * directions, refused answers, the map edges, running out of turns and the arrivals that lead to a
 * fight.
 */
#include "conquest/movement.h"

#include <gtest/gtest.h>

#include "conquest/conquest.h"
#include "testing/fakes.h"
#include "testing/two_commanders.h"

namespace mossgate {
namespace {

using testing::kEsc;
using testing::Visible;

const std::string kLongPrompt = "Move: ([N]orth, [E]ast, [S]outh, [W]est):  ";

class MovementTest : public testing::TwoCommanderGame {
 protected:
  void SetUp() override {
    rig.EmptyGame();
    rig.AddPlayer(1, "ANN LEE", "ACE", 10, 8);
    rig.AddPlayer(2, "BOB RAY", "BEE", 30, 3);
  }
  // Runs MoveFleet with the keys typed; what the caller received.
  std::string Move(int key, const std::string& keys = "") {
    StoreSetUp();
    rig.serial.Type(keys);
    EXPECT_EQ(rig.Run([&] { MoveFleet(rig.s(), key); }), std::nullopt);
    // Every typed key must have been read, so a test that types more than the command asks for
    // fails here.
    EXPECT_TRUE(rig.serial.incoming.empty());
    return rig.TakeSent();
  }
  void Place(int x, int y) {
    me().FleetX = static_cast<int8_t>(x);
    me().FleetY = static_cast<int8_t>(y);
  }
};

TEST_P(MovementTest, PromptFormsAndTheirColours) {
  EXPECT_EQ(Visible(Move(0, "n\r")), Visible("\r\n\r\n" + kLongPrompt + "n\r\n"));
  EXPECT_EQ(me().FleetY, 9);
  rig.s().ExpertMode = true;
  EXPECT_EQ(Visible(Move(0, "e\r")), Visible("\r\n\r\nMove: (N, E, S, W): e\r\n"));
  EXPECT_EQ(me().FleetX, 11);

  rig.s().ExpertMode = false;
  rig.door().AnsiGraphics = 1;
  EXPECT_EQ(Visible(Move(0, "s\r")),
            Visible("\r\n\r\n" + kEsc + "[36mMove: " + kEsc +
                    "[1;36m([N]orth, [E]ast, [S]outh, [W]est):  " + kEsc + "[37ms\r\n"));
  EXPECT_EQ(me().FleetY, 8);
  // A keypad step asks nothing and says nothing.
  EXPECT_EQ(Visible(Move(4)), Visible("\r\n\r\n"));
  EXPECT_EQ(me().FleetX, 10);
  // Four steps were made, three typed and one by keypad, and each took one turn from 100.
  EXPECT_EQ(me().TurnsLeft, 96);
}

TEST_P(MovementTest, EveryKeyStepsOneWayAndCostsOneTurn) {
  // Lower-case answers expect an upper-case last key because MoveFleet upper-cases the line, and
  // "NORTH" counts by its first letter alone. A keypad 8 is remembered as the character '8'.
  struct Case {
    int key;  // 0 for a typed answer
    const char* typed;
    int dx, dy;
    int last;
  } cases[] = {
      {0, "N\r", 0, 1, 'N'},  {0, "u\r", 0, 1, 'U'},  {8, "", 0, 1, '8'},     {0, "NORTH\r", 0, 1, 'N'},
      {0, "s\r", 0, -1, 'S'}, {0, "D\r", 0, -1, 'D'}, {2, "", 0, -1, '2'},    {0, "e\r", 1, 0, 'E'},
      {0, "R\r", 1, 0, 'R'},  {6, "", 1, 0, '6'},     {0, "w\r", -1, 0, 'W'}, {0, "l\r", -1, 0, 'L'},
      {4, "", -1, 0, '4'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed[0] ? c.typed : std::to_string(c.key).c_str());
    // Position and turns are reset for each case, so the expected values do not depend on the
    // steps before.
    Place(10, 8);
    me().TurnsLeft = 5;
    Move(c.key, c.typed);
    EXPECT_EQ(me().FleetX, 10 + c.dx);
    EXPECT_EQ(me().FleetY, 8 + c.dy);
    EXPECT_EQ(me().TurnsLeft, 4);
    EXPECT_EQ(rig.s().LastMoveKey, c.last);
  }
}

TEST_P(MovementTest, OtherAnswersDoNothing) {
  GameState before = rig.game();
  // " n" fails because its first character is the space, which is not skipped. '1' is a digit
  // without a direction.
  for (std::string typed : {"x\r", "\r", "1\r", " n\r"}) {
    SCOPED_TRACE(typed);
    EXPECT_EQ(Visible(Move(0, typed)),
              Visible("\r\n\r\n" + kLongPrompt + typed.substr(0, typed.size() - 1) + "\r\n"));
  }
  // Keys the main menu never passes are no direction either.
  EXPECT_EQ(Visible(Move(5)), Visible("\r\n\r\n"));
  // Comparing with the copy taken before shows that no turn was charged for the refused answers.
  EXPECT_TRUE(rig.game() == before);
  EXPECT_EQ(rig.s().LastMoveKey, 0);
}

TEST_P(MovementTest, TheEdgesAreHard) {
  // Each case stands on the edge its key points across: row 16 for north, row 1 for south, column
  // 38 for east and column 1 for west.
  struct Case {
    int x, y;
    int key;
    const char* typed;
  } cases[] = {
      {5, 16, 0, "N\r"}, {5, 16, 0, "U\r"}, {5, 16, 8, ""}, {5, 1, 0, "S\r"}, {5, 1, 0, "D\r"}, {5, 1, 2, ""},
      {38, 5, 0, "E\r"}, {38, 5, 0, "R\r"}, {38, 5, 6, ""}, {1, 5, 0, "W\r"}, {1, 5, 0, "L\r"}, {1, 5, 4, ""},
  };
  // A value no move produces, so any write to LastMoveKey on a refused step would show.
  rig.s().LastMoveKey = 'Q';
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " " + c.typed);
    Place(c.x, c.y);
    std::string typed = c.typed;
    std::string prompt = c.key == 0 ? kLongPrompt + typed.substr(0, 1) + "\r\n" : "";
    EXPECT_EQ(Visible(Move(c.key, c.typed)),
              Visible("\r\n\r\n" + prompt + "\r\n\r\nSorry, but you cannot move there.\r\n"));
    EXPECT_EQ(me().FleetX, c.x);
    EXPECT_EQ(me().FleetY, c.y);
    EXPECT_EQ(me().TurnsLeft, 100);
    EXPECT_EQ(rig.s().LastMoveKey, 'Q');
  }
}

TEST_P(MovementTest, TheLastTurnIsSpentThenNoPromptComes) {
  me().TurnsLeft = 1;
  Move(8);
  EXPECT_EQ(me().FleetY, 9);
  EXPECT_EQ(me().TurnsLeft, 0);
  // Key 0 would normally ask for a direction, but the turn check comes first. The "x" answers the
  // pause.
  for (int key : {0, 8}) {
    EXPECT_EQ(Visible(Move(key, "x")),
              Visible("\r\n\r\nYou are all out of turns!\r\n\r\n\r\nPress any key to continue..."));
  }
  EXPECT_EQ(me().FleetY, 9);
  EXPECT_EQ(me().TurnsLeft, 0);
}

// Which arrivals start a fight: another player's defended sector, unless
// that player is the ally. A proposal is no alliance.
TEST_P(MovementTest, OnlyADefendedForeignSectorFights) {
  // An ally of -2 does not equal owner 2, so that sector still fights; the same sector with ally 2
  // lets the fleet in.
  struct Case {
    int owner;
    int32_t fighters;
    int ally;
    bool fight;
  } cases[] = {
      {0, 50, NoAlly, false}, {1, 50, NoAlly, false}, {2, 50, 2, false}, {2, 0, NoAlly, false},
      {2, 1, NoAlly, true},   {2, 50, -2, true},      {2, 50, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.owner) + " " + std::to_string(c.fighters) + " " + std::to_string(c.ally));
    Place(10, 8);
    me().Ally = static_cast<int8_t>(c.ally);
    Sector& there = rig.game().sector(10, 9);
    there.Owner = static_cast<int8_t>(c.owner);
    there.SectorFighters = c.fighters;
    // The fight's retreat key and its pause key are typed in any case.
    StoreSetUp();
    rig.serial.Type("r\rx");
    // Move is not used here, because it demands that all keys are read and a case without a fight
    // leaves them over.
    rig.Run([&] { MoveFleet(rig.s(), 8); });
    std::string sent = rig.TakeSent();
    EXPECT_EQ(sent.find("You are being Attacked by") != std::string::npos, c.fight);
    // After a fight the retreat has put the fleet back on row 8; otherwise it stays on row 9,
    // where the step took it.
    EXPECT_EQ(me().FleetY, c.fight ? 8 : 9);
    // Keys left over from a peaceful arrival would otherwise be read by the next case.
    rig.serial.incoming.clear();
  }
}

INSTANTIATE_TEST_SUITE_P(BothModes, MovementTest, ::testing::Bool(), testing::ModeName);

}  // namespace
}  // namespace mossgate
