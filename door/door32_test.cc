/*
 * Runs whole door sessions on a Rig of fake files, serial line, console and waits, and checks whom
 * the door took for the caller and which line it opened. A test puts the configuration and the
 * drop files into the rig, then starts the door through StartAnswered; an empty result means
 * DoorStart returned, a number is the status the door ended with. Drop files are built from plain
 * lines, so one table of cases can be played with either line end. The hang-up test alone touches
 * state outside its rig and has to clear it again.
 */
#include "door/door32.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "door/door.h"
#include "door/drop_file.h"
#include "platform/hangup.h"
#include "testing/fakes.h"

namespace mossgate {
namespace {

using testing::Rig;
using testing::Visible;

std::string Join(const std::vector<std::string>& lines, const std::string& eol) {
  std::string out;
  for (const std::string& l : lines) out += l + eol;
  return out;
}

std::vector<std::string> Door32Lines(const std::string& comm, const std::string& handle,
                                     const std::string& name, const std::string& minutes,
                                     const std::string& emulation) {
  return {comm, handle, "38400", "Some BBS 1.0", "7", name, "Alias", "20", minutes, emulation, "3"};
}

// The caller has answered the sysop question before it is asked.
std::optional<int> StartAnswered(Rig& rig, std::vector<std::string> args = {}) {
  rig.platform->args = std::move(args);
  // Queued before the start because Run does not come back until DoorStart has returned or the
  // door has ended; nobody could type in between.
  rig.serial.Type("y\r");
  return rig.Run([&] { rig.door().DoorStart("MossGate 1.20", "MOSSGATE.CFG"); });
}

// Finding this in what the serial fake sent proves that output reaches the caller, whichever kind
// of line was chosen.
const char* const kQuestion = "Do you want the SysOp to View your game? (Y/N) ";

// The handle must land in one place only: as a port for comm type 1, as a descriptor for type 2,
// nowhere for type 0. Emulations 1, 2 and 4 all count as ANSI, 0 does not.
TEST(Door32, EachCommTypeWithEitherLineEnd) {
  struct Case {
    const char* what;
    std::string comm, handle, emulation;
    int port;                      // serial port opened, 0 for none
    std::optional<int> inherited;  // descriptor handed to the line
    uint8_t ansi;
  } cases[] = {
      // A drop file that says local puts the caller on standard I/O.
      {"local", "0", "0", "1", 0, kStandardIoLine, 1},     {"serial COM1", "1", "1", "0", 1, std::nullopt, 0},
      {"serial COM2", "1", "2", "1", 2, std::nullopt, 1},  {"telnet socket", "2", "7", "2", 0, 7, 1},
      {"telnet, host wrote -1", "2", "-1", "1", 0, -1, 1}, {"telnet, host wrote 0", "2", "0", "4", 0, 0, 1},
  };
  for (const Case& c : cases) {
    for (const char* eol : {"\r\n", "\n"}) {
      SCOPED_TRACE(std::string(c.what) + (eol[0] == '\n' ? " LF" : " CR LF"));
      Rig rig;
      rig.files.files["MOSSGATE.CFG"] = Join({"BBS", "Sysop", "DOOR32.SYS", "B.TXT", "B.ANS", "DOOR32"}, eol);
      rig.files.files["DOOR32.SYS"] =
          Join(Door32Lines(c.comm, c.handle, "jane q public", "42", c.emulation), eol);
      ASSERT_EQ(StartAnswered(rig), std::nullopt);
      Door& d = rig.door();
      EXPECT_EQ(d.CallerName, "JANE Q PUBLIC");
      EXPECT_EQ(d.MinutesLeft, 42);
      EXPECT_EQ(d.AnsiGraphics, c.ansi);
      EXPECT_EQ(d.PageLength, 23);
      EXPECT_EQ(d.BaudText, "");
      // Holds for comm type 0 too, since only the L parameter makes a session local.
      EXPECT_FALSE(d.LocalMode);
      EXPECT_EQ(rig.serial.opened_port, c.port);
      // Compared as an optional because 0 and -1 are both values a host may hand over; neither
      // could stand for "nothing handed over".
      EXPECT_EQ(rig.serial.inherited_fd, c.inherited);
      EXPECT_FALSE(testing::ScreenHas(rig.screen(), "Enter your Name: "));
      std::string sent = rig.TakeSent();
      EXPECT_NE(sent.find(kQuestion), std::string::npos) << Visible(sent);
    }
  }
}

TEST(Door32, ShortFileAndOddNumbers) {
  Rig rig;
  rig.WriteConfig("DOOR32.SYS", "DOOR32");
  // Seven lines only; no minutes and no emulation.
  rig.files.files["DOOR32.SYS"] = "0\n0\n0\nX\n1\nMerlin\nM\n";
  ASSERT_EQ(StartAnswered(rig), std::nullopt);
  EXPECT_EQ(rig.door().CallerName, "MERLIN");
  // ParseDoor32Drop copies the minutes unconditionally, so this 100 does not come from the default
  // in DropFileValues.
  EXPECT_EQ(rig.door().MinutesLeft, 100);
  EXPECT_EQ(rig.door().AnsiGraphics, 0);

  Rig big;
  big.WriteConfig("DOOR32.SYS", "DOOR32");
  big.files.files["DOOR32.SYS"] = Join(Door32Lines("1", "70000", "A", "99999", "1"), "\r\n");
  // Handle 70000 becomes port 32767, the number the error log then names. Cut to 16 bits it would
  // be 4464.
  EXPECT_EQ(StartAnswered(big), 1) << "a port the driver has not: no session";
  // Wrapped, 99999 would turn into -31073 and the caller would have no time at all.
  EXPECT_EQ(big.door().MinutesLeft, 32767) << "saturated, not wrapped";
  EXPECT_EQ(big.files.Get("MOSSGATE.ERR"), "ERROR:25   Invoving: COM32767\r\n");
}

// Sysops write the type as they please.
TEST(Door32, TheTypeWordInAnyCase) {
  Rig rig;
  rig.WriteConfig("DOOR32.SYS", "door32");
  rig.files.files["DOOR32.SYS"] = Join(Door32Lines("2", "5", "Jane", "42", "1"), "\n");
  rig.serial.Type("y\r");
  EXPECT_EQ(StartAnswered(rig), std::nullopt);
  EXPECT_EQ(rig.door().CallerName, "JANE");
  // The descriptor shows that the DOOR32 layout was really used: an unknown type word would give
  // neither a name nor a descriptor.
  EXPECT_EQ(rig.serial.inherited_fd, 5);
}

// Plays each layout twice and compares the two sessions, so the cases need no expected values of
// their own. PCB14 is absent because its fields lie at fixed offsets, not on lines.
TEST(DropFile, OtherLayoutsReadTheSameWithLfLineEnds) {
  struct Case {
    const char* type;
    std::vector<std::string> lines;
  } cases[] = {
      {"GAP", {"COM1:", "2400", "x", "x", "x", "x", "x", "x",  "x",  "john doe", "x",
               "x",     "x",    "x", "x", "x", "x", "x", "45", "GR", "24"}},
      {"QBBS", {"BBS", "SYS", "OP", "COM2", "2400 BAUD,N,8,1", "0", "Jane", "Roe", "City", "1", "5", "33"}},
      {"WWIV", {"9", "The Wanderer", "9", "9", "9", "9",    "9", "9", "9", "9", "9", "9", "9", "1",
                "1", "5400",         "9", "9", "9", "2400", "1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Rig crlf, lf;
    crlf.WriteConfig("DROP.TXT", c.type);
    lf.files.files["MOSSGATE.CFG"] =
        "TEST BBS\nTHE SYSOP\nDROP.TXT\nHISCORE.TXT\nHISCORE.ANS\n" + std::string(c.type) + "\n";
    crlf.files.files["DROP.TXT"] = Join(c.lines, "\r\n");
    lf.files.files["DROP.TXT"] = Join(c.lines, "\n");
    ASSERT_EQ(StartAnswered(crlf), std::nullopt);
    ASSERT_EQ(StartAnswered(lf), std::nullopt);
    Door& a = crlf.door();
    Door& b = lf.door();
    // Without this, two sessions that both read nothing would pass as equal.
    EXPECT_NE(a.CallerName, "");
    EXPECT_EQ(a.CallerName, b.CallerName);
    // The minutes are 45 for GAP, 33 for QBBS, and for WWIV 5400 seconds, which make 90.
    EXPECT_EQ(a.MinutesLeft, b.MinutesLeft);
    EXPECT_EQ(a.AnsiGraphics, b.AnsiGraphics);
    EXPECT_EQ(a.PageLength, b.PageLength);
    EXPECT_EQ(a.LocalMode, b.LocalMode);
    EXPECT_EQ(crlf.serial.opened_port, lf.serial.opened_port);
    EXPECT_EQ(lf.door().DropFileType, c.type);
    // After "COM2" the QBBS speed runs up to the next blank, so it is CR LF 2400 in one session
    // and LF 2400 in the other.
    if (std::string(c.type) != "QBBS") {
      // QBBS reads the speed by characters, line end included.
      EXPECT_EQ(a.BaudText, b.BaudText);
    }
  }
}

TEST(DropFile, ANameInAnotherCaseIsFoundInTheSameFolder) {
  struct Case {
    const char* what;
    std::string configured;
    std::vector<std::string> present;
    std::string read;  // the file that must have been read; "" for none
  } cases[] = {
      {"lower case beside the game", "DOOR32.SYS", {"door32.sys"}, "door32.sys"},
      {"mixed case in a node folder",
       "/bbs/node1/DOOR32.SYS",
       {"/bbs/node1/Door32.Sys"},
       "/bbs/node1/Door32.Sys"},
      {"the exact name wins", "DOOR32.SYS", {"door32.sys", "DOOR32.SYS"}, "DOOR32.SYS"},
      {"another folder does not count", "/bbs/node1/DOOR32.SYS", {"/bbs/node2/door32.sys", "door32.sys"}, ""},
      {"the folder itself is not matched by case", "/bbs/Node1/DOOR32.SYS", {"/bbs/node1/door32.sys"}, ""},
      {"a different name does not count", "DOOR32.SYS", {"door32.sy"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    rig.WriteConfig(c.configured, "DOOR32");
    for (const std::string& name : c.present) {
      // The candidates differ only in the caller's name, which therefore tells which of them was
      // read. Where none may be read, all say WRONG ONE.
      rig.files.files[name] =
          Join(Door32Lines("0", "0", name == c.read ? "RIGHT ONE" : "WRONG ONE", "30", "1"), "\n");
    }
    std::optional<int> status = StartAnswered(rig);
    if (c.read.empty()) {
      EXPECT_EQ(status, 2) << "ENOENT, as for any missing drop file";
    } else {
      ASSERT_EQ(status, std::nullopt);
      EXPECT_EQ(rig.door().CallerName, "RIGHT ONE");
    }
  }
}

TEST(DropFile, DashDNamesTheDropFileForThisNode) {
  struct Case {
    std::vector<std::string> args;
    const char* caller;  // "" for the local name prompt
  } cases[] = {
      {{"-D", "/bbs/node2/door32.sys"}, "NODE TWO"},
      {{"-D", "/bbs/node2/DOOR32.SYS"}, "NODE TWO"},  // found in another case as well
      {{"-D"}, "CONFIGURED"},                         // no path: configuration line 3
      {{"X", "-D", "/bbs/node2/door32.sys"}, "CONFIGURED"},
      {{"L", "-D", "/bbs/node2/door32.sys"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.size() > 1 ? c.args[0] + " " + c.args[1] : c.args[0]);
    Rig rig;
    rig.WriteConfig("DOOR32.SYS", "DOOR32");
    rig.files.files["DOOR32.SYS"] = Join(Door32Lines("0", "0", "Configured", "30", "1"), "\n");
    rig.files.files["/bbs/node2/door32.sys"] = Join(Door32Lines("0", "0", "Node Two", "30", "1"), "\n");
    // Used only when the door asks for a name on the console, as it does after L; the other cases
    // leave it unread.
    rig.console.Type("typed\r");
    ASSERT_EQ(StartAnswered(rig, c.args), std::nullopt);
    // An empty caller stands for the prompt, whose answer "typed" comes back in capitals. The X
    // case shows that -D counts only as the very first parameter.
    EXPECT_EQ(rig.door().CallerName, *c.caller ? c.caller : "TYPED");
  }
}

TEST(DropFile, DashDWorksForTheClassicLayoutsToo) {
  Rig rig;
  rig.WriteConfig("DORINFO1.DEF", "QBBS");
  rig.files.files["/bbs/node3/DORINFO1.DEF"] =
      Join({"BBS", "SYS", "OP", "COM0", "0 BAUD,N,8,1", "0", "Ann", "Lee", "City", "1", "5", "33"}, "\n");
  ASSERT_EQ(StartAnswered(rig, {"-D", "/bbs/node3/dorinfo1.def"}), std::nullopt);
  EXPECT_EQ(rig.door().CallerName, "ANN LEE");
  // The path stays as given on the command line, although the file was found under its name in
  // capitals.
  EXPECT_EQ(rig.door().DropFilePath, "/bbs/node3/dorinfo1.def");
}

TEST(HangUp, EndsTheLocalNamePrompt) {
  Rig rig;
  rig.WriteConfig();
  // Nobody types; the terminal goes away instead.
  rig.wait.on_wait = [] { RequestHangup(); };
  std::optional<int> status = StartAnswered(rig, {"L"});
  // The request is not part of the rig, so left standing it would end the sessions of later tests
  // in the same process.
  ClearHangup();
  EXPECT_EQ(status, 0);
  // The prompt has to notice the hang-up at once instead of waiting on for a key.
  EXPECT_LT(rig.wait.waits, 3);
  // Left through the exit, which saves the game.
  EXPECT_EQ(rig.files.Get("MOSSGATE.DAT").size(), 23129u);
}

}  // namespace
}  // namespace mossgate
