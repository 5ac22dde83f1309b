/*
 * Drives Login from the intro screen to the end of enrolment with scripted keys and random
 * numbers, and checks the text sent, the game in memory and the files. A test arranges players and
 * sectors through game(), fills rig.random.script where a home sector will be drawn, then calls
 * RunLogin, which types the keys in advance and keeps the output in sent and the end of the
 * session in exit_status. The random script holds x before y, both counted from 0, so {4, 11}
 * makes the home sector (5, 12).
 */
#include "flow/login.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "state/message_file.h"
#include "testing/fakes.h"

namespace mossgate {
namespace {

using testing::kEsc;
using testing::Rig;
using testing::Visible;

const std::string kAliasPrompt = "Enter the Alias that you would like to use: ";
const std::string kNewPlayer = "You must be a new player. \r\nDo you want to play MossGate? ";

class LoginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.EmptyGame();
    rig.OpenRemote(false);
    rig.files.files["MOSSGATE.ASC"] = "INTRO\r\n";
    rig.files.files["MOSSGATE.ANS"] = kEsc + "[1;33mINTRO\r\n" + kEsc + "[0m";
    // No slot holds this name in an empty game, so a login enrols unless the test adds a player
    // called NEW GUY.
    rig.s().LoginName = "NEW GUY";
  }
  GameState& game() { return rig.game(); }
  // Runs the login with the caller's keys; the player number, or 0 when the
  // session ended instead.
  int RunLogin(const std::string& keys) {
    rig.serial.Type(keys);
    int player = 0;
    // DoorExit ends the session inside the call, so the assignment does not happen and player
    // stays 0.
    exit_status = rig.Run([&] { player = Login(rig.s()); });
    EXPECT_TRUE(rig.serial.incoming.empty()) << "keys left over";
    sent = rig.TakeSent();
    return player;
  }
  GameRecord Saved() {
    GameRecord rec;
    int err = 0;
    EXPECT_TRUE(ReadGameRecord(rig.files, rec, err));
    return rec;
  }
  int Saves() const {
    return static_cast<int>(std::count(rig.files.log.begin(), rig.files.log.end(), "replace MOSSGATE.DAT"));
  }
  void FillMap(int owner) {
    for (int x = 1; x <= MapWidth; ++x) {
      for (int y = 1; y <= MapHeight; ++y) game().sector(x, y).Owner = static_cast<int8_t>(owner);
    }
  }
  Rig rig;
  std::string sent;
  std::optional<int> exit_status;
};

TEST_F(LoginTest, NewCallerIsEnrolledWithFleetCreditsAndAHomeSector) {
  game().sector(5, 12).SectorFighters = 33;
  rig.random.script = {4, 11};
  EXPECT_EQ(RunLogin("y\race\r"), 1);
  // The second dot after "Checking" belongs to slot 1. Five line ends follow the y: one from the
  // echo, two from Enrol and two from ChooseAlias.
  EXPECT_EQ(Visible(sent), Visible("\r\nINTRO\r\n\r\n\r\nChecking.." + kNewPlayer + "y\r\n\r\n\r\n\r\n\r\n" +
                                   kAliasPrompt + "ace\r\n"));
  const Player& p = game().player(1);
  EXPECT_EQ(p.UserName, "NEW GUY");
  EXPECT_EQ(p.Alias, "ACE");
  EXPECT_EQ(p.Fighters, 100);
  EXPECT_EQ(p.Credits, 1000);
  EXPECT_EQ(p.Alive, 1);
  EXPECT_EQ(p.FleetX, 5);
  EXPECT_EQ(p.FleetY, 12);
  // Enrol sets neither the turns nor the ally; both come from the empty slot.
  EXPECT_EQ(p.TurnsLeft, 100);
  EXPECT_EQ(p.Ally, NoAlly);
  EXPECT_EQ(game().sector(5, 12).Owner, 1);
  EXPECT_EQ(game().sector(5, 12).SectorFighters, 33);  // the sector keeps its defence
  EXPECT_EQ(rig.random.asked, (std::vector<int>{38, 16}));
  // Saved before the login returns.
  GameRecord rec = Saved();
  EXPECT_EQ(rec.UserName(1), "NEW GUY");
  EXPECT_EQ(rec.Alias(1), "ACE");
  EXPECT_EQ(rec.Owner(5, 12), 1);
  EXPECT_FALSE(rig.s().MapAllControlled);
}

TEST_F(LoginTest, HomeSectorIsDrawnAgainUntilItIsNeutral) {
  rig.AddPlayer(1, "OLD", "OLDIE", 5, 12);
  // The first pair is (5, 12), OLDIE's home, so Enrol draws both coordinates again and gets (10,
  // 3).
  rig.random.script = {4, 11, 9, 2};
  EXPECT_EQ(RunLogin("\rbob\r"), 2);  // an empty answer to the play question goes on
  EXPECT_EQ(game().player(2).FleetX, 10);
  EXPECT_EQ(game().player(2).FleetY, 3);
  EXPECT_EQ(game().sector(5, 12).Owner, 1);
  EXPECT_EQ(game().sector(10, 3).Owner, 2);
}

TEST_F(LoginTest, ReturningCallerIsFoundByExactNameOnly) {
  rig.AddPlayer(4, "NEW GUY", "ACE", 7, 7);
  GameState before = game();
  rig.OpenRemote(true);
  EXPECT_EQ(RunLogin(""), 4);
  EXPECT_EQ(Visible(sent),
            Visible("\r\n" + kEsc + "[1;33mINTRO\r\n" + kEsc + "[0m\r\n\r\n" + kEsc + "[1;32m"));
  EXPECT_TRUE(game() == before);
  EXPECT_EQ(Saves(), 0);

  // Two blanks in place of one make a different caller: slot 4 is passed over and slot 1 enrolled.
  rig.s().LoginName = "NEW  GUY";
  rig.random.script = {0, 0};
  EXPECT_EQ(RunLogin("y\rother\r"), 1);
  EXPECT_EQ(game().player(1).UserName, "NEW  GUY");
}

TEST_F(LoginTest, SlotSearchWritesADotBeforeEachOddSlot) {
  // With 4 used, slots 1 to 4 fail and 5 passes, with dots before 1, 3 and 5, so three dots follow
  // "Checking.". A dash marks the second search, for destroyed players, which starts again at 1:
  // finding slot 40 writes the 20 dots of slots 1 to 39.
  struct Case {
    int used;       // slots 1..used are taken by living players
    int destroyed;  // and this one of them is a destroyed player's
    std::string checking;
    int slot;
  } cases[] = {
      {0, 0, "Checking..", 1},
      {1, 0, "Checking..", 2},
      {4, 0, "Checking....", 5},
      {98, 0, "Checking." + std::string(50, '.'), 99},
      {99, 40, "Checking." + std::string(50, '.') + "-" + std::string(20, '.'), 40},
      {99, 1, "Checking." + std::string(50, '.') + "-.", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.checking);
    rig.EmptyGame();
    for (int i = 1; i <= c.used; ++i) {
      // Fills the map row by row so that no two players share a sector: player 39 goes to (1, 2).
      // The highest row used is 3, which leaves (21, 11), the scripted home, neutral.
      rig.AddPlayer(i, std::string("P").append(std::to_string(i)), std::string("A").append(std::to_string(i)),
                    1 + (i - 1) % MapWidth, 1 + (i - 1) / MapWidth);
    }
    if (c.destroyed != 0) {
      Player& dead = game().player(c.destroyed);
      dead.Alive = 0;
      dead.FleetX = -2;
      dead.CloakDays = 5;
      dead.Ally = -7;
      dead.TurnsLeft = 37;
    }
    rig.random.script = {20, 10};
    EXPECT_EQ(RunLogin("y\rnewcomer\r"), c.slot);
    EXPECT_EQ(sent.substr(sent.find("Checking"), c.checking.size() + kNewPlayer.size()),
              c.checking + kNewPlayer);
    const Player& p = game().player(c.slot);
    EXPECT_EQ(p.Alias, "NEWCOMER");
    EXPECT_EQ(p.UserName, "NEW GUY");
    EXPECT_EQ(p.Alive, 1);
    if (c.destroyed != 0) {
      // A destroyed player's slot keeps its cloak days, alliance value and turns.
      EXPECT_EQ(p.CloakDays, 5);
      EXPECT_EQ(p.Ally, -7);
      EXPECT_EQ(p.TurnsLeft, 37);
    }
  }
}

TEST_F(LoginTest, NoSlotLeftTurnsTheCallerAway) {
  for (int i = 1; i <= MaxPlayers; ++i)
    rig.AddPlayer(i, std::string("P").append(std::to_string(i)), "A", 1 + (i - 1) % 38, 1);
  GameState before = game();
  EXPECT_EQ(RunLogin(""), 0);
  EXPECT_EQ(exit_status, 0);
  std::string expected =
      "Checking." + std::string(50, '.') + "-" + std::string(50, '.') +
      "Sorry, there isnt any space left in the game for you,\r\nPlease try again later\r\n\r\n\r\n";
  EXPECT_EQ(Visible(sent.substr(sent.find("Checking"), expected.size())), Visible(expected));
  EXPECT_TRUE(game() == before);
}

TEST_F(LoginTest, DecliningEndsTheSessionWithoutAChange) {
  // The answer is read with a limit of one character, so "No" counts, and echoes, as its first
  // letter.
  for (std::string answer : {"n", "N", "No"}) {
    SCOPED_TRACE(answer);
    rig.EmptyGame();
    GameState before = game();
    EXPECT_EQ(RunLogin(answer + "\r"), 0);
    EXPECT_EQ(exit_status, 0);
    EXPECT_NE(sent.find(kNewPlayer + answer.substr(0, 1) + "\r\n"), std::string::npos) << Visible(sent);
    EXPECT_EQ(sent.find(kAliasPrompt), std::string::npos);
    EXPECT_TRUE(game() == before);
  }
}

TEST_F(LoginTest, AliasClashIsCheckedInCapitalsAndEmptyAnswersAskAgain) {
  rig.AddPlayer(2, "SOMEONE", "ACE", 1, 1);
  rig.random.script = {2, 2};
  // After the refusal ChooseAlias starts its outer loop again and writes two line ends; an empty
  // answer only repeats the prompt, without them.
  EXPECT_EQ(RunLogin("y\race\r\rnova\r"), 1);
  std::string expected = kAliasPrompt +
                         "ace\r\nSorry, that Alias is already in usage.  Please use another one.\r\n" +
                         "\r\n\r\n" + kAliasPrompt + "\r\n" + kAliasPrompt + "nova\r\n";
  EXPECT_EQ(Visible(sent.substr(sent.find(kAliasPrompt))), Visible(expected));
  EXPECT_EQ(game().player(1).Alias, "NOVA");
}

// The check compares what will be stored: cut to 35, blanks trimmed at
// both ends, case aside. Otherwise 36 A's would store a copy of 35 A's, and
// "ACE " would stand beside "ACE".
TEST_F(LoginTest, AnAliasIsCheckedAsItWillBeStored) {
  const std::string a35(35, 'A');
  // In "trimmed after the cut", 34 b's, two blanks and a C are cut to 35 characters; the blank
  // left at the end goes in a second trim, and 34 are stored.
  struct Case {
    const char* what;
    std::string typed;
    const char* stored;  // nullptr: refused
  } cases[] = {
      {"another case", "ace", nullptr},
      {"a blank at the end", "ACE ", nullptr},
      {"blanks in front", "  ace", nullptr},
      {"36 characters", a35 + "A", nullptr},
      {"a copy past the cut", std::string(35, 'a') + "XYZ", nullptr},
      {"beside a stored one with a blank", "rook", nullptr},
      {"a longer alias", "ACES", "ACES"},
      {"trimmed", "  Nova  ", "NOVA"},
      {"trimmed after the cut", std::string(34, 'b') + "  C", "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB"},
      {"only blanks asks again", "   ", "LATER"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rig.EmptyGame();
    rig.AddPlayer(2, "SOMEONE", "ACE", 1, 1);
    rig.AddPlayer(3, "ANOTHER", a35, 2, 1);
    // This blank is in the stored alias: AliasTaken has to trim that side of the comparison too,
    // or "rook" would be let in.
    rig.AddPlayer(4, "OLD HAND", "ROOK ", 3, 1);
    rig.random.script = {9, 9};
    // A refused alias and an answer of blanks both lead to another prompt, so "later" is typed for
    // these; an alias that is stored at once must need no further key.
    EXPECT_EQ(
        RunLogin("y\r" + c.typed + "\r" + (c.stored && std::string(c.stored) != "LATER" ? "" : "later\r")),
        1);
    EXPECT_EQ(sent.find("already in usage") != std::string::npos, c.stored == nullptr) << Visible(sent);
    EXPECT_EQ(game().player(1).Alias, c.stored ? c.stored : "LATER");
  }
}

TEST_F(LoginTest, LongAliasIsCutTo35) {
  rig.random.script = {0, 0};
  EXPECT_EQ(RunLogin("y\r" + std::string(40, 'q') + "\r"), 1);
  EXPECT_EQ(game().player(1).Alias, std::string(35, 'Q'));
}

TEST_F(LoginTest, FullMapShowsTheRankingsAndEnds) {
  rig.AddPlayer(1, "OWNER", "EMPEROR", 1, 1);
  FillMap(1);
  // ChooseAlias checks the map, so the caller is asked whether to play before hearing that there
  // is no room.
  EXPECT_EQ(RunLogin("y\rx"), 0);  // the last key ends the rankings' pause
  EXPECT_EQ(exit_status, 0);
  EXPECT_TRUE(rig.s().MapAllControlled);
  std::string expected = kNewPlayer + "y\r\n\r\n\r\n\r\n\r\n" +
                         "I am sorry, but the game is currently filled, talk to THE SYSOP\r\n"
                         "about starting up a new game or wait until this game is finished.\r\n\r\n\r\n"
                         "Here are the current Rankings: \r\n\r\n\r\nRanking Players..";
  EXPECT_EQ(Visible(sent.substr(sent.find(kNewPlayer), expected.size())), Visible(expected));
  size_t pause = sent.find("Press any key to continue...");
  ASSERT_NE(pause, std::string::npos);
  EXPECT_NE(sent.find(" 1.  EMPEROR"), std::string::npos);
  EXPECT_EQ(sent.substr(pause + 28, 4), "\r\n\r\n");
  EXPECT_EQ(game().player(2).UserName, "");
}

TEST_F(LoginTest, LastNeutralSectorBecomesTheHome) {
  rig.AddPlayer(1, "OWNER", "EMPEROR", 1, 1);
  FillMap(1);
  game().sector(38, 16).Owner = 0;
  rig.random.script = {0, 0, 37, 15};
  EXPECT_EQ(RunLogin("y\rlast\r"), 2);
  // Login works this flag out before it enrols anyone, so it stays false although the home just
  // taken fills the map.
  EXPECT_FALSE(rig.s().MapAllControlled);
  EXPECT_EQ(game().sector(38, 16).Owner, 2);
  EXPECT_TRUE(MapAllOwned(game()));
}

TEST_F(LoginTest, DestroyedPlayerLearnsTheWinnerAndStartsOver) {
  rig.AddPlayer(1, "FIRST", "ONE", 1, 1);
  rig.AddPlayer(2, "SECOND", "TWO", 2, 1);
  rig.AddPlayer(7, "WINNER", "KILLER", 3, 1);
  Player& dead = rig.AddPlayer(3, "NEW GUY", "LOSER", 4, 1);
  game().sector(4, 1).Owner = 7;
  dead.Alive = 0;
  // A destroyed player's FleetX holds its destroyer's number with a minus sign; Login takes the
  // absolute value, 7, and shows that slot's alias.
  dead.FleetX = -7;
  dead.FleetY = 12;
  dead.CloakDays = 4;
  dead.Fighters = 0;
  dead.Credits = 0;
  rig.random.script = {19, 7};
  rig.OpenRemote(true);
  EXPECT_EQ(RunLogin("y\rreborn\r"), 3);
  std::string expected = kEsc + "[1;36m You have been killed by " + kEsc + "[37mKILLER\r\n" + kEsc +
                         "[36mYou are now starting over with a new sector and a new ship.\r\n\r\n\r\n" +
                         "Checking...";
  EXPECT_EQ(Visible(sent.substr(sent.find(kEsc + "[1;36m"), expected.size())), Visible(expected));
  // Enrolment ends the login here: no closing colour after the alias.
  EXPECT_EQ(sent.substr(sent.size() - 8), "reborn\r\n");
  const Player& p = game().player(3);
  EXPECT_EQ(p.Alias, "REBORN");
  EXPECT_EQ(p.Alive, 1);
  // ClearSlot resets the cloak days when a player starts over; a newcomer who takes another's
  // destroyed slot finds them unchanged.
  EXPECT_EQ(p.CloakDays, 0);
  EXPECT_EQ(p.Ally, NoAlly);
  EXPECT_EQ(p.FleetX, 20);
  EXPECT_EQ(p.FleetY, 8);
  // Login stores the clearing before Enrol asks its first question, so a caller who declines there
  // leaves an empty slot behind.
  EXPECT_EQ(Saves(), 2);  // after the clearing and after the enrolment
}

// A slot that changes hands takes its mail with it: the newcomer reads no
// message meant for the one before, and none the one before sent shows as
// the newcomer's.
TEST_F(LoginTest, ASlotThatChangesHandsKeepsNoMail) {
  auto record = [](int to, int from) {
    std::string r = std::to_string(to) + "\r\n" + std::to_string(from) + "\r\n";
    for (int i = 0; i < kMessageLines; ++i) r += "line\r\n";
    return r;
  };
  const std::string others = record(1, 2) + record(2, 1);
  struct Case {
    const char* what;
    bool taken_over;  // a newcomer takes a destroyed player's slot
  } cases[] = {{"a destroyed player starts over", false}, {"a newcomer takes the slot over", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rig.EmptyGame();
    for (int i = 1; i <= MaxPlayers; ++i) {
      // A newcomer gets a destroyed player's slot only when no slot is empty, so that case fills
      // all of them.
      if (c.taken_over || i <= 3)
        rig.AddPlayer(i, std::string("P").append(std::to_string(i)),
                      std::string("A").append(std::to_string(i)), i % 38 + 1, 2);
    }
    Player& dead = game().player(3);
    dead.Alive = 0;
    dead.FleetX = -1;
    if (!c.taken_over) dead.UserName = "NEW GUY";
    // The three records that name slot 3 must go. Starting over drops them in the commit that
    // clears the slot, a takeover in the one that enrols.
    rig.files.files[kMessageFile] = record(3, 1) + others + record(2, 3) + record(3, 3);
    rig.random.script = {0, 0};
    EXPECT_EQ(RunLogin("y\rfresh\r"), 3);
    EXPECT_EQ(rig.files.Get(kMessageFile), others);
  }
}

TEST_F(LoginTest, DestroyerOutsideTheSlotsIsNobody) {
  // 120 and 100 lie past the last slot, 99, and 0 before the first, so killer becomes 0 and no
  // alias is looked up.
  for (int killer : {-120, 0, -100}) {
    SCOPED_TRACE(killer);
    rig.EmptyGame();
    Player& dead = rig.AddPlayer(5, "NEW GUY", "LOSER", 4, 1);
    dead.Alive = 0;
    dead.FleetX = static_cast<int8_t>(killer);
    rig.random.script = {0, 0};
    // Clearing slot 5 leaves the whole game empty, so the search gives the caller slot 1 and not
    // the old number.
    EXPECT_EQ(RunLogin("y\rreborn\r"), 1);
    EXPECT_NE(sent.find(" You have been killed by \r\nYou are now starting over"), std::string::npos)
        << Visible(sent);
  }
}

TEST_F(LoginTest, MissingIntroScreenIsReportedAndTheLoginGoesOn) {
  rig.files.files.erase("MOSSGATE.ANS");
  rig.AddPlayer(4, "NEW GUY", "ACE", 7, 7);
  rig.OpenRemote(true);
  EXPECT_EQ(RunLogin(""), 4);
  EXPECT_EQ(sent.substr(0, 27), "\r\nMOSSGATE.ANS not found.\r\n");
  EXPECT_EQ(rig.files.Get("MOSSGATE.ERR"), "ERROR:15   Invoving: MOSSGATE.ANS\r\n");
}

TEST_F(LoginTest, MapAllControlledOnlyWhenEverySectorIsOwned) {
  rig.AddPlayer(4, "NEW GUY", "ACE", 7, 7);
  FillMap(4);
  game().sector(38, 16).Owner = 0;
  RunLogin("");
  EXPECT_FALSE(rig.s().MapAllControlled);
  // Any owner but 0 counts, and here there are two: the flag says that nothing is neutral, not
  // that one player holds the map. The second login works it out afresh.
  game().sector(38, 16).Owner = 99;
  RunLogin("");
  EXPECT_TRUE(rig.s().MapAllControlled);
}

}  // namespace
}  // namespace mossgate
