/*
 * Runs the sysop's shell commands against in-memory files, a fake clock and a lock the test
 * steers, then compares exit status, printed text and the files left behind. The fixture sets up a
 * game folder before a test body starts, and a test adds a stored game, breaks something or makes
 * the lock busy before it calls a command through a platform built on the fixture's own fakes.
 * Report text is kept twice: as printed, for the check of its width, and with broken lines joined,
 * for the check of its wording. Tests that loop over cases must set the folder up again and empty
 * the collected text themselves. The league tests lay the files of one board of a test league over
 * the same folder.
 */
#include "flow/sysop.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "empire/messages.h"
#include "league/exchange.h"
#include "state/file_changes.h"
#include "state/last_played.h"
#include "state/node_registry.h"
#include "testing/fake_lock.h"
#include "testing/fakes.h"
#include "testing/league_boards.h"

namespace mossgate {
namespace {

using testing::FakeLock;
using testing::FakeProcesses;
using testing::Rig;

// Busy for the first `busy_tries` attempts, then free.
class LockFreedLater : public FakeLock {
 public:
  // With the default of 0 the lock is free at the first try.
  int busy_tries = 0;
  int TryLock() override {
    // Decided anew at each try, before the base class acts on it. A test that sets attempts back
    // to 0 starts the count again, so busy_tries can be changed halfway through a test.
    busy = attempts < busy_tries;
    return FakeLock::TryLock();
  }
};

// A report's line broken for an 80-column terminal, whole again.
std::string Joined(std::string text) {
  // The indent is the width of a check line's head: 6 characters for the mark ("FAULT ", "ok    ")
  // and 13 for the padded file name, 19 in all. Line breaks with a smaller indent, such as those
  // between rows of the players' list, are left alone.
  const std::string kept = "\n" + std::string(19, ' ');
  // The search goes on from the blank just put in. A match must begin with a newline, so that
  // blank cannot match again and the loop ends.
  for (size_t at = text.find(kept); at != std::string::npos; at = text.find(kept, at))
    text.replace(at, kept.size(), " ");
  return text;
}

// Every line of what a command printed fits the sysop's terminal.
void ExpectFitsEightyColumns(const std::string& shown) {
  // Only text closed by a newline is measured; a caller with an open last line, such as a
  // question, must add one. The width is counted in bytes, and exactly 80 still passes.
  size_t start = 0;
  for (size_t end = shown.find('\n'); end != std::string::npos;
       start = end + 1, end = shown.find('\n', start)) {
    EXPECT_LE(end - start, 80u) << shown.substr(start, end - start);
  }
}

// Each test gets a new fixture, hence its own files, clock, lock and collected text. Tests choose
// between the bare folder made by the constructor and one with a game, which StoreGame adds on
// top.
class Sysop : public ::testing::Test {
 protected:
  Sysop() { Prepare(); }

  // A game folder as init leaves it.
  void Prepare() {
    // Files go first, since what follows writes the folder anew. The fault goes too, so that an
    // error planted for one round of a loop does not hit the next.
    rig.files.files.clear();
    rig.files.fault = nullptr;
    rig.WriteConfig("DOOR.SYS", "GAP");
    rig.files.files["MOSSGATE.TRN"] = "200\r\n";
    // Any content will do here: the check has to find these files readable and does not judge
    // their text.
    for (const char* name : {"MOSSGATE.ANS", "MOSSGATE.ASC", "MOSSGATE.DOC"}) rig.files.files[name] = "text";
  }

  // A stored game with two players, an alliance proposal and a message.
  void StoreGame() {
    // Starts from an empty galaxy, so calling it again after Prepare gives the same game. The
    // changes below live in memory until Save writes them; the message file is put in place
    // directly afterwards.
    rig.EmptyGame();
    rig.AddPlayer(1, "JOHN DOE", "ACE", 3, 4).Fighters = 500;
    rig.AddPlayer(2, "MARY ROE", "BLUE", 10, 10);
    // A second sector beside the home at 10,10. Player 2 therefore holds two, the number the
    // remove question, the remove report and the players' list are compared with.
    rig.game().sector(11, 10).Owner = 2;
    // The minus sign makes it a proposal to player 2; a standing alliance would be plain 2, as the
    // remove test sets it.
    rig.game().player(1).Ally = -2;
    // Cloak days are stored in MOSSGATE.CLK and not with the galaxy, so a reset or removal has to
    // change both files to be complete.
    rig.game().player(2).CloakDays = 5;
    rig.s().Save();
    rig.files.files[kMessageFile] = "1\r\n2\r\nhello\r\n";
  }

  // The optional members stay unset: no question is asked, no process is looked up and no league
  // command can run unless a test fills them in. The platform refers to the fixture's fakes, so
  // changes made to files, clock or lock after this call still reach the command.
  SysopPlatform Platform() {
    return SysopPlatform{rig.files,
                         rig.clock,
                         rig.random,
                         lock,
                         [this](const std::string& t) {
                           // Both copies grow until a test clears them. A test that checks only
                           // the wording clears out and may let shown run on.
                           shown += t;
                           // Joining is done for each piece as it arrives, so a broken line is
                           // made whole only if its break and indent come in one call.
                           out += Joined(t);
                         },
                         [this](const std::string& t) { err += t; }};
  }

  // Reads the game back from the files and not from the rig's memory, which still holds the state
  // from before the command. A failed read is reported with EXPECT, because ASSERT cannot be used
  // in a function that returns a value.
  GameState Stored() {
    GameRecord r;
    int e = 0;
    EXPECT_TRUE(ReadGameRecord(rig.files, r, e));
    GameState g;
    r.ToState(g);
    return g;
  }

  Rig rig;
  LockFreedLater lock;
  // out is what the commands print with the lines they broke for the
  // terminal joined again; shown is as printed.
  std::string out, err, shown;
};

// Covers four targets in turn: a folder with one file of the sysop's own, a folder already set up,
// a folder with a galaxy but no configuration, and a run where no skeleton can be found.
TEST_F(Sysop, InitCopiesTheSkeletonAndNeverOverwritesAGame) {
  // The fixture's own folder is not wanted here; the skeleton and the target are built by hand.
  rig.files.files.clear();
  for (const char* name : {"MOSSGATE.CFG", "MOSSGATE.TRN", "MOSSGATE.DOC"}) {
    rig.files.files[std::string("/share/mossgate/") + name] = std::string("skeleton ") + name;
  }
  // Present before init runs and also in the skeleton, so this shows that a single existing file
  // is kept while the missing ones beside it are copied.
  rig.files.files["new/MOSSGATE.DOC"] = "the sysop's own";
  SysopPlatform p = Platform();
  // /missing has no MOSSGATE.CFG and is passed over, so the copies come from the second folder in
  // the list.
  EXPECT_EQ(InitGameFolder(p, {"/missing", "/share/mossgate"}, "new"), 0) << err;
  EXPECT_EQ(rig.files.Get("new/MOSSGATE.CFG"), "skeleton MOSSGATE.CFG");
  EXPECT_EQ(rig.files.Get("new/MOSSGATE.TRN"), "skeleton MOSSGATE.TRN");
  EXPECT_EQ(rig.files.Get("new/MOSSGATE.DOC"), "the sysop's own");
  EXPECT_NE(out.find("new/MOSSGATE.CFG"), std::string::npos) << out;
  EXPECT_NE(out.find("\n    cd new && mossgate L\n"), std::string::npos) << out;
  ExpectFitsEightyColumns(shown);

  // A second init finds a game there and changes nothing.
  rig.files.files["new/MOSSGATE.CFG"] = "edited";
  // Emptied so that the loop below sees only what the second init did.
  rig.files.log.clear();
  err.clear();
  EXPECT_EQ(InitGameFolder(p, {"/share/mossgate"}, "new"), 1);
  EXPECT_EQ(err, "mossgate: new already holds a game (MOSSGATE.CFG); nothing was changed\n");
  EXPECT_EQ(rig.files.Get("new/MOSSGATE.CFG"), "edited");
  // rfind with position 0 tests for a prefix. No operation may begin with "read": the refusal
  // comes before a skeleton file is opened for copying.
  for (const std::string& op : rig.files.log) EXPECT_EQ(op.rfind("read", 0), std::string::npos) << op;

  // A game file without a configuration is no game folder to check or to
  // play, so init sets it up around the game, which it keeps.
  err.clear();
  rig.files.files["old/MOSSGATE.DAT"] = "a galaxy";
  EXPECT_EQ(InitGameFolder(p, {"/share/mossgate"}, "old"), 0) << err;
  EXPECT_EQ(rig.files.Get("old/MOSSGATE.DAT"), "a galaxy");
  EXPECT_EQ(rig.files.Get("old/MOSSGATE.CFG"), "skeleton MOSSGATE.CFG");

  err.clear();
  EXPECT_EQ(InitGameFolder(p, {"/a", "/b"}, "other"), 1);
  EXPECT_EQ(err, "mossgate: cannot find the game skeleton; looked in /a /b\n");
  // The skeleton is looked for before the target is created, so a failed init leaves no empty
  // folder behind.
  EXPECT_FALSE(rig.files.Exists("other"));
}

// On a terminal reset and remove ask first, saying what will go, and
// before the lock is taken; anything but yes changes nothing.
TEST_F(Sysop, ResetAndRemoveAskFirstAndANoChangesNothing) {
  struct Case {
    const char* what;
    std::function<int(SysopPlatform&)> run;
    // Phrases the question must contain, so that the sysop learns what is lost before answering.
    std::vector<std::string> question_says;
  } cases[] = {
      {"reset",
       [](SysopPlatform& p) { return ResetGame(p, false); },
       {"2 players", "MOSSGATE.MSG", "no backup"}},
      {"reset --backup", [](SysopPlatform& p) { return ResetGame(p, true); }, {"into a backup folder first"}},
      {"remove",
       [](SysopPlatform& p) { return RemovePlayer(p, "blue"); },
       {"Remove MARY ROE (BLUE)", "2 sectors become neutral"}},
  };
  for (const Case& c : cases) {
    // A yes changes the files, so each answer gets its own folder and game.
    for (bool yes : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (yes ? ": yes" : ": no"));
      Prepare();
      StoreGame();
      std::map<std::string, std::string> before = rig.files.files;
      out.clear();
      shown.clear();
      // Set to zero so that the question can tell whether the lock was tried before it was asked.
      lock.attempts = 0;
      SysopPlatform p = Platform();
      std::string asked;
      p.confirm = [&](const std::string& question) {
        asked = question;
        // If the lock were taken first, callers would be kept out for as long as the sysop thinks
        // about the answer.
        EXPECT_EQ(lock.attempts, 0) << "nobody waits for the answer";
        return yes;
      };
      EXPECT_EQ(c.run(p), yes ? 0 : 1) << err;
      // Asked on the sysop's terminal: broken at blanks, answered on its last line.
      ExpectFitsEightyColumns(asked + "\n" + shown);
      // The last six characters are the prompt with its closing blank; a newline after it would
      // move the answer to another line.
      EXPECT_EQ(asked.substr(asked.size() - 6), "(y/N) ") << asked;
      // A phrase may be split by a line break, so breaks become blanks before the search.
      std::replace(asked.begin(), asked.end(), '\n', ' ');
      for (const std::string& part : c.question_says) EXPECT_NE(asked.find(part), std::string::npos) << asked;
      if (yes) {
        EXPECT_NE(rig.files.files, before);
      } else {
        // The whole file map is compared, so a stray backup, journal or temporary copy would fail
        // here as well as a changed game.
        EXPECT_EQ(rig.files.files, before);
        EXPECT_EQ(out, "Nothing was changed.\n");
      }
    }
  }
}

// The stored game differs from a fresh one in players, sectors, cloak days and mail, so each of
// these shows whether the reset reached it.
TEST_F(Sysop, ResetStartsAFreshGameAndKeepsTheRest) {
  StoreGame();
  rig.files.files["MOSSGATE.HST"] = "history\r\n";
  std::string config = rig.files.Get("MOSSGATE.CFG");
  SysopPlatform p = Platform();
  ASSERT_EQ(ResetGame(p, false), 0) << err;
  GameState g = Stored();
  for (int i = 1; i <= MaxPlayers; ++i) EXPECT_EQ(g.player(i).UserName, "") << i;
  EXPECT_EQ(g.sector(3, 4).Owner, 0);
  EXPECT_EQ(g.LastDay, rig.clock.today.day);
  // One byte for each slot, 99 in all; the 5 days stored for player 2 must be gone, or the next
  // commander in that slot would inherit them.
  EXPECT_EQ(rig.files.Get("MOSSGATE.CLK"), std::string(99, '\0'));
  EXPECT_FALSE(rig.files.Exists(kMessageFile));
  EXPECT_EQ(rig.files.Get("MOSSGATE.HST"), "history\r\n");
  EXPECT_EQ(rig.files.Get("MOSSGATE.CFG"), config);
  EXPECT_EQ(rig.files.Get("MOSSGATE.TRN"), "200\r\n");
  EXPECT_FALSE(rig.files.Exists("backup-1996-06-15"));
}

// A reset cut short once left the new galaxy with the old cloak days and
// the old mail, for the next commanders of those slots.
TEST_F(Sysop, AResetCutShortIsAllOldOrAllNewOnceCompleted) {
  // The two names stand for the two sides of the point of no return. If MOSSGATE.JNL cannot be
  // written, the old galaxy and mail stay. If MOSSGATE.CLK fails, the journal is already in place
  // and the reset can be finished from it.
  for (const char* failing : {"MOSSGATE.JNL", "MOSSGATE.CLK"}) {
    SCOPED_TRACE(failing);
    Prepare();
    StoreGame();
    const std::string dat = rig.files.Get("MOSSGATE.DAT"), msg = rig.files.Get(kMessageFile);
    // A fault function returns the error number for an operation on a file, or 0 to let it go
    // through.
    rig.files.fault = [failing](const std::string& op, const std::string& name) {
      return op == "replace" && name == failing ? ENOSPC : 0;
    };
    SysopPlatform p = Platform();
    EXPECT_EQ(ResetGame(p, false), 1);
    // The fault must be lifted before the completion runs, since completing the changes has to
    // write the file that failed.
    rig.files.fault = nullptr;
    CompleteInterruptedChanges(rig.files);
    // For MOSSGATE.JNL done is false: the galaxy is unchanged and the mail still there. For
    // MOSSGATE.CLK it is true: the galaxy differs and the mail is gone. A mix of the two fails in
    // either round.
    bool done = std::string(failing) != "MOSSGATE.JNL";
    EXPECT_EQ(rig.files.Get("MOSSGATE.DAT") != dat, done);
    EXPECT_EQ(rig.files.Exists(kMessageFile), !done);
    if (!done) {
      EXPECT_EQ(rig.files.Get(kMessageFile), msg);
    }
  }
}

// The fake clock stands at 1996-06-15, which gives the folder its name. The old files are read
// before the reset, since they are replaced by it.
TEST_F(Sysop, ResetWithBackupKeepsTheOldGameInADatedFolder) {
  StoreGame();
  std::string dat = rig.files.Get("MOSSGATE.DAT"), clk = rig.files.Get("MOSSGATE.CLK");
  SysopPlatform p = Platform();
  ASSERT_EQ(ResetGame(p, true), 0) << err;
  EXPECT_EQ(rig.files.Get("backup-1996-06-15/MOSSGATE.DAT"), dat);
  EXPECT_EQ(rig.files.Get("backup-1996-06-15/MOSSGATE.CLK"), clk);
  EXPECT_EQ(rig.files.Get("backup-1996-06-15/MOSSGATE.MSG"), "1\r\n2\r\nhello\r\n");
  EXPECT_NE(out.find("backup-1996-06-15/"), std::string::npos) << out;

  // The second reset of the day keeps the first backup.
  std::string fresh = rig.files.Get("MOSSGATE.DAT");
  ASSERT_EQ(ResetGame(p, true), 0) << err;
  EXPECT_EQ(rig.files.Get("backup-1996-06-15/MOSSGATE.DAT"), dat);
  EXPECT_EQ(rig.files.Get("backup-1996-06-15-2/MOSSGATE.DAT"), fresh);
}

// The fault hits only names under the backup folder, so the game's own files could still be
// written. That they stay as they were shows that the backup must succeed before the reset begins.
TEST_F(Sysop, AFailedBackupChangesNothing) {
  StoreGame();
  std::string dat = rig.files.Get("MOSSGATE.DAT");
  rig.files.fault = [](const std::string& op, const std::string& name) {
    return op == "replace" && name.rfind("backup-", 0) == 0 ? ENOSPC : 0;
  };
  SysopPlatform p = Platform();
  EXPECT_EQ(ResetGame(p, true), 1);
  EXPECT_EQ(err, "mossgate: cannot back up MOSSGATE.DAT: No space left on device; nothing was changed\n");
  EXPECT_EQ(rig.files.Get("MOSSGATE.DAT"), dat);
  EXPECT_TRUE(rig.files.Exists(kMessageFile));
}

TEST_F(Sysop, CommandsThatChangeTheGameWaitForTheLockAndGiveUpUntouched) {
  StoreGame();
  std::string dat = rig.files.Get("MOSSGATE.DAT");
  // Far more tries than fit into the wait, so the commands run out of time and not out of busy
  // answers.
  lock.busy_tries = 1000;
  SysopPlatform p = Platform();
  int64_t start = rig.clock.ms;
  EXPECT_EQ(ResetGame(p, true), 1);
  // Time here is the fake clock's, moved on by the command's own waiting. The extra 200 ms leaves
  // room for the last pause between tries to run past the 3000.
  EXPECT_GE(rig.clock.ms - start, kSysopLockWaitMs);
  EXPECT_LE(rig.clock.ms - start, kSysopLockWaitMs + 200);
  EXPECT_EQ(RemovePlayer(p, "ACE"), 1);
  EXPECT_NE(err.find("a session is playing in this folder"), std::string::npos) << err;
  EXPECT_EQ(rig.files.Get("MOSSGATE.DAT"), dat);
  EXPECT_FALSE(rig.files.Exists("backup-1996-06-15"));

  // A session that ends within the wait lets the command go on.
  lock.attempts = 0;
  // Five tries find the lock busy and the sixth gets it, well within the wait.
  lock.busy_tries = 5;
  EXPECT_EQ(RemovePlayer(p, "ACE"), 0) << err;
  // The command returns with the lock still held; it does not let go of it itself.
  EXPECT_TRUE(lock.held);
}

// The missing configuration is noticed before the lock is tried, so a command run in the wrong
// folder leaves nothing there, not even a lock file.
TEST_F(Sysop, OutsideAGameFolderNothingIsTouched) {
  rig.files.files.clear();
  SysopPlatform p = Platform();
  EXPECT_EQ(ResetGame(p, false), 1);
  EXPECT_EQ(PrintPlayers(p), 1);
  EXPECT_EQ(RemovePlayer(p, "ACE"), 1);
  EXPECT_EQ(CheckGameFolder(p), 1);
  EXPECT_EQ(lock.attempts, 0);
  EXPECT_TRUE(rig.files.files.empty());
  EXPECT_NE(err.find("this folder holds no game (no MOSSGATE.CFG)"), std::string::npos) << err;
}

TEST_F(Sysop, PlayersAreListedInTheRankingsOrderWithTheirLastGame) {
  StoreGame();
  // A copy of player 2 marked dead. It owns no sector, because owners are stored in the sectors,
  // and it must come last with "Dead" in place of a score.
  rig.game().player(3) = rig.game().player(2);
  rig.game().player(3).UserName = "DEAD MAN";
  rig.game().player(3).Alias = "GHOST";
  rig.game().player(3).Alive = 0;
  rig.s().Save();
  // The date is given as day, month, year and printed as 2026-03-14. Players without a record show
  // a dash.
  ASSERT_EQ(RecordLastPlayed(rig.files, rig.game(), "MARY ROE", Date{14, 3, 2026}), 0);
  SysopPlatform p = Platform();
  ASSERT_EQ(PrintPlayers(p), 0) << err;
  EXPECT_EQ(out,
            "Rank  Name     Alias      Score  Sectors  Last played\n"
            "   1  JOHN DOE ACE          540        1  -\n"
            "   2  MARY ROE BLUE         170        2  2026-03-14\n"
            "   3  DEAD MAN GHOST       Dead        0  -\n");

  // Names of the longest kind go on a line of their own.
  rig.game().player(3).UserName = std::string(kNameMax, 'N');
  rig.game().player(3).Alias = std::string(kNameMax, 'A');
  rig.s().Save();
  shown.clear();
  ASSERT_EQ(PrintPlayers(p), 0) << err;
  ExpectFitsEightyColumns(shown);
  // Compares the heading and the first row, up to where rank 2 begins. The alias column is
  // kNameMax wide plus one blank: "Alias" has 5 letters and is followed by kNameMax - 4 blanks,
  // "ACE" has 3 and is followed by kNameMax - 2. The score is then set right in 10 columns.
  EXPECT_EQ(shown.substr(0, shown.find("   2  ")),
            "Rank  Name\n      Alias" + std::string(kNameMax - 4, ' ') +
                "     Score  Sectors  Last played\n   1  JOHN DOE\n      ACE" +
                std::string(kNameMax - 2, ' ') + "       540        1  -\n");
  EXPECT_NE(shown.find("   3  " + std::string(kNameMax, 'N') + "\n      " + std::string(kNameMax, 'A') +
                       "       Dead        0  -\n"),
            std::string::npos)
      << shown;
}

// The lock stays busy throughout. Both commands still succeed, and say that the game may have
// moved on since its last save; a busy lock is no fault to the check.
TEST_F(Sysop, ReadingCommandsGoOnWhileASessionPlays) {
  StoreGame();
  lock.busy_tries = 1000;
  SysopPlatform p = Platform();
  EXPECT_EQ(PrintPlayers(p), 0) << err;
  EXPECT_EQ(out.rfind("A session is playing now: this is the game as it last saved it.\n", 0), 0u) << out;
  EXPECT_NE(out.find("JOHN DOE"), std::string::npos);
  out.clear();
  EXPECT_EQ(CheckGameFolder(p), 0) << out;
  EXPECT_NE(out.find("A session is playing now"), std::string::npos);
}

TEST_F(Sysop, RemoveEmptiesTheSlotFreesItsSectorsAndEndsItsAlliances) {
  StoreGame();
  // Replaces the stored proposal by a standing alliance, which the removal must end.
  rig.game().player(1).Ally = 2;
  rig.s().Save();
  SysopPlatform p = Platform();
  ASSERT_EQ(RemovePlayer(p, "blue"), 0) << err;
  EXPECT_EQ(out, "Removed MARY ROE (BLUE); 2 sectors are neutral now.\n");
  GameState g = Stored();
  // The slot must equal a newly made player in all its fields, so that nothing passes to whoever
  // takes it next.
  EXPECT_EQ(g.player(2), Player{});
  EXPECT_EQ(g.sector(10, 10).Owner, 0);
  EXPECT_EQ(g.sector(11, 10).Owner, 0);
  EXPECT_EQ(g.sector(3, 4).Owner, 1);
  EXPECT_EQ(g.player(1).Ally, NoAlly);
  EXPECT_EQ(g.player(1).Fighters, 500);
  // Slots count from 1 and bytes from 0, so index 1 is player 2.
  EXPECT_EQ(rig.files.Get("MOSSGATE.CLK")[1], '\0');
  EXPECT_EQ(rig.files.Get(kMessageFile), "") << "the message from the slot went with it";

  // By the name, and a name nobody has.
  ASSERT_EQ(RemovePlayer(p, "John Doe"), 0) << err;
  EXPECT_EQ(Stored().player(1).UserName, "");
  std::string dat = rig.files.Get("MOSSGATE.DAT");
  EXPECT_EQ(RemovePlayer(p, "nobody"), 1);
  // The name comes back in capitals, as it was looked up. Comparing the whole of err also shows
  // that the two removals before it wrote nothing there.
  EXPECT_EQ(err, "mossgate: no player is named NOBODY (see: mossgate players)\n");
  EXPECT_EQ(rig.files.Get("MOSSGATE.DAT"), dat);
}

TEST_F(Sysop, CheckPassesAGoodFolder) {
  StoreGame();
  SysopPlatform p = Platform();
  // No process lookup and no league file are given here, and the folder still passes: neither is
  // needed for a good result.
  EXPECT_EQ(CheckGameFolder(p), 0) << out;
  EXPECT_NE(out.find("ok    MOSSGATE.CFG drop-file type GAP, drop file DOOR.SYS\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("ok    MOSSGATE.TRN 200 turns a day\n"), std::string::npos) << out;
  EXPECT_NE(out.find("ok    MOSSGATE.DAT 2 players\n"), std::string::npos) << out;
  EXPECT_NE(out.find("ok    MOSSGATE.CLK in range\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("FAULT"), std::string::npos) << out;
  EXPECT_NE(out.find("The game folder is in order.\n"), std::string::npos) << out;

  // One of a thing is said in the singular.
  rig.files.files["MOSSGATE.TRN"] = "1\r\n";
  rig.files.files["MOSSGATE.HST"] = "x";
  out.clear();
  EXPECT_EQ(CheckGameFolder(p), 0) << out;
  EXPECT_NE(out.find("ok    MOSSGATE.TRN 1 turn a day\n"), std::string::npos) << out;
  EXPECT_NE(out.find("ok    MOSSGATE.HST 1 byte\n"), std::string::npos) << out;

  // Copies a killed process left are told of; the next session removes them.
  rig.files.files["MOSSGATE.NOD.new-77-0"] = "1 77 - 1996-06-15 10:00 1 JOHN DOE\r\n";
  rig.files.files["MOSSGATE.DAT.new-78-1"] = "x";
  out.clear();
  EXPECT_EQ(CheckGameFolder(p), 0) << out;
  for (const char* copy : {"MOSSGATE.NOD.new-77-0", "MOSSGATE.DAT.new-78-1"}) {
    EXPECT_NE(out.find(std::string("note  ") + copy +
                       " a copy left by a process that ended in the middle of a save; removed\n"),
              std::string::npos)
        << out;
    EXPECT_FALSE(rig.files.Exists(copy)) << "the check holds the lock";
  }

  // A folder that leaves the type to each drop file's name.
  rig.WriteConfig("", "AUTO");
  out.clear();
  EXPECT_EQ(CheckGameFolder(p), 0) << out;
  EXPECT_NE(out.find("note  MOSSGATE.CFG line 6 leaves the drop-file type to the name"), std::string::npos)
      << out;
}

TEST_F(Sysop, CheckTellsHowTheGameIsSharedAndWhoPlays) {
  StoreGame();
  FakeProcesses processes;
  // Process 200 is the only one running at first.
  processes.running = {200};
  SysopPlatform p = Platform();
  p.processes = &processes;
  struct Case {
    const char* line7;
    const char* told;
  } cases[] = {
      {"", "ok    MOSSGATE.CFG shared play: several nodes play at once (line 7 empty)\n"},
      {"single", "ok    MOSSGATE.CFG line 7 SINGLE: one caller at a time\n"},
      {"SINGEL",
       "note  MOSSGATE.CFG line 7 'SINGEL' is not SINGLE: several nodes play at once (shared play)\n"},
  };
  for (const Case& c : cases) {
    rig.WriteConfig("DOOR.SYS", "GAP", c.line7);
    out.clear();
    EXPECT_EQ(CheckGameFolder(p), 0) << out;
    EXPECT_NE(out.find(c.told), std::string::npos) << out;
    EXPECT_EQ(out.find("line 8"), std::string::npos) << out;
  }
  const Case line8[] = {
      {"UTF8", "ok    MOSSGATE.CFG line 8 UTF8: the character set of callers whose host names none\n"},
      {"latin1",
       "note  MOSSGATE.CFG line 8 'latin1' is not CP437, UTF8 or AUTO: callers get CP437 where the host "
       "names none\n"},
  };
  for (const Case& c : line8) {
    rig.WriteConfig("DOOR.SYS", "GAP", std::string("\r\n") + c.line7);
    out.clear();
    EXPECT_EQ(CheckGameFolder(p), 0) << out;
    EXPECT_NE(out.find(c.told), std::string::npos) << out;
  }

  // The registry: who plays, who was killed (one whose number another
  // process has since), and lines of nobody's (an older layout).
  processes.Reuse(400);
  // Node 2 plays, since 200 runs and its mark agrees. Node 1 has ended, since 300 does not run,
  // and node 3 too, since its number has passed to another process. The last two lines are not
  // understood: one is garbage, the other lacks the start mark, and so is not counted although 200
  // runs.
  rig.files.files[kNodeFile] =
      "1 300 fake300.0 2026-12-24 09:00 1 JOHN DOE\r\n"
      "2 200 fake200.0 2026-12-24 09:30 2 MARY ROE\r\n"
      "3 400 fake400.0 2026-12-24 09:40 3 ANN LEE\r\n"
      "garbage\r\n"
      "4 200 2026-12-24 09:30 2 MARY ROE\r\n";
  out.clear();
  EXPECT_EQ(CheckGameFolder(p), 0) << out;
  EXPECT_NE(out.find("ok    MOSSGATE.NOD 1 node plays now: node 2 MARY ROE since 2026-12-24 09:30\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("note  MOSSGATE.NOD ended without a goodbye, cleared by the next node that starts: "
                     "node 1 JOHN DOE since 2026-12-24 09:00 (process 300), "
                     "node 3 ANN LEE since 2026-12-24 09:40 (process 400, its number another's now)\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("note  MOSSGATE.NOD 2 lines not understood, dropped by the next node that starts\n"),
            std::string::npos)
      << out;
  // An empty registry is a normal state and means that nobody plays.
  rig.files.files[kNodeFile] = "";
  out.clear();
  EXPECT_EQ(CheckGameFolder(p), 0) << out;
  EXPECT_NE(out.find("ok    MOSSGATE.NOD no node plays now\n"), std::string::npos) << out;
  rig.files.fault = [](const std::string& op, const std::string& name) {
    return op == "read" && name == kNodeFile ? EACCES : 0;
  };
  out.clear();
  EXPECT_EQ(CheckGameFolder(p), 1) << out;
  EXPECT_NE(out.find("FAULT MOSSGATE.NOD cannot be read (Permission denied)"), std::string::npos) << out;
}

// Each case does one kind of damage to a good folder and names the file and the exact words the
// check must report for it.
TEST_F(Sysop, CheckNamesEveryFaultAndFails) {
  struct Case {
    const char* what;
    std::function<void(Rig&)> damage;
    const char* file;
    const char* line;
  };
  // Makes a damage step that reads the stored galaxy, lets f change it and writes it back, so the
  // file keeps its proper size and only the changed value is out of range. The inner function
  // holds its own copy of f, since it runs long after this call has returned.
  auto record = [](const std::function<void(GameRecord&)>& f) {
    return [f](Rig& rig) {
      GameRecord r;
      int e = 0;
      ReadGameRecord(rig.files, r, e);
      f(r);
      WriteGameRecord(rig.files, r);
    };
  };
  // The turns cases show the number cut to 16 bits with a sign: 70000 - 65536 = 4464 is still
  // usable, while 40000 - 65536 = -25536 is negative and stops the fleets. In the galaxy, an owner
  // of 120 lies beyond the 99 slots, and a fleet moved to column 40 keeps its row, hence 40,10.
  // The name case overwrites the length byte of an alias with 90, and index 4 of the cloak file
  // belongs to player 5.
  const Case cases[] = {
      {"no config",
       [](Rig& r) {
         // The file exists but cannot be read, so the folder still counts as a game folder and the
         // check goes on to report it.
         r.files.fault = [](const std::string& op, const std::string& n) {
           return op == "read" && n == "MOSSGATE.CFG" ? EACCES : 0;
         };
       },
       "MOSSGATE.CFG", "cannot be read (Permission denied): the door stops with exit status 1"},
      {"type", [](Rig& r) { r.WriteConfig("DOOR.SYS", "GAP2"); }, "MOSSGATE.CFG",
       "line 6 names the drop-file type 'GAP2'; the door knows GAP, QBBS, PCB14, WWIV, DOOR32"},
      {"turns", [](Rig& r) { r.files.files["MOSSGATE.TRN"] = "many\r\n"; }, "MOSSGATE.TRN",
       "the first line is not a number of turns from 1 to 32767: the game gives 200"},
      {"turns wrap", [](Rig& r) { r.files.files["MOSSGATE.TRN"] = "70000\r\n"; }, "MOSSGATE.TRN",
       "the first line says 70000: the door gives 4464 turns a day (the low 16 bits of the number)"},
      {"negative turns", [](Rig& r) { r.files.files["MOSSGATE.TRN"] = "40000\r\n"; }, "MOSSGATE.TRN",
       "the first line says 40000: the door gives -25536 turns a day (the low 16 bits of the number), and no "
       "fleet can move"},
      {"no turns", [](Rig& r) { r.files.files.erase("MOSSGATE.TRN"); }, "MOSSGATE.TRN",
       "cannot be read (No such file or directory): each session logs it and gives 200 turns"},
      {"short", [](Rig& r) { r.files.files["MOSSGATE.DAT"].resize(100); }, "MOSSGATE.DAT",
       "100 bytes; a game is 23129: no session starts; copy a backup over it (cp "
       "backup-YYYY-MM-DD/MOSSGATE.* "
       ".) or remove it for a new galaxy"},
      {"empty", [](Rig& r) { r.files.files["MOSSGATE.DAT"].clear(); }, "MOSSGATE.DAT",
       "0 bytes; a game is 23129: no session starts; copy a backup over it (cp backup-YYYY-MM-DD/MOSSGATE.* "
       ".) "
       "or remove it for a new galaxy"},
      {"off map", record([](GameRecord& r) { r.SetFleetX(2, 40); }), "MOSSGATE.DAT",
       "player 2: the fleet is off the map at 40,10"},
      {"owner", record([](GameRecord& r) { r.SetOwner(5, 6, 120); }), "MOSSGATE.DAT",
       "sector 5,6: owner 120"},
      {"ally", record([](GameRecord& r) { r.SetAlly(1, 0); }), "MOSSGATE.DAT", "player 1: ally 0"},
      {"credits", record([](GameRecord& r) { r.SetCredits(1, -5); }), "MOSSGATE.DAT", "player 1: -5 credits"},
      {"day", record([](GameRecord& r) { r.SetLastDay(40); }), "MOSSGATE.DAT",
       "the day of the last maintenance is 40"},
      {"name",
       record([](GameRecord& r) { r.SetU8(GameRecord::PlayerOffset(GameRecord::kAlias, 7, 36), 90); }),
       "MOSSGATE.DAT", "player 7: a name of 90 characters"},
      {"cloak size", [](Rig& r) { r.files.files["MOSSGATE.CLK"] = "\1\2"; }, "MOSSGATE.CLK",
       "2 bytes; it holds 99"},
      {"cloak days", [](Rig& r) { r.files.files["MOSSGATE.CLK"][4] = 50; }, "MOSSGATE.CLK",
       "days of cloaking above 7"},
      {"link", [](Rig& r) { r.files.links.insert("MOSSGATE.MSG"); }, "MOSSGATE.MSG",
       "a symbolic link: the door writes nothing through it, and a session that must write it ends; put the "
       "file itself in its place"},
      {"intro", [](Rig& r) { r.files.files.erase("MOSSGATE.ANS"); }, "MOSSGATE.ANS",
       "cannot be read (No such file or directory): the door logs it each time it is wanted"},
  };
  for (const Case& c : cases) {
    // The damage needs a stored game to work on, and an earlier round may have shortened or
    // deleted files.
    Prepare();
    StoreGame();
    c.damage(rig);
    out.clear();
    SysopPlatform p = Platform();
    EXPECT_EQ(CheckGameFolder(p), 1) << c.what << "\n" << out;
    // The file name is padded to 13 characters, so the 12 of MOSSGATE.CFG are followed by one
    // blank. The search runs on the joined text, because most of these lines are broken on the
    // terminal.
    EXPECT_NE(out.find(std::string("FAULT ") + c.file + std::string(13 - std::string(c.file).size(), ' ') +
                       c.line + "\n"),
              std::string::npos)
        << c.what << "\n"
        << out;
    EXPECT_NE(out.find(" fault"), std::string::npos) << out;
    ExpectFitsEightyColumns(shown);
  }
}

// The league commands on board 0 of a test league, whose files become
// this folder's.
class SysopLeague : public Sysop {
 protected:
  // The base constructor has already prepared the folder. The board's files are copied last, so
  // where a name is in both, the board's file wins; its directories come along because the check
  // looks for the league's mail folders.
  SysopLeague() {
    StoreGame();
    for (auto& [name, data] : boards.boards[0].files.files) rig.files.files[name] = data;
    rig.files.directories = boards.boards[0].files.directories;
  }
  SysopPlatform LeaguePlatform() {
    SysopPlatform p = Platform();
    // Only this differs from the plain platform; without it the league commands have nothing to
    // sign or verify with.
    p.signatures = &boards.signatures;
    return p;
  }
  testing::LeagueBoards boards;
};

// The test league comes with a key for board 0, so it is taken away first. The second run must
// fail and leave the new key alone, since the other members know this board by it.
TEST_F(SysopLeague, KeygenWritesAKeyOnceAndPrintsTheMemberLine) {
  boards.signatures.key_files.erase(testing::LeagueBoards::KeyPath(0));
  SysopPlatform p = LeaguePlatform();
  ASSERT_EQ(LeagueCommand(p, "keygen"), 0) << err;
  std::string made = boards.signatures.key_files.at(testing::LeagueBoards::KeyPath(0));
  EXPECT_NE(out.find("member 21:1/100 direct " + HexText(made) + " Board Number 1\n"), std::string::npos)
      << out;
  out.clear();
  EXPECT_EQ(LeagueCommand(p, "keygen"), 1);
  EXPECT_NE(err.find("is there already; a key is never replaced"), std::string::npos) << err;
  EXPECT_EQ(boards.signatures.key_files.at(testing::LeagueBoards::KeyPath(0)), made);
}

// Packet names carry the address in hexadecimal: 21:1/100 gives 0001 for the net and 0064 for the
// node, and 21:1/101 gives 00010065. The number after the dash is the packet's sequence.
TEST_F(SysopLeague, SendReceiveAndStatusTellWhatTheyDid) {
  SysopPlatform p = LeaguePlatform();
  ASSERT_EQ(LeagueCommand(p, "send"), 0) << err;
  // The two commanders are the players of the stored game, and the two mailers are the other
  // members of the league.
  EXPECT_NE(out.find("sent 00010064-1.mgl: 2 commanders, 0 winners, 0 letters, to 2 mailers"),
            std::string::npos)
      << out;
  // The packet is queued for board 1 by a line in that board's flow file.
  EXPECT_NE(rig.files.Get("/out/0/00010065.flo").find("^/out/0/mossgate/00010065/00010064-1.mgl"),
            std::string::npos);
  // A packet of board 1's and a forged one arrive.
  LeagueEnv env{boards.boards[1].files, boards.signatures, boards.boards[1].clock};
  // An empty galaxy, so board 1's packet carries no commanders, as the status shows further down.
  GameState g;
  ASSERT_FALSE(SendPacket(env, boards.boards[1].league, g).failed);
  std::string packet = boards.boards[1].files.Get("/out/1/mossgate/00010064/00010065-1.mgl");
  ASSERT_FALSE(packet.empty());
  rig.files.files["/in/0/00010065-1.mgl"] = packet;
  // The first 40 bytes of the good packet under the next sequence number. It must be refused as
  // cut short, while the good one is still taken and the command succeeds.
  rig.files.files["/in/0/00010065-2.mgl"] = packet.substr(0, 40);
  out.clear();
  EXPECT_EQ(LeagueCommand(p, "receive"), 0) << err;
  EXPECT_NE(out.find("took 00010065-1.mgl from 21:1/101 sequence 1"), std::string::npos) << out;
  EXPECT_NE(out.find("refused 00010065-2.mgl: cut short"), std::string::npos) << out;
  out.clear();
  EXPECT_EQ(LeagueCommand(p, "status"), 0) << err;
  EXPECT_NE(out.find("packet 1 sent last"), std::string::npos) << out;
  EXPECT_NE(out.find("21:1/101      Board Number 2"), std::string::npos) << out;
  EXPECT_NE(out.find("packet 1 of 1996-06-15, 0 commanders"), std::string::npos) << out;
  // Board 3 has sent nothing in this test, so it is listed without a packet.
  EXPECT_NE(
      out.find("21:1/102      Board Number 3                      direct            no packet taken yet"),
      std::string::npos)
      << out;
  // The refusal happened in the receive before; it is kept, so the sysop can still read of it
  // later.
  EXPECT_NE(out.find("Refused packets (1):\n  1996-06-15 refused 00010065-2.mgl: cut short"),
            std::string::npos)
      << out;
}

TEST_F(SysopLeague, CheckNamesTheLeaguesFaults) {
  SysopPlatform p = LeaguePlatform();
  EXPECT_EQ(CheckGameFolder(p), 0) << out;
  EXPECT_NE(out.find("ok    MOSSGATE.LGE league MOSSRIM (Mossy Rim), this board 21:1/100, 2 other members"),
            std::string::npos)
      << out;
  // Two faults of different kinds at once; one run must name both and not stop at the first.
  boards.signatures.open_to_others.insert(testing::LeagueBoards::KeyPath(0));
  rig.files.directories.erase("/in/0/");
  out.clear();
  EXPECT_EQ(CheckGameFolder(p), 1);
  EXPECT_NE(out.find("others than its owner can read the secret key: the door refuses it"), std::string::npos)
      << out;
  EXPECT_NE(out.find("the folder /in/0/ is not there"), std::string::npos) << out;
  rig.files.files[kLeagueFile] += "colour blue\n";
  out.clear();
  EXPECT_EQ(CheckGameFolder(p), 1);
  EXPECT_NE(out.find("FAULT MOSSGATE.LGE line 12: 'colour' is not a setting of the league file"),
            std::string::npos)
      << out;
  // Without a league file nothing of it is said.
  rig.files.files.erase(kLeagueFile);
  out.clear();
  CheckGameFolder(p);
  EXPECT_EQ(out.find("LGE"), std::string::npos) << out;
  EXPECT_EQ(LeagueCommand(p, "send"), 1);
  EXPECT_NE(err.find("this board plays no league"), std::string::npos);
}

}  // namespace
}  // namespace mossgate
