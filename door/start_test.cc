/*
 * Runs DoorStart against a faked platform and checks what it leaves behind. A test puts the
 * configuration and the drop file into the rig's files, queues keys on the console or the serial
 * line, and then calls Start, which runs DoorStart to its end. Input has to be queued before that
 * call, because DoorStart reads it while it runs. The checks then compare the exit status, the
 * door's fields, the bytes sent to the caller, and the error log with its exact wording.
 */
#include <gtest/gtest.h>

#include "door/door.h"
#include "door/drop_file.h"
#include "testing/fakes.h"

namespace mossgate {
namespace {

using testing::Rig;
using testing::Visible;

// Ends each entry with CR LF, the last one too, so entry n becomes line n + 1 of the drop file.
std::string Lines(std::initializer_list<std::string> lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

// A GAP drop file with the given fields and blanks elsewhere.
std::string GapFile(const std::string& port, const std::string& baud, const std::string& name,
                    const std::string& minutes, const std::string& graphics, const std::string& page) {
  // Twenty-one entries make index 20, the page length, the last valid one. Indexes count from
  // zero, so l[9] is the tenth line of the file. The "x" keeps an unset line from being empty.
  std::vector<std::string> l(21, "x");
  l[0] = port;
  l[1] = baud;
  l[9] = name;
  l[18] = minutes;
  l[19] = graphics;
  l[20] = page;
  std::string out;
  for (const std::string& s : l) out += s + "\r\n";
  return out;
}

// Holds no value when DoorStart returned and the session is open; a number is the status the
// program would have ended with.
struct Started {
  std::optional<int> status;
};

// The arguments must be in place before DoorStart runs, since it takes the drop-file type, the
// drop-file path and the choice of a local session from them. Without arguments the session
// follows the drop file.
Started Start(Rig& rig, std::vector<std::string> args = {}) {
  rig.platform->args = std::move(args);
  Started st;
  st.status = rig.Run([&] { rig.door().DoorStart("MossGate 1.20", "MOSSGATE.CFG"); });
  return st;
}

// No configuration is written, so DoorReadConfig stops before a drop file is read or a line
// opened. That is why nothing can have been sent.
TEST(DoorStart, MissingConfigurationLogsAndEndsWithOne) {
  Rig rig;
  EXPECT_EQ(Start(rig).status, 1);
  EXPECT_EQ(rig.files.Get("MOSSGATE.ERR"), "ERROR:1   Invoving: MOSSGATE.CFG\r\n");
  EXPECT_EQ(rig.serial.sent, "");
}

// The file has three lines, and the values of the lines after them stay empty.
TEST(DoorStart, ConfigurationLinesAndMissingOnes) {
  Rig rig;
  // One line ends in LF alone and the next in CR LF; neither ending may show up in the values.
  rig.files.files["MOSSGATE.CFG"] = "My BBS\nJoe Sysop\r\nDOOR.SYS\n";
  rig.console.Type("me\r");
  // The local parameter is needed here: with an empty type and no -D path, a caller session would
  // stop in StopForUnknownType with status 1.
  ASSERT_EQ(Start(rig, {"L"}).status, std::nullopt);
  Door& d = rig.door();
  EXPECT_EQ(d.BbsName, "My BBS");
  EXPECT_EQ(d.SysopName, "Joe Sysop");
  EXPECT_EQ(d.DropFilePath, "DOOR.SYS");
  EXPECT_EQ(d.PlainBulletinPath, "");
  EXPECT_EQ(d.DropFileType, "");
}

// Only the program parameter makes a session local. A drop file that says
// local, without it, puts the caller on standard input and output: no name
// prompt, the sysop question on the line, the file's other values kept.
TEST(DoorStart, OnlyTheLocalParameterMakesALocalSession) {
  struct Case {
    std::vector<std::string> args;
    bool local;
  } cases[] = {{{"l"}, true},  {{"L"}, true},  {{"/L"}, true}, {{"Local"}, true},
               {{"/l"}, true}, {{"X"}, false}, {{}, false},    {{"/X"}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
    Rig rig;
    rig.WriteConfig("DROP.DEF", "GAP");
    rig.files.files["DROP.DEF"] = GapFile("COM0:", "2400", "FROM FILE", "30", "NG", "20");
    if (c.local) rig.console.Type("typed name\r");
    // Queued for the local cases too, where it stays unread because a local session skips the
    // sysop question.
    rig.serial.Type("y\r");
    ASSERT_EQ(Start(rig, c.args).status, std::nullopt);
    Door& d = rig.door();
    EXPECT_EQ(d.LocalMode, c.local);
    EXPECT_EQ(d.CallerName, c.local ? "TYPED NAME" : "FROM FILE");
    EXPECT_EQ(testing::ScreenHas(rig.screen(), "Enter your Name: "), c.local);
    // COM0 in the drop file means no port to open, so the caller comes in over the inherited line
    // and opened_port keeps its 0.
    EXPECT_EQ(rig.serial.inherited_fd, c.local ? std::nullopt : std::optional<int>(kStandardIoLine));
    EXPECT_EQ(rig.serial.opened_port, 0);
    std::string sent = rig.TakeSent();
    if (c.local) {
      // AnsiGraphics is 1 here and DoorStart sends a colour reset, yet nothing of it may reach the
      // serial line.
      EXPECT_EQ(sent, "");
      // The 1 comes from the console; the drop file's NG, which would give 0, is not read in a
      // local session.
      EXPECT_EQ(d.AnsiGraphics, 1);
    } else {
      // NG leaves AnsiGraphics at 0, so no colour reset precedes the question. The y after it is
      // the echo of the caller's key.
      EXPECT_EQ(sent, "Do you want the SysOp to View your game? (Y/N) y\r\n");
      EXPECT_EQ(d.AnsiGraphics, 0);
      EXPECT_EQ(d.MinutesLeft, 30);
      EXPECT_EQ(d.PageLength, 20);
      EXPECT_EQ(d.BaudText, "2400");
    }
  }
}

TEST(DoorStart, LocalPromptAsksAgainUntilANameIsTyped) {
  Rig rig;
  rig.WriteConfig();
  // Three entries: an empty one and one of three blanks are both refused, then a, b, backspace and
  // c leave "ac".
  rig.console.Type("\r   \rab\bc\r");
  ASSERT_EQ(Start(rig, {"L"}).status, std::nullopt);
  EXPECT_EQ(rig.door().CallerName, "AC");
  EXPECT_EQ(rig.door().AnsiGraphics, 1);
  // Each refused entry ends its row, which puts the third prompt on row 3. Only the stored name is
  // upper-cased; the screen keeps what was typed.
  EXPECT_EQ(rig.screen().RowText(3), "Enter your Name: ac");
}

// The name prompt has a way out, and a plain console gets the plain game.
TEST(DoorStart, TheLocalNamePromptCanBeLeftAndAPlainConsoleGetsNoAnsi) {
  // Esc, Ctrl-C and Ctrl-D, the bytes 27, 3 and 4.
  for (const char* out : {"\x1b", "\x03", "\x04"}) {
    SCOPED_TRACE(static_cast<int>(out[0]));
    Rig rig;
    rig.WriteConfig();
    rig.console.Type(std::string("ab") + out + "never read\r");
    EXPECT_EQ(Start(rig, {"L"}).status, 0);
    // The exit leaves LocalPromptName before it returns, so the "ab" already typed is never
    // assigned.
    EXPECT_EQ(rig.door().CallerName, "");
    EXPECT_FALSE(rig.files.Exists("MOSSGATE.ERR"));
  }
  Rig plain;
  plain.WriteConfig();
  plain.console.ansi = false;
  plain.console.Type("ann\r");
  ASSERT_EQ(Start(plain, {"L"}).status, std::nullopt);
  EXPECT_EQ(plain.door().AnsiGraphics, 0);
  EXPECT_EQ(plain.door().CallerName, "ANN");
}

TEST(DoorStart, GapFileFields) {
  Rig rig;
  rig.WriteConfig("DROP.DEF", "GAP");
  // COM2 is one of the two ports OpenSerialLine opens itself, so this case takes the real port
  // path and not the inherited line.
  rig.files.files["DROP.DEF"] = GapFile("COM2:", "2400", "john doe", "45", "GR", "24");
  rig.serial.Type("y\r");
  ASSERT_EQ(Start(rig).status, std::nullopt);
  Door& d = rig.door();
  EXPECT_EQ(rig.serial.opened_port, 2);
  EXPECT_FALSE(d.LocalMode);
  EXPECT_EQ(d.BaudText, "2400");
  EXPECT_EQ(d.CallerName, "JOHN DOE");
  EXPECT_EQ(d.MinutesLeft, 45);
  EXPECT_EQ(d.AnsiGraphics, 1);
  EXPECT_EQ(d.PageLength, 24);
  EXPECT_TRUE(d.LocalDisplay);
}

// A name that begins with SYSOP is cut to that word, even "SYSOPX Y"; other names keep all their
// words. In the last case Esc, 0x7F and the tab drop out while "[2J" and the byte 0x80 stay, since
// only control bytes are removed.
TEST(DoorStart, GapNameRule) {
  struct Case {
    const char* line;
    const char* name;
  } cases[] = {{"SYSOP", "SYSOP"},
               {"SYSOP THE GREAT", "SYSOP"},
               {"SYSOPX Y", "SYSOP"},
               {"john doe", "JOHN DOE"},
               {"MERLIN", "MERLIN"},
               {"ann van dyke", "ANN VAN DYKE"},
               // No control byte of a drop file reaches a name.
               {"jo\x1b[2Jhn\x7f d\toe\x80", "JO[2JHN DOE\x80"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Rig rig;
    rig.WriteConfig("DROP.DEF", "GAP");
    rig.files.files["DROP.DEF"] = GapFile("COM0:", "0", c.line, "10", "NG", "0");
    rig.serial.Type("y\r");
    ASSERT_EQ(Start(rig).status, std::nullopt);
    EXPECT_EQ(rig.door().CallerName, c.name);
    EXPECT_EQ(rig.door().AnsiGraphics, 0);
  }
}

// First and last name stand on separate lines here, and ReadDropFile joins them with a blank. The
// 33 is the minutes; the page length of 23 is on no line of the file and comes from the parser.
TEST(DoorStart, QbbsFileFields) {
  Rig rig;
  rig.WriteConfig("DORINFO1.DEF", "QBBS");
  rig.files.files["DORINFO1.DEF"] =
      Lines({"BBS", "SYS", "OP", "COM1", "2400 BAUD,N,8,1", "0", "Jane", "Roe", "City", "1", "5", "33"});
  rig.serial.Type("n\r");
  ASSERT_EQ(Start(rig).status, std::nullopt);
  Door& d = rig.door();
  EXPECT_EQ(rig.serial.opened_port, 1);
  // The expected text starts with CR LF, so the comparison goes through Visible to make those
  // bytes readable when it fails.
  EXPECT_EQ(Visible(d.BaudText), Visible("\r\n2400"));
  EXPECT_EQ(d.CallerName, "JANE ROE");
  EXPECT_EQ(d.AnsiGraphics, 1);
  EXPECT_EQ(d.MinutesLeft, 33);
  EXPECT_EQ(d.PageLength, 23);
  // "n" to the sysop question: the mirror goes dark.
  EXPECT_FALSE(d.LocalDisplay);
  // Such a speed text is never paced.
  EXPECT_EQ(rig.serial.delay_ms, 0);
}

// Builds a 128-byte record with fields at fixed offsets counted from zero. Unset bytes are blanks.
std::string Pcb14(char ansi, const std::string& baud, const std::string& name, uint8_t lo, uint8_t hi,
                  char port) {
  std::string f(128, ' ');
  f[11] = ansi;
  // The speed must be exactly five bytes, as in "1200 ". A shorter or longer one would shift the
  // fields behind it.
  f.replace(18, 5, baud);
  // The name may have at most 25 bytes; with more, the unsigned subtraction would wrap to a huge
  // count.
  std::string padded = name + std::string(25 - name.size(), ' ');
  f.replace(84, 25, padded);
  // Low byte first: 0x10 and 0x01 give 16 + 256 = 272 minutes.
  f[109] = static_cast<char>(lo);
  f[110] = static_cast<char>(hi);
  f[125] = port;
  return f;
}

TEST(DoorStart, Pcb14FileFields) {
  struct Case {
    std::string name_field;
    uint8_t lo, hi;
    const char* name;
    int minutes;
  } cases[] = {{"JOHN DOE", 0x2D, 0x00, "JOHN DOE", 45},
               {"SYSOP", 0xFF, 0xFF, "SYSOP", -1},
               {"CHER", 0x10, 0x01, "CHER", 272}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.WriteConfig("PCBOARD.SYS", "PCB14");
    rig.files.files["PCBOARD.SYS"] = Pcb14('Y', "1200 ", c.name_field, c.lo, c.hi, '0');
    // Asks the parser directly, because DoorStart hides the raw value: 0xFF 0xFF reads as -1, and
    // the door then shows 100.
    EXPECT_EQ(ParseDropFile("PCB14", rig.files.Get("PCBOARD.SYS")).minutes, c.minutes);
    rig.serial.Type("y\r");
    ASSERT_EQ(Start(rig).status, std::nullopt);
    Door& d = rig.door();
    EXPECT_EQ(d.CallerName, c.name);
    EXPECT_EQ(d.MinutesLeft, c.minutes < 1 ? 100 : c.minutes);
    EXPECT_EQ(d.BaudText, "1200 ");
    EXPECT_EQ(d.AnsiGraphics, 1);
    EXPECT_EQ(rig.serial.inherited_fd, kStandardIoLine);
  }
}

TEST(DoorStart, WwivFileFields) {
  struct Case {
    const char* seconds;
    const char* line15;
    const char* line21;
    int minutes;
    int port;
  } cases[] = {{"5400", "1", "2", 90, 2}, {"5459.9", "1", "1", 90, 1}, {"5400", "0", "2", 90, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    Rig rig;
    rig.WriteConfig("CHAIN.TXT", "WWIV");
    std::vector<std::string> l(21, "9");
    l[1] = "The Wanderer";
    l[13] = "1";
    l[14] = c.line15;
    l[15] = c.seconds;
    l[19] = "9600";
    l[20] = c.line21;
    std::string f;
    for (const std::string& s : l) f += s + "\r\n";
    rig.files.files["CHAIN.TXT"] = f;
    rig.serial.Type("\r");
    ASSERT_EQ(Start(rig).status, std::nullopt);
    Door& d = rig.door();
    EXPECT_EQ(d.CallerName, "THE WANDERER");
    EXPECT_EQ(d.MinutesLeft, c.minutes);
    EXPECT_EQ(d.AnsiGraphics, 1);
    EXPECT_EQ(d.BaudText, "9600");
    EXPECT_EQ(rig.serial.opened_port, c.port);
    // Enter alone keeps the sysop watching.
    EXPECT_TRUE(d.LocalDisplay);
  }
}

TEST(DoorStart, SysopQuestionIsAskedOnlyOnALine) {
  Rig rig;
  rig.WriteConfig("DROP.DEF", "GAP");
  // GR turns ANSI on, which explains the colour reset ahead of the question. The character set
  // probe is absent from the expected bytes, so the rig's setting is not one that asks the
  // terminal.
  rig.files.files["DROP.DEF"] = GapFile("COM1:", "2400", "A B", "45", "GR", "24");
  rig.serial.Type("No\r");
  ASSERT_EQ(Start(rig).status, std::nullopt);
  // Only one character can be typed; the "o" is neither echoed nor kept.
  EXPECT_EQ(Visible(rig.TakeSent()), Visible("\x1b[0mDo you want the SysOp to View your game? (Y/N) N\r\n"));
  EXPECT_FALSE(rig.door().LocalDisplay);
}

// The status stays the error number; the sysop is told the file and why,
// on the shell and in the log, and the caller gets nothing.
TEST(DoorStart, UnreadableDropFileEndsWithTheErrorNumberAndSaysWhy) {
  const std::pair<int, std::string> cases[] = {{ENOENT, "No such file or directory"},
                                               {EACCES, "Permission denied"}};
  for (const auto& [error, reason] : cases) {
    Rig rig;
    rig.WriteConfig("NODE1/DOOR.SYS", "GAP");
    // Before C++20 a lambda cannot capture a structured binding, hence the plain copy.
    int e = error;
    // Only the read of the drop file fails; 0 lets the configuration be read and the error log be
    // written.
    rig.files.fault = [e](const std::string& op, const std::string& name) {
      return op == "read" && name == "NODE1/DOOR.SYS" ? e : 0;
    };
    std::string told;
    rig.platform->tell_sysop = [&told](const std::string& line) { told += line + "\n"; };
    EXPECT_EQ(Start(rig).status, error);
    EXPECT_EQ(told, "mossgate: cannot read the drop file NODE1/DOOR.SYS: " + reason + "\n");
    EXPECT_EQ(rig.files.Get("MOSSGATE.ERR"), "ERROR:2   Invoving: NODE1/DOOR.SYS: " + reason + "\r\n");
    EXPECT_EQ(rig.serial.sent, "");
  }
}

// A log that cannot be written does not change the status either.
TEST(DoorStart, UnreadableDropFileKeepsItsStatusWhenTheLogFailsToo) {
  Rig rig;
  rig.WriteConfig("NOWHERE.DEF", "GAP");
  // Two failures meet: the drop file does not exist, and appending to the log gives ENOSPC.
  // ReadDropFile catches the exit raised by the log, so the first error, ENOENT, remains the
  // status.
  rig.files.fault = [](const std::string& op, const std::string&) { return op == "append" ? ENOSPC : 0; };
  EXPECT_EQ(Start(rig).status, ENOENT);
}

TEST(DoorStart, ALocalGameWithoutAKeyboardEndsWithTwoAtTheNamePrompt) {
  Rig rig;
  rig.WriteConfig();
  rig.console.keyboard = false;
  std::string told;
  rig.platform->tell_sysop = [&told](const std::string& line) { told += line + "\n"; };
  EXPECT_EQ(Start(rig, {"L"}).status, 2);
  EXPECT_EQ(told, "mossgate: a local game needs a terminal on standard input and output\n");
  EXPECT_FALSE(rig.files.Exists("MOSSGATE.ERR"));
  // HasKeyboard is asked before the prompt loop starts, so the loop's wait is never reached.
  EXPECT_EQ(rig.wait.waits, 0) << "no wait for a key nobody can press";
}

TEST(DoorStart, DropFileWithoutANameStopsBeforeTheGame) {
  for (const char* type : {"GAP", "gap"}) {
    SCOPED_TRACE(type);
    Rig rig;
    rig.WriteConfig("DROP.DEF", type);
    rig.files.files["DROP.DEF"] = GapFile("COM0:", "2400", "", "45", "GR", "24");
    EXPECT_EQ(Start(rig).status, 1);
    EXPECT_EQ(rig.files.Get("MOSSGATE.ERR"), "ERROR:3   Invoving: DROP.DEF GIVES NO CALLER NAME\r\n");
    // The message goes to the local screen because the line to the caller is not open yet at this
    // point.
    EXPECT_TRUE(testing::ScreenHas(rig.screen(), "gives no caller name"));
    EXPECT_FALSE(rig.files.Exists("MOSSGATE.DAT"));
  }
}

// Line 6 in any case reads the file; a type the door does not read is
// named for what it is, before the drop file is opened.
TEST(DoorStart, TheDropFileTypeInAnyCaseAndOneTheDoorDoesNotRead) {
  // A case without a status must start normally. With AUTO, the type is taken from the name given
  // after -D, and that path also replaces the one in the configuration.
  struct Case {
    const char* type;
    std::vector<std::string> args;
    std::optional<int> status;
    std::string logged;  // empty: nothing
    std::string told;    // a part of what the sysop is told
  } cases[] = {
      {"gap", {}, std::nullopt, "", ""},
      {" Gap ", {}, std::nullopt, "", ""},
      {"auto", {"-D", "door.sys"}, std::nullopt, "", ""},
      {"GAPP",
       {},
       1,
       "DROP.SYS NOT READ: LINE 6 NAMES NO DROP-FILE TYPE (GAPP)",
       "line 6 names the drop-file type 'GAPP', which the door does not read"},
      {"AUTO",
       {"-D", "node1.txt"},
       1,
       "NODE1.TXT NOT READ: ITS NAME GIVES NO DROP-FILE TYPE",
       "the name of the drop file node1.txt gives no drop-file type"},
      {"", {}, 1, "DROP.SYS NOT READ: NO -D PATH FOR LINE 6 (EMPTY)", "started without one"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Rig rig;
    rig.WriteConfig("DROP.SYS", c.type);
    std::string gap = GapFile("COM0:", "2400", "JOHN DOE", "45", "GR", "24");
    // The same readable contents lie under all three names, so a stop can only come from the type
    // and not from a missing or broken file.
    rig.files.files["DROP.SYS"] = rig.files.files["door.sys"] = rig.files.files["node1.txt"] = gap;
    std::string told;
    rig.platform->tell_sysop = [&told](const std::string& line) { told += line + "\n"; };
    rig.serial.Type("y\r");
    EXPECT_EQ(Start(rig, c.args).status, c.status);
    if (c.logged.empty()) {
      EXPECT_EQ(rig.door().CallerName, "JOHN DOE");
      EXPECT_FALSE(rig.files.Exists("MOSSGATE.ERR"));
      EXPECT_EQ(told, "");
    } else {
      // The log has the path in capitals, so node1.txt appears as NODE1.TXT, while the sysop's
      // message keeps it as given.
      EXPECT_EQ(rig.files.Get("MOSSGATE.ERR"), "ERROR:3   Invoving: " + c.logged + "\r\n");
      EXPECT_NE(told.find(c.told), std::string::npos) << told;
      EXPECT_NE(told.find("GAP, QBBS, PCB14, WWIV, DOOR32"), std::string::npos) << told;
      for (const std::string& op : rig.files.log) {
        // With -D the path is the second argument; otherwise it is the one from the configuration.
        // No read of it may be in the log of file operations.
        EXPECT_NE(op, "read " + std::string(c.args.empty() ? "DROP.SYS" : c.args[1]));
      }
    }
  }
}

// A port that cannot be opened is a failure the BBS and the sysop hear of;
// one that opens but raises no carrier is given up after a bound, in words.
TEST(DoorStart, APortThatWillNotOpenOrRaisesNoCarrier) {
  // COM5 has no open error because SerialOpen is not called for it, so its status is the general
  // 1; a failed open ends with its own error number. A missing carrier is only logged by
  // OpenSerialLine, which returns, and the session then ends with 0.
  struct Case {
    const char* what;
    const char* port;
    int open_error;
    int carrier_after_ms;  // -1: never
    std::optional<int> status;
    std::string logged;
    std::string told;
  } cases[] = {
      {"a port the driver has not", "COM5:", 0, 0, 1, "ERROR:25   Invoving: COM5\r\n",
       "mossgate: the drop file DROP.DEF names COM5; the door has COM1 and COM2; the session was not "
       "started\n"},
      {"a device that is not there", "COM1:", ENOENT, 0, ENOENT,
       "ERROR:25   Invoving: COM1 No such file or directory\r\n",
       "mossgate: cannot open COM1 No such file or directory (MOSSGATE_COM1 names another device)"},
      {"a device the door may not open", "COM2:", EACCES, 0, EACCES,
       "ERROR:25   Invoving: COM2 Permission denied\r\n", "cannot open COM2 Permission denied"},
      {"a carrier that comes late", "COM1:", 0, 3000, std::nullopt, "", ""},
      {"a carrier that never comes", "COM1:", 0, -1, 0, "ERROR:25   Invoving: COM1 NO CARRIER\r\n",
       "mossgate: COM1 raised no carrier within 10 seconds: no caller is on it\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    rig.WriteConfig("DROP.DEF", "GAP");
    rig.files.files["DROP.DEF"] = GapFile(c.port, "2400", "A B", "45", "GR", "24");
    rig.serial.open_error = c.open_error;
    rig.serial.carrier = c.carrier_after_ms == 0;
    int64_t opened_at = rig.clock.ms;
    // DoorStart does not return while it waits for the carrier, so the late carrier has to be
    // raised from inside the wait. At 3000 ms it is well within the 10 seconds allowed.
    rig.wait.on_wait = [&] {
      if (c.carrier_after_ms > 0 && rig.clock.ms - opened_at >= c.carrier_after_ms) rig.serial.carrier = true;
    };
    std::string told;
    rig.platform->tell_sysop = [&told](const std::string& line) { told += line + "\n"; };
    rig.serial.Type("y\r");
    EXPECT_EQ(Start(rig).status, c.status);
    EXPECT_EQ(rig.files.Get("MOSSGATE.ERR"), c.logged);
    if (c.told.empty()) {
      EXPECT_EQ(told, "");
    } else {
      EXPECT_NE(told.find(c.told), std::string::npos) << told;
    }
    // The case without a carrier is left out here: its port did open, so the start went on past
    // OpenSerialLine.
    if (c.open_error != 0 || std::string(c.port) == "COM5:") {
      EXPECT_EQ(rig.serial.sent, "") << "nobody to send to";
    }
    // One slice of slack, since the limit is only tested between waits.
    EXPECT_LE(rig.clock.ms - opened_at, Door::kCarrierWaitMs + Door::kWaitSliceMs) << "bounded";
  }
}

// A drop file with no time left once gave no limit at all until the login:
// a caller at the alias prompt kept the node for hours.
TEST(DoorStart, NoTimeInTheDropFileGivesTheHundredMinutesFromTheStart) {
  // Zero and a negative number both fall under the test for less than 1 minute.
  for (const char* minutes : {"0", "-5"}) {
    SCOPED_TRACE(minutes);
    Rig rig;
    rig.WriteConfig("DROP.DEF", "GAP");
    rig.files.files["DROP.DEF"] = GapFile("COM1:", "2400", "A B", minutes, "GR", "24");
    rig.serial.Type("y\r");
    ASSERT_EQ(Start(rig).status, std::nullopt);
    EXPECT_EQ(rig.door().MinutesLeft, 100);
    EXPECT_EQ(rig.TakeSent().find("OUT OF TIME"), std::string::npos);
    // Still before the login: the limit warns and ends the session.
    std::optional<int> status;
    // Moves one minute per check, so the count passes through the 4 that the warning names. The
    // loop ends as soon as a check ends the session, and 100 rounds must be enough for that.
    for (int minute = 1; minute <= 100 && !status; ++minute) {
      rig.clock.AdvanceMinutes(1);
      status = rig.Run([&] { rig.door().DoorCheckTime(); });
    }
    EXPECT_EQ(status, 0);
    std::string sent = rig.TakeSent();
    EXPECT_NE(sent.find("*** WARNING, ONLY 4 MINUTES LEFT ***"), std::string::npos) << Visible(sent);
    EXPECT_NE(sent.find("*** YOU ARE OUT OF TIME ***"), std::string::npos);
  }
}

}  // namespace
}  // namespace mossgate
