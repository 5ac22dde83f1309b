// The door under today's Linux BBS hosts, with the real program: the
// caller on the door's standard input and output (a pseudo-terminal), the
// caller on an inherited telnet socket named by DOOR32.SYS, and two nodes
// that start the door on one game at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "clock_file.h"
#include "game_dir.h"
#include "pty_session.h"
#include "shell_steps.h"
#include "socket_door.h"
#include "stored_game.h"
#include "temp_dir.h"
#include "testing/fakes.h"

namespace mossgate::e2e {
namespace {

using Clock = std::chrono::steady_clock;

const char kRefused[] = "MossGate is being played on another node right now.";

std::string PlayerString(const std::string& dat, size_t base, int player) {
  size_t off = base + static_cast<size_t>(player - 1) * 36;
  if (dat.size() < off + 36) return "";
  return dat.substr(off + 1, static_cast<uint8_t>(dat[off]));
}

int TurnsLeft(const std::string& dat, int player) {
  size_t off = kTurnsLeft + static_cast<size_t>(player - 1) * 2;
  if (dat.size() < off + 2) return -1;
  return static_cast<int16_t>(static_cast<uint8_t>(dat[off]) | (static_cast<uint8_t>(dat[off + 1]) << 8));
}

using testing::kEsc;
using testing::Visible;

// A door of the given type reading its drop file at drop_path.
GameSetup HostGame(const std::string& type, const std::string& drop_path) {
  return {.bbs = "Hosts Test BBS",
          .drop_file = drop_path,
          .bulletins = "HS",
          .type = type,
          .intro = Intro::kWelcome};
}

// A DOOR.SYS (type GAP) as hosts write it for every remote node: COM1:,
// whether or not a serial port exists (or COM0: on hosts that call a door
// on standard I/O local), and LF line ends.
std::string DoorSys(const std::string& name, const std::string& port = "COM1:") {
  std::string out;
  for (int line = 1; line <= 21; ++line) {
    const char* l = "x";
    if (line == 1) l = port.c_str();
    if (line == 2) l = "38400";
    if (line == 19) l = "45";
    if (line == 20) l = "GR";
    if (line == 21) l = "24";
    out += line == 10 ? name : std::string(l);
    out += "\n";
  }
  return out;
}

std::string Door32Sys(const std::string& comm, const std::string& handle, const std::string& name) {
  return comm + "\n" + handle + "\n38400\nSome BBS 1.0\n1\n" + name + "\nAlias\n20\n45\n1\n1\n";
}

ProgramOptions StdioDoor(const TempDir& dir, std::vector<std::string> args = {}) {
  ProgramOptions o;
  o.binary = MOSSGATE_BINARY;
  o.args = std::move(args);
  o.working_dir = dir.path();
  o.env = {{"MOSSGATE_COM1", "stdio"}, {"MOSSGATE_SCREEN_DUMP", dir.PathOf("screen.txt")}};
  return o;
}

// The sysop's command interpreter for ComSpec: it leaves the marker file
// whose path it returns, so a test sees whether a shell was started.
const char kShell[] = "shell.sh";
std::string InstallShell(const TempDir& dir) {
  const std::string marker = dir.PathOf("shell-ran");
  dir.Write(kShell, "#!/bin/sh\ntouch '" + marker + "'\n");
  EXPECT_EQ(chmod(dir.PathOf(kShell).c_str(), 0755), 0);
  return marker;
}

void ExpectRawTerminal(int master) {
  termios t{};
  ASSERT_EQ(tcgetattr(master, &t), 0);
  EXPECT_FALSE(t.c_lflag & (ECHO | ICANON | ISIG));
  EXPECT_FALSE(t.c_iflag & (IXON | IXOFF | ICRNL));
  EXPECT_FALSE(t.c_oflag & OPOST);
}

// From the sysop question to the main menu as a new player.
void EnrolToMainMenu(PtySession& s, const std::string& alias) {
  std::string why;
  ASSERT_TRUE(Enrol(s, "", alias, why)) << why << "\n" << Visible(s.Output());
}

// Two moves, at least one of which the map allows: play that only the
// exit saves.
void MoveTwice(PtySession& s) {
  for (const char* key : {"8", "2"}) {
    s.Send(key);
    ASSERT_TRUE(s.ExpectOutput("Which: ")) << Visible(s.Output());
  }
}

// The door's screen dump with its rows end to end, each as wide as the
// screen: a text written across the right edge, from wherever the cursor
// was, is found whole.
std::string ScreenRows(const TempDir& dir) {
  std::string rows;
  std::string dump = dir.Read("screen.txt");
  for (size_t at = 0; at < dump.size();) {
    size_t end = std::min(dump.find('\n', at), dump.size());
    std::string row = dump.substr(at, end - at);
    row.resize(std::max<size_t>(row.size(), 80), ' ');
    rows += row;
    at = end + 1;
  }
  return rows;
}

// Every file of the directory with its content and modification time.
std::map<std::string, std::string> Snapshot(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path())) {
    if (!e.is_regular_file()) continue;
    struct stat st {};
    stat(e.path().c_str(), &st);
    std::string rel = e.path().string().substr(dir.path().size() + 1);
    files[rel] = std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + " " +
                 std::to_string(st.st_ino) + " " + dir.Read(rel);
  }
  return files;
}

TEST(StdioLine, AWholeSessionOnThePseudoTerminalByteForByte) {
  TempDir dir;
  InstallGame(dir, HostGame("GAP", "DOOR.SYS"));
  dir.Write("DOOR.SYS", DoorSys("Ann Lee"));
  PtySession s(StdioDoor(dir));

  ASSERT_TRUE(s.ExpectOutput(kViewQuestion)) << Visible(s.Output());
  // The caller's terminal gets the door's bytes and nothing else: no
  // local screen is drawn on it.
  EXPECT_EQ(Visible(s.Output()), Visible(kEsc + "[0m" + kViewQuestion));
  ExpectRawTerminal(s.master_fd());

  s.Send("y\r");
  ASSERT_TRUE(s.ExpectOutput("Do you want to play MossGate? "));
  const std::string title = kEsc + "[0m" + kViewQuestion + "y\r\n" + kEsc + "[2J\r\n\r\n" + kEsc + "[32C" +
                            kEsc + "[1;37;44mM O S S  G A T E" + kEsc + "[0m\r\n\r\n" + kEsc + "[1;36m" +
                            kEsc + "[34CVersion 1.20\r\n\r\n\r\n";
  EXPECT_EQ(Visible(s.Output().substr(0, title.size())), Visible(title));
  EXPECT_NE(s.Output().find(kEsc + "[33CHosts Test BBS\r\n\r\n"), std::string::npos) << Visible(s.Output());
  s.Send("y\r");
  ASSERT_TRUE(s.ExpectOutput("Enter the Alias that you would like to use: "));
  s.Send("Ann\r");
  ASSERT_TRUE(s.ExpectOutput("Which: "));
  EXPECT_EQ(QuitFromMainMenu(s), 0);

  // The goodbye is the last thing sent: nothing is printed after it.
  const std::string& out = s.Output();
  const std::string tail = ", Please Wait . . .";
  ASSERT_GE(out.size(), tail.size());
  EXPECT_EQ(Visible(out.substr(out.size() - tail.size())), Visible(tail));
  std::string plain = s.PlainOutput();
  EXPECT_NE(plain.find("Closing Door . . . . Slam! Crash! Bang!  (Click) \nNow Loading Hosts Test BBS"),
            std::string::npos)
      << plain;
  EXPECT_EQ(out.find(kEsc + "[?1049h"), std::string::npos);
  ExpectCookedTerminal(s.master_fd());

  std::string dat = dir.Read("MOSSGATE.DAT");
  ASSERT_EQ(dat.size(), kRecordSize);
  EXPECT_EQ(PlayerString(dat, kUserName, 1), "ANN LEE");
  EXPECT_EQ(PlayerString(dat, kAlias, 1), "ANN");
  EXPECT_FALSE(dir.Exists("MOSSGATE.ERR")) << dir.Read("MOSSGATE.ERR");
  EXPECT_TRUE(dir.Exists("HS.TXT"));
}

TEST(StdioLine, HangUpAndTerminateEndTheSessionWithinASecondAndSaveThePlay) {
  for (int sig : {SIGHUP, SIGTERM}) {
    SCOPED_TRACE(sig == SIGHUP ? "SIGHUP" : "SIGTERM");
    TempDir dir;
    InstallGame(dir, HostGame("GAP", "DOOR.SYS"));
    dir.Write("DOOR.SYS", DoorSys("Ann Lee"));
    PtySession s(StdioDoor(dir));
    EnrolToMainMenu(s, "Ann");
    int turns = TurnsLeft(dir.Read("MOSSGATE.DAT"), 1);
    ASSERT_GT(turns, 2);
    MoveTwice(s);
    // The prompt ends in the colour for the answer; then the door waits.
    ASSERT_TRUE(s.WaitUntil([&] {
      size_t prompt = s.Output().rfind("Which: ");
      return prompt != std::string::npos && s.Output().find('m', prompt) != std::string::npos;
    })) << Visible(s.Output());
    size_t sent = s.Output().size();

    auto t0 = Clock::now();
    s.Signal(sig);
    EXPECT_EQ(s.Wait(Scaled(Millis(1000))), 0);
    EXPECT_LT(Clock::now() - t0, Scaled(Millis(1000)));
    EXPECT_EQ(Visible(s.Output().substr(sent)), "") << "nothing goes to a caller who is gone";
    ExpectCookedTerminal(s.master_fd());

    std::string dat = dir.Read("MOSSGATE.DAT");
    EXPECT_LT(TurnsLeft(dat, 1), turns);
    EXPECT_GE(TurnsLeft(dat, 1), turns - 2);
    EXPECT_TRUE(dir.Exists("HS.TXT")) << "the bulletins are written as well";
    EXPECT_NE(dir.Read("screen.txt").find("*** CARRIER LOST ***"), std::string::npos)
        << dir.Read("screen.txt");
  }
}

TEST(StdioLine, EndOfInputIsALostCarrier) {
  TempDir dir;
  InstallGame(dir, HostGame("GAP", "DOOR.SYS"));
  dir.Write("DOOR.SYS", DoorSys("Ann Lee"));
  PipedProgram door(StdioDoor(dir));
  // No caller to wait for: the session ends at once, through the exit.
  EXPECT_EQ(door.Wait(Millis(3000)), 0) << door.Output();
  EXPECT_EQ(dir.Read("MOSSGATE.DAT").size(), kRecordSize);
  EXPECT_TRUE(dir.Exists("HS.TXT"));
}

// A caller on a terminal of today: Enter sends LF, Backspace sends DEL and
// the cursor keys send escape sequences.
TEST(StdioLine, TodaysTerminalKeysFromEnrolmentToQuit) {
  TempDir dir;
  InstallGame(dir, HostGame("GAP", "DOOR.SYS"));
  dir.Write("DOOR.SYS", DoorSys("Ann Lee"));
  PtySession s(StdioDoor(dir));
  ASSERT_TRUE(s.ExpectOutput(kViewQuestion)) << Visible(s.Output());
  s.Send("y\n");
  ASSERT_TRUE(s.ExpectOutput("Do you want to play MossGate? ")) << Visible(s.Output());
  s.Send("y\n");
  ASSERT_TRUE(s.ExpectOutput("Enter the Alias that you would like to use: ")) << Visible(s.Output());
  s.Send("Anx\x7fn\n");
  ASSERT_TRUE(s.ExpectOutput("Which: ")) << Visible(s.Output());
  EXPECT_NE(s.Output().find("Anx\b \bn\r\n"), std::string::npos) << Visible(s.Output());
  int turns = TurnsLeft(dir.Read("MOSSGATE.DAT"), 1);
  size_t at_menu = s.Output().size();
  for (const char* arrow : {"\x1b[A", "\x1b[B"}) {
    s.Send(arrow);
    ASSERT_TRUE(s.ExpectOutput("Which: ")) << Visible(s.Output());
  }
  EXPECT_EQ(s.Output().find("[A", at_menu), std::string::npos) << Visible(s.Output().substr(at_menu));
  EXPECT_EQ(s.Output().find("[B", at_menu), std::string::npos) << Visible(s.Output().substr(at_menu));
  s.Send("Q\n");
  ASSERT_TRUE(s.ExpectOutput("Are you sure you want to quit? "));
  s.Send("Y\n");
  EXPECT_EQ(s.Wait(), 0);
  std::string dat = dir.Read("MOSSGATE.DAT");
  EXPECT_EQ(Visible(PlayerString(dat, kAlias, 1)), "ANN") << "stored without the DEL and the x";
  EXPECT_LT(TurnsLeft(dat, 1), turns) << "the arrows moved the fleet";
  EXPECT_GE(TurnsLeft(dat, 1), turns - 2);
}

TEST(StdioLine, NothingTheCallerSendsActsAsASysopKey) {
  TempDir dir;
  InstallGame(dir, HostGame("GAP", "DOOR.SYS"));
  dir.Write("DOOR.SYS", DoorSys("Ann Lee"));
  const std::string marker = InstallShell(dir);
  ProgramOptions o = StdioDoor(dir);
  // Even with the shell switched on.
  o.env.push_back({"ComSpec", dir.PathOf(kShell)});
  o.env.push_back({"MOSSGATE_SYSOP_SHELL", "1"});
  PtySession s(o);
  EnrolToMainMenu(s, "Ann");
  // The PC's F5, F9 and F10 as two-byte codes, and the keys as a
  // terminal sends them.
  const std::string keys[] = {std::string("\x00\x3f", 2),
                              std::string("\x00\x43", 2),
                              std::string("\x00\x44", 2),
                              "\x1b[15~",
                              "\x1b[20~",
                              "\x1b[21~",
                              "\x1bOP",
                              "\x1b"};
  for (const std::string& k : keys) {
    SCOPED_TRACE(Visible(k));
    // A DEL takes back the character the two-byte form types, so that no
    // menu command follows.
    s.Send(k + "\x7f\r");
    ASSERT_TRUE(s.ExpectOutput("Which: ")) << Visible(s.Output());
    EXPECT_FALSE(std::filesystem::exists(marker));
  }
  EXPECT_EQ(QuitFromMainMenu(s), 0) << "not thrown out by an F9";
  EXPECT_FALSE(std::filesystem::exists(marker));
  EXPECT_EQ(s.PlainOutput().find("Chat"), std::string::npos) << "no chat was opened";
}

// Hosts that run the door on the caller's terminal and write a drop file
// that says local (WWIV 5, ENiGMA's stdio doors, Synchronet's standard I/O
// with DOOR32.SYS), or a telnet one without a socket: without L the caller
// gets the line's own bytes, never the sysop's screen or keys, even with
// the shell switched on.
TEST(LocalDropFile, TheCallerOnThePseudoTerminalGetsTheLineAndNoSysopKey) {
  struct Case {
    const char* what;
    const char* type;
    const char* file;
    std::string content;
    const char* shell;  // MOSSGATE_SYSOP_SHELL
  } cases[] = {
      {"DOOR32.SYS comm type 0", "DOOR32", "DOOR32.SYS", Door32Sys("0", "0", "Ann Lee"), "1"},
      {"DOOR.SYS COM0:", "GAP", "DOOR.SYS", DoorSys("Ann Lee", "COM0:"), "1"},
      {"DOOR32.SYS comm type 0, no shell switch", "DOOR32", "DOOR32.SYS", Door32Sys("0", "0", "Ann Lee"), ""},
      {"DOOR32.SYS telnet without a socket", "DOOR32", "DOOR32.SYS", Door32Sys("2", "-1", "Ann Lee"), "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    InstallGame(dir, HostGame(c.type, c.file));
    dir.Write(c.file, c.content);
    const std::string marker = InstallShell(dir);
    ProgramOptions o = StdioDoor(dir);
    o.env = {{"MOSSGATE_COM1", ""}, {"ComSpec", dir.PathOf(kShell)}, {"MOSSGATE_SYSOP_SHELL", c.shell}};
    PtySession s(o);

    EnrolToMainMenu(s, "Ann");
    const std::string opening = kEsc + "[0m" + kViewQuestion + "y\r\n";
    EXPECT_EQ(Visible(s.Output().substr(0, opening.size())), Visible(opening))
        << "no local screen on the line";
    ExpectRawTerminal(s.master_fd());
    // The map's glyphs arrive as the CP437 bytes a BBS terminal shows.
    s.Send("V\r");
    ASSERT_TRUE(s.ExpectOutput("Press any key to continue...")) << Visible(s.Output());
    EXPECT_NE(s.Output().find("\xDB - Where your Main Fleet is Located"), std::string::npos);
    EXPECT_EQ(s.Output().find("\xE2\x96"), std::string::npos) << "no UTF-8 block glyphs";
    EXPECT_EQ(s.Output().find(kEsc + "[?1049h"), std::string::npos) << "no terminal library screen";
    s.Send(" ");
    ASSERT_TRUE(s.ExpectOutput("Which: "));

    // F5, F9 and F10 in the PC's two-byte form and as a terminal sends them.
    for (const std::string& k :
         {std::string("\x00\x3f", 2), std::string("\x1b[15~"), std::string("\x00\x43", 2),
          std::string("\x1b[20~"), std::string("\x00\x44", 2), std::string("\x1b[21~")}) {
      SCOPED_TRACE(Visible(k));
      // A DEL takes back the character the two-byte form types, so that no
      // menu command follows.
      s.Send(k + "\x7f\r");
      ASSERT_TRUE(s.ExpectOutput("Which: ")) << Visible(s.Output());
    }
    EXPECT_EQ(QuitFromMainMenu(s), 0) << "not thrown out by an F9";
    EXPECT_FALSE(std::filesystem::exists(marker)) << "no shell was started";
    EXPECT_EQ(s.PlainOutput().find("chatting with the Sysop"), std::string::npos) << "no chat was opened";
    ExpectCookedTerminal(s.master_fd());
    EXPECT_EQ(PlayerString(dir.Read("MOSSGATE.DAT"), kUserName, 1), "ANN LEE") << "the name from the file";
  }
}

// The sysop's shell runs as the user the BBS runs as: F5 in the local game
// starts it only when the sysop has switched it on.
TEST(SysopShell, F5InTheLocalGameRunsTheShellOnlyWhenSwitchedOn) {
  for (const char* shell : {"", "1"}) {
    SCOPED_TRACE(std::string("MOSSGATE_SYSOP_SHELL=") + shell);
    TempDir dir;
    InstallGame(dir, HostGame("GAP", "DOOR.SYS"));
    const std::string marker = InstallShell(dir);
    ProgramOptions local = StdioDoor(dir, {"L"});
    local.env.push_back({"ComSpec", dir.PathOf(kShell)});
    local.env.push_back({"MOSSGATE_SYSOP_SHELL", shell});
    PtySession sysop(local);
    std::string why;
    ASSERT_TRUE(Enrol(sysop, "Sysop", "Sys", why)) << why;
    sysop.Send("\x1b[15~");
    if (*shell != '\0') {
      EXPECT_TRUE(sysop.WaitUntil([&] { return std::filesystem::exists(marker); }))
          << sysop.Screen().Current().Text();
    } else {
      // The keys after F5 are read as ever; a shell would have come first.
      sysop.Send("V\r");
      ASSERT_TRUE(sysop.Expect("Press any key to continue...")) << sysop.Screen().Current().Text();
      EXPECT_FALSE(std::filesystem::exists(marker));
      EXPECT_FALSE(sysop.Screen().Current().Contains("The Sysop has exited to Dos"));
    }
    sysop.Signal(SIGTERM);
    EXPECT_EQ(sysop.Wait(), 0);
  }
}

// From the sysop question to the main menu as a new player, on the socket.
void EnrolToMainMenu(SocketDoor& door, const std::string& alias) {
  ASSERT_TRUE(door.Expect(kViewQuestion)) << Visible(door.Received());
  door.Send("y\r");
  ASSERT_TRUE(door.Expect("Do you want to play MossGate? ")) << Visible(door.Received());
  door.Send("y\r");
  ASSERT_TRUE(door.Expect("Enter the Alias that you would like to use: ")) << Visible(door.Received());
  door.Send(alias + "\r");
  ASSERT_TRUE(door.Expect("Which: ")) << Visible(door.Received());
}

// Every 255 on the wire is the first half of a pair.
bool Every255Doubled(const std::string& wire) {
  for (size_t i = 0; i < wire.size(); ++i) {
    if (wire[i] != '\xff') continue;
    if (i + 1 >= wire.size() || wire[i + 1] != '\xff') return false;
    ++i;
  }
  return true;
}

ProgramOptions SocketDoorOptions(const TempDir& dir, std::vector<std::string> args) {
  ProgramOptions o;
  o.binary = MOSSGATE_BINARY;
  o.args = std::move(args);
  o.working_dir = dir.path();
  o.env = {{"MOSSGATE_SCREEN_DUMP", dir.PathOf("screen.txt")}};
  return o;
}

TEST(SocketLine, ATelnetCallerOnTheSocketNamedByDoor32Sys) {
  TempDir dir;
  // A 255 in the BBS name must reach the caller as a 255, so it goes out
  // doubled.
  GameSetup game = HostGame("DOOR32", "UNUSED.SYS");
  game.bbs =
      "Hosts\xff"
      "BBS";
  InstallGame(dir, game);
  std::filesystem::create_directory(dir.PathOf("node1"));
  // The host writes door32.sys in lower case with LF line ends; -D names
  // it in capitals.
  dir.Write("node1/door32.sys", Door32Sys("2", "5", "Tel Net"));
  SocketDoor door(SocketDoorOptions(dir, {"-D", dir.PathOf("node1/DOOR32.SYS")}), 5);

  // What a telnet client says first; the host has answered it already.
  door.Send(std::string("\xff\xfb\x18\xff\xfd\x01\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0", 15));
  ASSERT_TRUE(door.Expect(kViewQuestion)) << Visible(door.Received());
  EXPECT_EQ(Visible(door.Received()), Visible(kEsc + "[0m" + kViewQuestion));
  door.Send("y\r\n");
  ASSERT_TRUE(door.Expect("Do you want to play MossGate? ")) << Visible(door.Received());
  EXPECT_NE(door.Received().find("Hosts\xff\xff"
                                 "BBS"),
            std::string::npos)
      << Visible(door.Received());
  door.Send(std::string("y\r\0", 3));
  ASSERT_TRUE(door.Expect("Enter the Alias that you would like to use: ")) << Visible(door.Received());
  door.Send("Tel\r\n");
  ASSERT_TRUE(door.Expect("Which: ")) << Visible(door.Received());

  // Enter from a telnet client is one key: the LF of CR LF does not
  // answer the next "any key".
  door.Send("W\r\n");
  ASSERT_TRUE(door.Expect("Press any key to continue...")) << Visible(door.Received());
  EXPECT_TRUE(door.Quiet(Millis(700))) << Visible(door.Received());
  door.Send(std::string("\r\0", 2));
  ASSERT_TRUE(door.Expect("Which: ")) << Visible(door.Received());
  door.Send("Q\r\n");
  ASSERT_TRUE(door.Expect("Are you sure you want to quit? "));
  door.Send("Y\r\n");
  EXPECT_EQ(door.Wait(), 0);

  const std::string& wire = door.Received();
  EXPECT_TRUE(Every255Doubled(wire)) << Visible(wire);
  EXPECT_EQ(wire.find('\0'), std::string::npos) << "no NUL of CR NUL was taken as a key and echoed";
  const std::string tail = ", Please Wait . . .";
  ASSERT_GE(wire.size(), tail.size());
  EXPECT_EQ(wire.substr(wire.size() - tail.size()), tail);
  EXPECT_EQ(door.Stdout(), "") << "the caller is on the socket, not on standard output";
  std::string dat = dir.Read("MOSSGATE.DAT");
  EXPECT_EQ(PlayerString(dat, kUserName, 1), "TEL NET");
  EXPECT_EQ(PlayerString(dat, kAlias, 1), "TEL");
}

TEST(SocketLine, TheCallerHangingUpEndsTheSessionAndSavesThePlay) {
  TempDir dir;
  InstallGame(dir, HostGame("DOOR32", "DOOR32.SYS"));
  dir.Write("DOOR32.SYS", Door32Sys("2", "7", "Tel Net"));
  SocketDoor door(SocketDoorOptions(dir, {}), 7);
  ASSERT_NO_FATAL_FAILURE(EnrolToMainMenu(door, "Tel"));
  int turns = TurnsLeft(dir.Read("MOSSGATE.DAT"), 1);
  for (const char* key : {"8", "2"}) {
    door.Send(key);
    ASSERT_TRUE(door.Expect("Which: "));
  }
  door.CloseClient();
  auto t0 = Clock::now();
  EXPECT_EQ(door.Wait(Scaled(Millis(1500))), 0);
  EXPECT_LT(Clock::now() - t0, Scaled(Millis(1000)));
  std::string dat = dir.Read("MOSSGATE.DAT");
  EXPECT_LT(TurnsLeft(dat, 1), turns);
  EXPECT_GE(TurnsLeft(dat, 1), turns - 2);
  EXPECT_NE(dir.Read("screen.txt").find("*** CARRIER LOST ***"), std::string::npos) << dir.Read("screen.txt");
}

TEST(TwoNodes, TheSecondCallerIsSentBackAndTheFirstKeepsItsPlay) {
  TempDir dir;
  GameSetup single = HostGame("GAP", "DOOR.SYS");
  single.play = kOneNodeAtATime;
  InstallGame(dir, single);
  std::filesystem::create_directory(dir.PathOf("node1"));
  std::filesystem::create_directory(dir.PathOf("node2"));
  dir.Write("node1/DOOR.SYS", DoorSys("Ann Lee"));
  dir.Write("node2/door.sys", DoorSys("Bob Ray"));

  PtySession first(StdioDoor(dir, {"-D", "node1/DOOR.SYS"}));
  EnrolToMainMenu(first, "Ann");
  int turns = TurnsLeft(dir.Read("MOSSGATE.DAT"), 1);
  MoveTwice(first);
  const auto before = Snapshot(dir);

  ProgramOptions node2 = StdioDoor(dir, {"-D", "node2/DOOR.SYS"});
  node2.env.push_back({"MOSSGATE_SCREEN_DUMP", ""});  // the test's own file, not the door's
  PtySession second(node2);
  ASSERT_TRUE(second.ExpectOutput(kViewQuestion)) << Visible(second.Output());
  second.Send("y\r");
  ASSERT_TRUE(second.ExpectOutput("Please try again in a few minutes.")) << Visible(second.Output());
  EXPECT_EQ(second.Wait(), 0);
  EXPECT_NE(second.PlainOutput().find(kRefused), std::string::npos);
  EXPECT_EQ(second.PlainOutput().find("M O S S  G A T E"), std::string::npos) << "the game was not opened";
  const auto after = Snapshot(dir);
  for (const auto& [name, state] : after) {
    auto it = before.find(name);
    EXPECT_TRUE(it != before.end() && it->second == state) << name << " was written by the refused session";
  }
  EXPECT_EQ(after.size(), before.size());

  EXPECT_EQ(QuitFromMainMenu(first), 0);
  std::string dat = dir.Read("MOSSGATE.DAT");
  EXPECT_EQ(PlayerString(dat, kAlias, 1), "ANN");
  EXPECT_LT(TurnsLeft(dat, 1), turns);
  EXPECT_EQ(PlayerString(dat, kUserName, 2), "") << "the second caller was never enrolled";

  // With the first session over, the next caller gets the game.
  PtySession third(StdioDoor(dir, {"-D", "node2/DOOR.SYS"}));
  ASSERT_TRUE(third.ExpectOutput(kViewQuestion));
  third.Send("y\r");
  ASSERT_TRUE(third.ExpectOutput("Do you want to play MossGate? ")) << Visible(third.Output());
  third.Signal(SIGTERM);
  EXPECT_EQ(third.Wait(), 0);
}

TEST(TwoNodes, StartedAtTheSameMomentOnlyOneGetsTheGame) {
  TempDir dir;
  GameSetup single = HostGame("DOOR32", "DOOR32.SYS");
  single.play = kOneNodeAtATime;
  InstallGame(dir, single);
  std::filesystem::create_directory(dir.PathOf("node1"));
  std::filesystem::create_directory(dir.PathOf("node2"));
  // Comm type 2 with no socket: the caller is on standard input and output.
  dir.Write("node1/door32.sys", Door32Sys("2", "-1", "Ann Lee"));
  dir.Write("node2/door32.sys", Door32Sys("2", "0", "Bob Ray"));
  ProgramOptions a = StdioDoor(dir, {"-D", "node1/door32.sys"});
  ProgramOptions b = StdioDoor(dir, {"-D", "node2/door32.sys"});
  a.env = b.env = {{"MOSSGATE_COM1", ""}};
  PtySession one(a);
  PtySession two(b);
  int refused = 0, playing = 0;
  for (PtySession* s : {&one, &two}) {
    ASSERT_TRUE(s->ExpectOutput(kViewQuestion)) << Visible(s->Output());
    s->Send("y\r");
  }
  for (PtySession* s : {&one, &two}) {
    ASSERT_TRUE(s->Expect("M O S S  G A T E", Millis(3000)) ||
                s->PlainOutput().find(kRefused) != std::string::npos)
        << Visible(s->Output());
    bool was_refused = s->PlainOutput().find(kRefused) != std::string::npos;
    refused += was_refused;
    playing += !was_refused;
    if (!was_refused) s->Signal(SIGTERM);
    EXPECT_EQ(s->Wait(), 0);
  }
  EXPECT_EQ(refused, 1);
  EXPECT_EQ(playing, 1);
}

// A caller who sends as fast as the socket takes it, until the door's side
// is gone: an escape sequence that never ends, so that no byte is a key.
class Flood {
 public:
  explicit Flood(int fd) : thread_([this, fd] { Run(fd); }) {}
  ~Flood() {
    stop_ = true;
    thread_.join();
  }
  size_t sent() const { return sent_; }

 private:
  void Run(int fd) {
    std::string bytes(65536, '1');
    bytes.replace(0, 2, "\x1b[");
    while (!stop_) {
      pollfd p{fd, POLLOUT, 0};
      if (poll(&p, 1, 20) != 1) continue;
      if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) return;
      ssize_t n =
          send(fd, bytes.data() + (sent_ == 0 ? 0 : 2), bytes.size() - 2, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n > 0) sent_ += static_cast<size_t>(n);
      if (n < 0 && errno != EAGAIN && errno != EINTR) return;
    }
  }

  std::atomic<bool> stop_{false};
  std::atomic<size_t> sent_{0};
  std::thread thread_;
};

TEST(Flood, ACallerWhoFloodsTheSocketStillEndsOnSigtermWithinASecond) {
  TempDir dir;
  InstallGame(dir, HostGame("DOOR32", "DOOR32.SYS"));
  dir.Write("DOOR32.SYS", Door32Sys("2", "7", "Tel Net"));
  SocketDoor door(SocketDoorOptions(dir, {}), 7);
  ASSERT_NO_FATAL_FAILURE(EnrolToMainMenu(door, "Tel"));
  Flood flood(door.client());
  for (auto until = Clock::now() + Millis(10000); flood.sent() <= 1u << 20 && Clock::now() < until;)
    std::this_thread::sleep_for(Millis(10));
  ASSERT_GT(flood.sent(), 1u << 20) << "the door takes what the caller sends";

  auto t0 = Clock::now();
  door.Signal(SIGTERM);
  EXPECT_EQ(door.Wait(Scaled(Millis(5000))), 0);
  EXPECT_LT(Clock::now() - t0, Scaled(Millis(1500)));
  EXPECT_NE(dir.Read("screen.txt").find("*** CARRIER LOST ***"), std::string::npos) << dir.Read("screen.txt");
  EXPECT_EQ(PlayerString(dir.Read("MOSSGATE.DAT"), kAlias, 1), "TEL");
}

TEST(Flood, ACallerWhoFloodsTheStandardInputPipeStillEndsOnSigtermWithinASecond) {
  TempDir dir;
  InstallGame(dir, HostGame("GAP", "DOOR.SYS"));
  dir.Write("DOOR.SYS", DoorSys("Ann Lee"));
  ProgramOptions o = StdioDoor(dir);
  // The same escape sequence that never ends.
  o.args = {"-c", "exec \"$0\" < <(printf '\\033['; exec tr '\\0' 1 < /dev/zero)", o.binary};
  o.binary = "/bin/bash";
  PipedProgram door(o);
  for (int i = 0; i < 50 && door.Output().find(kViewQuestion) == std::string::npos; ++i)
    door.Pump(Millis(100));
  ASSERT_NE(door.Output().find(kViewQuestion), std::string::npos) << door.Output();
  EXPECT_TRUE(door.Pump(Millis(1000))) << "the flood answers nothing: the door still waits";

  auto t0 = Clock::now();
  door.Signal(SIGTERM);
  EXPECT_EQ(door.Wait(Scaled(Millis(5000))), 0);
  EXPECT_LT(Clock::now() - t0, Scaled(Millis(1500)));
  EXPECT_NE(dir.Read("screen.txt").find("Now Loading Hosts Test BBS"), std::string::npos)
      << "through the exit: " << dir.Read("screen.txt");
  EXPECT_EQ(dir.Read("MOSSGATE.DAT").size(), kRecordSize);
}

// Callers who hold the door's output for good, and whom the test never
// reads again: the idle limit ends the session as it ends a silent one,
// the game is stored, and the door is gone within the seconds the way out
// gives a stuck line; SIGTERM ends it at once. Their terminals take plain
// text: nothing clears the screen, so the door's last words stay on the
// sysop's final screen however far a map had come (after a clear they can
// stand in the top rows, which the exit's own line ends push off).

// Maps and menus, more than the line and the door hold: a pseudo-terminal
// without modem lines holds what the kernel lets it (7 to 28 KB seen, at
// most some 68 KB), and 64 maps with their menus are some 150 KB.
constexpr size_t kLongMaps = 64;
const std::string kLongOutput = [] {
  std::string keys;
  for (size_t i = 0; i < kLongMaps; ++i) keys += "V\r ";
  return keys;
}();

TEST(HeldOutput, ACallerWhoStopsReadingTheSocketIsEndedByTheIdleLimitOrSigterm) {
  for (bool sigterm : {false, true}) {
    SCOPED_TRACE(sigterm ? "SIGTERM" : "the idle limit");
    TempDir dir;
    InstallGame(dir, HostGame("DOOR32", "DOOR32.SYS"));
    std::string drop = Door32Sys("2", "7", "Tel Net");
    drop.replace(drop.rfind("\n1\n1\n"), 6, "\n0\n1\n");  // no ANSI
    dir.Write("DOOR32.SYS", drop);
    ClockFile clock(dir.PathOf("clock"));
    ProgramOptions o = SocketDoorOptions(dir, {});
    clock.Use(o);
    SocketDoor door(o, 7);
    ASSERT_NO_FATAL_FAILURE(EnrolToMainMenu(door, "Tel"));
    door.Send(kLongOutput);
    ASSERT_TRUE(door.Expect("Press any key")) << "the maps have begun";
    ASSERT_TRUE(WaitUntilHeld(door.client())) << "the caller reads nothing more";

    auto t0 = Clock::now();
    if (sigterm) {
      door.Signal(SIGTERM);
    } else {
      clock.Advance(kPastTheIdleLimit);
    }
    EXPECT_EQ(door.WaitUnread(Scaled(Millis(10000))), 0);
    EXPECT_LT(Clock::now() - t0, Scaled(Millis(sigterm ? 1500 : 6000)));
    door.Drain();
    EXPECT_LT(Count(door.Received(), "Press any key"), kLongMaps) << "the door was held in the middle";
    std::string screen = ScreenRows(dir);
    EXPECT_NE(screen.find(sigterm ? "*** CARRIER LOST ***" : "*** KEYBOARD TIME EXPIRED ***"),
              std::string::npos)
        << dir.Read("screen.txt");
    EXPECT_NE(screen.find("Now Loading Hosts Test BBS"), std::string::npos)
        << "through the exit: " << dir.Read("screen.txt");
    EXPECT_EQ(PlayerString(dir.Read("MOSSGATE.DAT"), kAlias, 1), "TEL");
  }
}

TEST(HeldOutput, ACallerWhoStopsReadingThePseudoTerminalOrHoldsXoffIsEndedByTheIdleLimit) {
  struct Case {
    const char* what;
    const char* baud;
    bool xoff;
  };
  for (Case c : {Case{"stops reading", "38400", false}, Case{"XOFF never resumed", "2400", true}}) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    InstallGame(dir, HostGame("GAP", "DOOR.SYS"));
    std::string drop = DoorSys("Ann Lee");
    drop.replace(drop.find("38400"), 5, c.baud);
    drop.replace(drop.find("\nGR\n"), 4, "\nNG\n");  // no ANSI
    dir.Write("DOOR.SYS", drop);
    ClockFile clock(dir.PathOf("clock"));
    ProgramOptions o = StdioDoor(dir);
    clock.Use(o);
    PtySession s(o);
    EnrolToMainMenu(s, "Ann");
    if (c.xoff) {
      // On a paced line the map takes seconds: held in the middle of it.
      size_t before = s.Output().size();
      s.Send("V\r");
      ASSERT_TRUE(s.WaitUntil([&] { return s.Output().size() > before + 100; })) << "the map has begun";
      s.Send("\x13");
      // What was on its way before the XOFF still comes; then nothing.
      ASSERT_TRUE(
          WaitUntilStill([&] { return s.Output().size(); }, [&](Millis m) { s.Pump(m); }, Millis(1000)))
          << "the output stops";
      size_t held = s.Output().size();
      s.Pump(Millis(2000));
      EXPECT_LE(s.Output().size(), held + 1) << "the output is held";
      EXPECT_EQ(s.Output().find("Dark Sectors", before), std::string::npos)
          << "held in the middle of the map";
    } else {
      s.Send(kLongOutput);
      ASSERT_TRUE(s.ExpectOutput("Press any key")) << "the maps have begun";
      ASSERT_TRUE(WaitUntilHeld(s.master_fd())) << "the caller reads nothing more";
    }

    auto t0 = Clock::now();
    clock.Advance(kPastTheIdleLimit);
    EXPECT_EQ(s.WaitUnread(Scaled(Millis(10000))), 0);
    EXPECT_LT(Clock::now() - t0, Scaled(Millis(6000)));
    EXPECT_EQ(s.Wait(), 0);
    EXPECT_LT(Count(s.Output(), "Press any key"), kLongMaps) << "the door was held in the middle";
    std::string screen = ScreenRows(dir);
    EXPECT_NE(screen.find("*** KEYBOARD TIME EXPIRED ***"), std::string::npos) << dir.Read("screen.txt");
    EXPECT_NE(screen.find("Now Loading Hosts Test BBS"), std::string::npos)
        << "through the exit: " << dir.Read("screen.txt");
    EXPECT_EQ(PlayerString(dir.Read("MOSSGATE.DAT"), kAlias, 1), "ANN");
  }
}

}  // namespace
}  // namespace mossgate::e2e
