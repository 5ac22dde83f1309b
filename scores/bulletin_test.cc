/*
 * Checks the two bulletins WriteBulletins makes from a game state, byte for byte, and what happens
 * when one cannot be written. A test fills the rig with players and sectors, calls Write and
 * compares the files the rig holds with the expected headers and rows. A fault hook on the rig's
 * files makes chosen operations fail with an error number, and the error log is read back as one
 * more file. The last test reaches the same code through the door's exit.
 */
#include "scores/bulletin.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "testing/fakes.h"

namespace mossgate {
namespace {

using testing::Rig;
using testing::Visible;

// The five header lines of each file, written out piece by piece.
// clang-format off
const std::string kRule(57, '\xC4');
// A line has 57 columns inside the frame, so the gaps follow from the titles: 20 + 16 + 21 and 22
// + 12 + 23. A title of another length needs new gaps in both headers.
const std::string kPlainHeader =
    "\xDA" + kRule + "\xBF\r\n" +
    "\xB3" + std::string(20, ' ') + "M O S S  G A T E" + std::string(21, ' ') + "\xB3\r\n" +
    "\xB3" + std::string(22, ' ') + "HIGH  SCORES" + std::string(23, ' ') + "\xB3\r\n" +
    "\xB3 #   PLAYER NAME" + std::string(24, ' ') + "SCORE" + std::string(4, ' ') + "SECTORS \xB3\r\n" +
    "\xC0" + kRule + "\xD9\r\n";
// Gaps are cursor moves (ESC [ n C) as wide as the plain header's blanks. The closing ESC [1m
// leaves bold on for the rows, whose own codes change just the foreground colour.
const std::string kAnsiHeader =
    "\x1b[0;31m\xDA" + kRule + "\xBF\r\n" +
    "\xB3\x1b[20C\x1b[1;37;44mM O S S  G A T E\x1b[0;31m\x1b[21C\xB3\r\n"
    "\xB3\x1b[22C\x1b[1;37;44mHIGH  SCORES\x1b[0;31m\x1b[23C\xB3\r\n"
    "\xB3 \x1b[1;33m#   PLAYER NAME\x1b[24CSCORE\x1b[4CSECTORS \x1b[0;31m\xB3\r\n"
    "\xC0" + kRule + "\xD9\x1b[1m\r\n";
// clang-format on

class Bulletin : public ::testing::Test {
 protected:
  void SetUp() override {
    // WriteBulletins does not ask for the caller's ANSI mode: both files come out whichever way
    // the line is opened.
    rig.OpenRemote(/*ansi=*/true);
    rig.EmptyGame();
  }

  // A player without sectors whose score is fighters + credits / 100.
  Player& Scored(int n, const std::string& alias, int32_t fighters) {
    Player& p = rig.AddPlayer(n, "NAME " + std::to_string(n), alias, n, 1);
    // Takes back the sector AddPlayer gave, which would add to the score and to the sector count.
    rig.game().sector(n, 1).Owner = 0;
    p.Credits = 0;
    p.Fighters = fighters;
    return p;
  }

  // The ANSI path is the first argument, although the plain file is the first one written.
  void Write() { WriteBulletins(rig.files, rig.door(), rig.game(), "HISCORE.ANS", "HISCORE.TXT"); }

  void ExpectFiles(const std::string& plain_rows, const std::string& ansi_rows) {
    EXPECT_EQ(Visible(rig.files.Get("HISCORE.TXT")), Visible(kPlainHeader + plain_rows));
    EXPECT_EQ(Visible(rig.files.Get("HISCORE.ANS")), Visible(kAnsiHeader + ansi_rows));
    // Without a log file no write failed, so tests of failures cannot use this helper.
    EXPECT_FALSE(rig.files.Exists("MOSSGATE.ERR"));
  }

  // googletest builds a new fixture for each test, so files, log and faults do not carry over; a
  // loop within a test has to clear them itself.
  Rig rig;
};

TEST_F(Bulletin, NoNamedPlayerLeavesTheHeadersOnly) {
  // A slot without a name is not listed, whatever else it holds.
  rig.game().player(4).Alive = 1;
  // The alias is set but UserName stays empty, and it is UserName that decides who is listed.
  rig.game().player(4).Alias = "GHOST";
  Write();
  ExpectFiles("", "");
  // A header line is 57 columns, two frame characters, CR and LF: 61 bytes.
  EXPECT_EQ(rig.files.Get("HISCORE.TXT").size(), 5u * 61);
}

TEST_F(Bulletin, OnePlayerRow) {
  // 30 + 20 + 250 / 100 + 3 for the sector, 1000 / 100 + 100 for the fleet.
  rig.AddPlayer(1, "ANN LEE", "ALPHA", 3, 4);
  // The sector gives 55 and the fleet 110, together 165; the two 999s add nothing. The row's gaps
  // are 35 - 5 = 30 after the alias and 11 - 3 = 8 after the score.
  rig.game().sector(3, 4) = {20, 999, 999, 250, 3, 1};
  Write();
  // clang-format off
  ExpectFiles("  1.  ALPHA" + std::string(30, ' ') + "165" + std::string(8, ' ') + "1\r\n",
              " \x1b[32m 1\x1b[36m.  \x1b[37mALPHA\x1b[30C\x1b[34m165\x1b[8C\x1b[36m1\r\n");
  // clang-format on
}

TEST_F(Bulletin, EqualScoresShareAPositionAndTheDeadComeLast) {
  // BETA has the lower slot and must stay ahead of ALPHA: a tie is listed in slot order, not by
  // name. The two share position 1, so GAMMA comes at 3.
  Scored(1, "BETA", 500);
  Scored(2, "ALPHA", 500);
  Scored(3, "GAMMA", 90);
  Player& dead = Scored(4, "DEAD ONE", 0);
  dead.Alive = 0;
  // The dead player's sectors are still counted, so the row ends in 2 though its score reads
  // "Dead".
  rig.game().sector(10, 10).Owner = 4;
  rig.game().sector(10, 11).Owner = 4;
  Write();
  // clang-format off
  ExpectFiles("  1.  BETA" + std::string(31, ' ') + "500" + std::string(8, ' ') + "0\r\n" +
                  "  1.  ALPHA" + std::string(30, ' ') + "500" + std::string(8, ' ') + "0\r\n" +
                  "  3.  GAMMA" + std::string(30, ' ') + "90" + std::string(9, ' ') + "0\r\n" +
                  "  4.  DEAD ONE" + std::string(27, ' ') + "Dead" + std::string(7, ' ') + "2\r\n",
              " \x1b[32m 1\x1b[36m.  \x1b[37mBETA\x1b[31C\x1b[34m500\x1b[8C\x1b[36m0\r\n"
              " \x1b[32m 1\x1b[36m.  \x1b[37mALPHA\x1b[30C\x1b[34m500\x1b[8C\x1b[36m0\r\n"
              " \x1b[32m 3\x1b[36m.  \x1b[37mGAMMA\x1b[30C\x1b[34m90\x1b[9C\x1b[36m0\r\n"
              " \x1b[32m 4\x1b[36m.  \x1b[37mDEAD ONE\x1b[27C\x1b[34mDead\x1b[7C\x1b[36m2\r\n");
  // clang-format on
}

TEST_F(Bulletin, FullLengthAliasMovesByZeroAndATenDigitScoreByOne) {
  const std::string alias = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345678";
  // The zero gap expected below holds just for an alias of 35 characters, so another length ends
  // the test here.
  ASSERT_EQ(alias.size(), 35u);
  Scored(1, alias, 7);
  // The largest int32_t has ten digits and leaves a gap of 11 - 10 = 1. Scored adds neither
  // credits nor a sector, so the sum cannot overflow.
  Scored(2, "RICH", 2147483647);
  Write();
  // clang-format off
  ExpectFiles("  1.  RICH" + std::string(31, ' ') + "2147483647 0\r\n" +
                  "  2.  " + alias + "7" + std::string(10, ' ') + "0\r\n",
              " \x1b[32m 1\x1b[36m.  \x1b[37mRICH\x1b[31C\x1b[34m2147483647\x1b[1C\x1b[36m0\r\n"
              " \x1b[32m 2\x1b[36m.  \x1b[37m" + alias + "\x1b[0C\x1b[34m7\x1b[10C\x1b[36m0\r\n");
  // clang-format on
}

TEST_F(Bulletin, PositionsFromTenOnStartWithASingleBlank) {
  // Scores rise with the slot, so the list runs backwards from P11. Names of three characters keep
  // the alias gap at 32, and the rows differ in the width of position and score alone.
  for (int n = 1; n <= 11; ++n)
    Scored(n, n < 10 ? "P0" + std::to_string(n) : "P" + std::to_string(n), 100 * n);
  Write();
  const std::string g32(32, ' ');
  const std::string g8(8, ' ');
  // clang-format off
  ExpectFiles("  1.  P11" + g32 + "1100" + std::string(7, ' ') + "0\r\n" +
                  "  2.  P10" + g32 + "1000" + std::string(7, ' ') + "0\r\n" +
                  "  3.  P09" + g32 + "900" + g8 + "0\r\n" +
                  "  4.  P08" + g32 + "800" + g8 + "0\r\n" +
                  "  5.  P07" + g32 + "700" + g8 + "0\r\n" +
                  "  6.  P06" + g32 + "600" + g8 + "0\r\n" +
                  "  7.  P05" + g32 + "500" + g8 + "0\r\n" +
                  "  8.  P04" + g32 + "400" + g8 + "0\r\n" +
                  "  9.  P03" + g32 + "300" + g8 + "0\r\n" +
                  " 10.  P02" + g32 + "200" + g8 + "0\r\n" +
                  " 11.  P01" + g32 + "100" + g8 + "0\r\n",
              " \x1b[32m 1\x1b[36m.  \x1b[37mP11\x1b[32C\x1b[34m1100\x1b[7C\x1b[36m0\r\n"
              " \x1b[32m 2\x1b[36m.  \x1b[37mP10\x1b[32C\x1b[34m1000\x1b[7C\x1b[36m0\r\n"
              " \x1b[32m 3\x1b[36m.  \x1b[37mP09\x1b[32C\x1b[34m900\x1b[8C\x1b[36m0\r\n"
              " \x1b[32m 4\x1b[36m.  \x1b[37mP08\x1b[32C\x1b[34m800\x1b[8C\x1b[36m0\r\n"
              " \x1b[32m 5\x1b[36m.  \x1b[37mP07\x1b[32C\x1b[34m700\x1b[8C\x1b[36m0\r\n"
              " \x1b[32m 6\x1b[36m.  \x1b[37mP06\x1b[32C\x1b[34m600\x1b[8C\x1b[36m0\r\n"
              " \x1b[32m 7\x1b[36m.  \x1b[37mP05\x1b[32C\x1b[34m500\x1b[8C\x1b[36m0\r\n"
              " \x1b[32m 8\x1b[36m.  \x1b[37mP04\x1b[32C\x1b[34m400\x1b[8C\x1b[36m0\r\n"
              " \x1b[32m 9\x1b[36m.  \x1b[37mP03\x1b[32C\x1b[34m300\x1b[8C\x1b[36m0\r\n"
              " \x1b[32m10\x1b[36m.  \x1b[37mP02\x1b[32C\x1b[34m200\x1b[8C\x1b[36m0\r\n"
              " \x1b[32m11\x1b[36m.  \x1b[37mP01\x1b[32C\x1b[34m100\x1b[8C\x1b[36m0\r\n");
  // clang-format on
}

TEST_F(Bulletin, EmptyPathWritesNoFileAndLogsNothing) {
  WriteBulletins(rig.files, rig.door(), rig.game(), "", "HISCORE.TXT");
  EXPECT_EQ(rig.files.Get("HISCORE.TXT"), kPlainHeader);
  WriteBulletins(rig.files, rig.door(), rig.game(), "HISCORE.ANS", "");
  EXPECT_EQ(rig.files.Get("HISCORE.ANS"), kAnsiHeader);
  rig.files.files.clear();
  WriteBulletins(rig.files, rig.door(), rig.game(), "", "");
  // No file at all also means no error log: an empty path is a choice, not a failure.
  EXPECT_TRUE(rig.files.files.empty());
}

TEST_F(Bulletin, PathThatCannotBeWrittenIsLoggedAndTheRestSkipped) {
  const std::string line = "ERROR: 20  INVOLVING: CREATING HIGH SCORES BULLETIN\r\n";
  for (const char* bad : {"HISCORE.TXT", "HISCORE.ANS"}) {
    SCOPED_TRACE(bad);
    rig.files.files.clear();
    rig.files.log.clear();
    // ENOENT is not one of the errors that make WriteBulletin try again in place, so the failed
    // replace is final.
    rig.files.fault = [bad](const std::string& op, const std::string& name) {
      return op == "replace" && name == bad ? ENOENT : 0;
    };
    Write();
    EXPECT_EQ(rig.files.Get("MOSSGATE.ERR"), line);
    bool plain_failed = std::string(bad) == "HISCORE.TXT";
    // The plain file is written first, so it exists when the ANSI one fails.
    EXPECT_EQ(rig.files.Exists("HISCORE.TXT"), !plain_failed);
    // The log lists attempts, failed ones too. This tells an ANSI file that was tried and refused
    // (1) from one skipped after the plain file failed (0).
    int ansi_writes = 0;
    for (const std::string& op : rig.files.log) ansi_writes += op == "replace HISCORE.ANS";
    EXPECT_EQ(ansi_writes, plain_failed ? 0 : 1);
  }
}

// A full disk once left a bulletin cut short for the BBS to show.
TEST_F(Bulletin, AFullDiskKeepsTheLastBulletinWholeAndAClosedFolderIsWrittenInPlace) {
  struct Case {
    int error;
    // Whether new text reaches the file: EACCES and EPERM lead to a write in place, while the
    // other errors leave the old bulletin and a log entry.
    bool written;
  } cases[] = {{ENOSPC, false}, {EIO, false}, {EACCES, true}, {EPERM, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    rig.files.files.clear();
    rig.files.files["HISCORE.TXT"] = "the last bulletin";
    // The name is ignored, so both bulletins are refused a replace; a write in place succeeds.
    rig.files.fault = [&c](const std::string& op, const std::string&) {
      return op == "replace" ? c.error : 0;
    };
    Write();
    EXPECT_EQ(rig.files.Get("HISCORE.TXT") != "the last bulletin", c.written);
    EXPECT_EQ(rig.files.Exists("MOSSGATE.ERR"), !c.written);
  }
}

TEST_F(Bulletin, TheExitGoesOnAfterAFailedBulletin) {
  // The door reaches the bulletins through this hook, which passes the ANSI path first, as
  // WriteBulletins takes it.
  rig.door().write_bulletins = [&](const std::string& ansi, const std::string& plain) {
    WriteBulletins(rig.files, rig.door(), rig.game(), ansi, plain);
  };
  rig.door().PlainBulletinPath = "NO/SUCH/DIR/HISCORE.TXT";
  rig.door().AnsiBulletinPath = "HISCORE.ANS";
  // Fails just the names that begin with NO/, so other files can still be replaced during the
  // exit.
  rig.files.fault = [](const std::string& op, const std::string& name) {
    return op == "replace" && name.rfind("NO/", 0) == 0 ? ENOENT : 0;
  };
  std::string told;
  // Lines are appended, so the comparison below also fails if the sysop is told twice.
  rig.platform->tell_sysop = [&told](const std::string& line) { told += line; };
  EXPECT_EQ(rig.Run([&] { rig.door().DoorExit(); }), 0);
  EXPECT_EQ(told, "mossgate: cannot write the bulletin NO/SUCH/DIR/HISCORE.TXT: No such file or directory");
  EXPECT_NE(rig.TakeSent().find("Slam! Crash! Bang!"), std::string::npos);
  EXPECT_EQ(rig.files.Get("MOSSGATE.ERR"), "ERROR: 20  INVOLVING: CREATING HIGH SCORES BULLETIN\r\n");
  EXPECT_TRUE(rig.files.Exists(kGameFile));
}

}  // namespace
}  // namespace mossgate
