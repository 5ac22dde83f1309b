// Door sessions over a serial line, end to end: the real program is started
// by a GAP drop file naming COM1, with MOSSGATE_COM1 naming the slave side
// of a pseudo-terminal whose master the test holds as the caller's modem.
// The program's own terminal is the sysop's console.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <string_view>

#include "game_dir.h"
#include "pty_session.h"
#include "temp_dir.h"
#include "testing/fakes.h"

namespace mossgate::e2e {
namespace {

using Clock = std::chrono::steady_clock;

using testing::Visible;

// The caller's modem: the master side of the line the door opens as COM1.
class Modem {
 public:
  Modem() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    // The door must not inherit it, or closing it here would not hang up.
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    slave_ = ptsname(master_);
  }
  ~Modem() { Hangup(); }
  Modem(const Modem&) = delete;
  Modem& operator=(const Modem&) = delete;

  const std::string& slave() const { return slave_; }
  int master() const { return master_; }
  // Everything the door sent so far.
  const std::string& received() const { return received_; }

  void Send(std::string_view bytes) {
    while (!bytes.empty() && master_ >= 0) {
      ssize_t n = write(master_, bytes.data(), bytes.size());
      if (n > 0) bytes.remove_prefix(static_cast<size_t>(n));
      if (n < 0 && errno != EAGAIN && errno != EINTR) return;
    }
  }
  void Hangup() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

  // Reads the line for the given time, keeping the console read too: for
  // the tests of output held back, where time itself must pass.
  void Pump(PtySession& s, Millis duration) {
    auto deadline = Clock::now() + duration;
    do {
      ReadSome(10);
      s.Pump(Millis(1));
    } while (Clock::now() < deadline);
  }

  // Waits until text arrives after the end of the last match; true once it
  // has. The bytes from the last match up to the end of this one are kept
  // for Took().
  bool Expect(PtySession& s, std::string_view text, Millis timeout = Millis(10000)) {
    auto deadline = Clock::now() + timeout;
    for (;;) {
      size_t at = received_.find(text, mark_);
      if (at != std::string::npos) {
        took_ = received_.substr(mark_, at + text.size() - mark_);
        mark_ = at + text.size();
        return true;
      }
      if (Clock::now() >= deadline) return false;
      if (!ReadSome(10) && master_ < 0) return false;
      s.Pump(Millis(1));
    }
  }
  const std::string& Took() const { return took_; }
  // What arrived after the last match.
  std::string Rest() const { return received_.substr(mark_); }

 private:
  // False at the end of the line.
  bool ReadSome(int timeout_ms) {
    if (master_ < 0) return false;
    pollfd p{master_, POLLIN, 0};
    poll(&p, 1, timeout_ms);
    char buf[4096];
    ssize_t n = read(master_, buf, sizeof buf);
    if (n > 0) received_.append(buf, static_cast<size_t>(n));
    return !(n == 0 || (n < 0 && errno == EIO));
  }

  int master_ = -1;
  std::string slave_;
  std::string received_;
  std::string took_;
  size_t mark_ = 0;
};

std::string DropFile(const std::string& baud) {
  std::string drop = "COM1:\r\n" + baud + "\r\n";
  for (int line = 3; line <= 9; ++line) drop += "x\r\n";
  drop += "JOHN DOE\r\n";
  for (int line = 11; line <= 18; ++line) drop += "x\r\n";
  drop += "45\r\nGR\r\n24\r\n";
  return drop;
}

struct Door {
  TempDir dir;
  Modem modem;

  explicit Door(const std::string& baud = "38400") {
    InstallGame(dir, {.bbs = "Serial Test BBS", .intro = Intro::kWelcome});
    dir.Write("DOOR.SYS", DropFile(baud));
    // The sysop's shell notes that it ran and how it found the terminal.
    dir.Write("shell.sh", "#!/bin/sh\nstty -a > " + dir.PathOf("shell-ran") + "\n");
    chmod(dir.PathOf("shell.sh").c_str(), 0755);
  }
  ProgramOptions Options() const {
    ProgramOptions o;
    o.binary = MOSSGATE_BINARY;
    o.working_dir = dir.path();
    o.env = {{"MOSSGATE_COM1", modem.slave()},
             {"MOSSGATE_SCREEN_DUMP", dir.PathOf("screen.txt")},
             {"ComSpec", dir.PathOf("shell.sh")},
             // The sysop's shell is switched on: the caller still cannot reach it.
             {"MOSSGATE_SYSOP_SHELL", "1"}};
    return o;
  }
};

// The bytes the caller gets, as the door sends them from its first byte.
const char kSysopQuestion[] = "\x1b[0mDo you want the SysOp to View your game? (Y/N) ";

std::string Center(const std::string& text) {
  return "\x1b[" + std::to_string((80 - static_cast<int>(text.size())) / 2) + "C" + text;
}

std::string TitleScreen() {
  return "\x1b[2J\r\n\r\n\x1b[32C\x1b[1;37;44mM O S S  G A T E\x1b[0m\r\n\r\n\x1b[1;36m" +
         Center("Version 1.20") + "\r\n\r\n\r\n" + Center("A game of conquest among the stars") + "\r\n" +
         Center("for up to 99 commanders in one galaxy") + "\r\n" +
         Center("Written for Linux BBS doors by the MossGate team") + "\r\n\r\n\r\n" +
         Center("Serial Test BBS") + "\r\n\r\n" + Center("SysOp: Sysop") + "\r\n\r\n\r\n\x1b[36m\r\n\r\n";
}

const char kEnrolment[] =
    "\r\nWelcome, commander.\r\n\r\n\r\n"
    "Checking..\x1b[37mYou must be a new player. \r\n"
    "Do you want to play MossGate? ";

const char kAfterAlias[] =
    "\x1b[32m\x1b[0m\r\n\r\n\r\n"
    "\x1b[1;35mScanning Messages\r\n\r\n"
    "\x1b[34mSorry, no messages for you.\r\n\r\n";

const char kMainMenu[] =
    "\r\n\r\n\r\n\r\n\x1b[36m\x1b[30CMOSS GATE MAIN MENU\r\n\r\n"
    "\x1b[33m[\x1b[34mA\x1b[33m]lly Menu\x1b[9C\x1b[33m[\x1b[32mB\x1b[33m]uy Items\x1b[9C"
    "\x1b[33m[\x1b[32mD\x1b[33m]efend Sector\x1b[5C\x1b[33m[\x1b[32mE\x1b[33m]nter a Message\r\n"
    "\x1b[33m[\x1b[32mF\x1b[33m]ight Other Ship  [\x1b[32mG\x1b[33m]raphic Toggle\x1b[4C"
    "\x1b[33m[\x1b[32mI\x1b[33m]nfo on Sectors   [\x1b[34mL\x1b[33m]and on Sector\r\n"
    "\x1b[33m[\x1b[32mM\x1b[33m]ove\x1b[14C\x1b[33m[\x1b[32mN\x1b[33m]ext Sectors\x1b[6C"
    "\x1b[33m[\x1b[32mO\x1b[33m]ccupy Sector\x1b[5C\x1b[33m[\x1b[32mQ\x1b[33m]uit Game\r\n"
    "\x1b[33m[\x1b[32mR\x1b[33m]ank Players\x1b[6C\x1b[33m[\x1b[32mS\x1b[33m]tatus of Empire  "
    "[\x1b[32mT\x1b[33m]ake Fighters\x1b[5C\x1b[33m[\x1b[32mV\x1b[33m]iew Map\r\n"
    "\x1b[33m[\x1b[32mW\x1b[33m]inning Players   [\x1b[32mX\x1b[33m]pert Mode\x1b[8C"
    "\x1b[33m[\x1b[32m?\x1b[33m]Help\x1b[13C\x1b[33m[\x1b[32m2,4,6,8\x1b[33m] Movement\r\n\r\n";

const char kQuit[] =
    "\x1b[37mQ\r\n\r\n\r\n\x1b[33mAre you sure you want to quit? \x1b[37mY\r\n\r\n\r\n\r\n"
    "\x1b[37m\x1b[31mClosing Door . . . . \x1b[32mSlam! Crash! Bang!  (Click) \r\n"
    "\x1b[36mNow Loading \x1b[34mSerial Test BBS\x1b[36m, Please Wait . . .";

// Checks that text is the pieces in order, where each empty piece stands
// for one decimal number.
void ExpectPieces(const std::string& text, const std::vector<std::string>& pieces) {
  size_t at = 0;
  for (const std::string& piece : pieces) {
    if (piece.empty()) {
      size_t digits = 0;
      while (at + digits < text.size() && isdigit(static_cast<unsigned char>(text[at + digits]))) ++digits;
      ASSERT_GT(digits, 0u) << "a number at " << at << " of\n" << Visible(text);
      at += digits;
    } else {
      ASSERT_EQ(Visible(text.substr(at, piece.size())), Visible(piece)) << "at " << at;
      at += piece.size();
    }
  }
  EXPECT_EQ(Visible(text.substr(at)), "") << "more than expected";
}

// The caller's way from the sysop question to the main menu, up to until.
void EnrolAce(PtySession& s, Modem& m, std::string_view until = "Which: ") {
  ASSERT_TRUE(m.Expect(s, "(Y/N) ")) << Visible(m.received());
  m.Send("Y\r");
  ASSERT_TRUE(m.Expect(s, "Do you want to play MossGate? ")) << Visible(m.received());
  m.Send("Y\r");
  ASSERT_TRUE(m.Expect(s, "Enter the Alias that you would like to use: ")) << Visible(m.received());
  m.Send("Ace\r");
  ASSERT_TRUE(m.Expect(s, until)) << Visible(m.received());
}

void ExpectSavedWithAce(const TempDir& dir) {
  std::string dat = dir.Read("MOSSGATE.DAT");
  EXPECT_EQ(dat.size(), 23129u);
  EXPECT_NE(dat.find("ACE"), std::string::npos) << "the enrolled player is in the game file";
  EXPECT_NE(dir.Read("HISCORE.TXT").find("ACE"), std::string::npos)
      << "the bulletins are written on the way out";
  EXPECT_NE(dir.Read("HISCORE.ANS").find("ACE"), std::string::npos);
}

TEST(SerialLine, AWholeSessionByteForByteAndTheLineGivenBackAsFound) {
  Door door;
  Modem& m = door.modem;
  ASSERT_FALSE(m.slave().empty());
  // The line as the BBS left it: 2400 baud, cooked, echo on.
  termios bbs{};
  ASSERT_EQ(tcgetattr(m.master(), &bbs), 0);
  cfsetispeed(&bbs, B2400);
  cfsetospeed(&bbs, B2400);
  bbs.c_lflag |= ECHO | ICANON;
  ASSERT_EQ(tcsetattr(m.master(), TCSANOW, &bbs), 0);
  ASSERT_EQ(tcgetattr(m.master(), &bbs), 0);

  PtySession s(door.Options());
  ASSERT_TRUE(m.Expect(s, "(Y/N) ")) << Visible(m.received());
  EXPECT_EQ(Visible(m.Took()), Visible(kSysopQuestion));
  termios during{};
  ASSERT_EQ(tcgetattr(m.master(), &during), 0);
  EXPECT_FALSE(during.c_lflag & (ECHO | ICANON)) << "raw while the door has it";
  EXPECT_EQ(cfgetospeed(&during), B2400) << "the BBS's speed is kept";

  m.Send("Y\r");
  ASSERT_TRUE(m.Expect(s, "Do you want to play MossGate? ")) << Visible(m.received());
  EXPECT_EQ(Visible(m.Took()), Visible("Y\r\n" + TitleScreen() + kEnrolment));
  m.Send("Y\r");
  ASSERT_TRUE(m.Expect(s, "Enter the Alias that you would like to use: ")) << Visible(m.received());
  EXPECT_EQ(Visible(m.Took()), Visible("Y\r\n\r\n\r\n\r\n\r\nEnter the Alias that you would like to use: "));
  // A 227 on the line never reaches the game: it is not echoed or stored.
  m.Send(
      "A\xe3"
      "ce\r");
  ASSERT_TRUE(m.Expect(s, "Which: ")) << Visible(m.received());
  ExpectPieces(m.Took(), {std::string("\x1b[32mAce\r\n") + kAfterAlias + kMainMenu +
                              "\x1b[37mSector Occupied by \x1b[35mACE   \x1b[37mThere are \x1b[35m",
                          "", "\x1b[37m Fighters in this Sector\r\n\r\n\x1b[0;36mSector: \x1b[1;36m", "", ",",
                          "", "\x1b[33m  Time: \x1b[31m45\x1b[36m  Which: "});
  m.Send("Q\r");
  ASSERT_TRUE(m.Expect(s, "quit? ")) << Visible(m.received());
  m.Send("Y\r");
  EXPECT_EQ(s.Wait(), 0);
  ASSERT_TRUE(m.Expect(s, ", Please Wait . . .")) << Visible(m.received());
  EXPECT_EQ(Visible(m.Took()), Visible(std::string(kQuit).substr(std::string(kQuit).find("\x1b[37mY"))));
  EXPECT_EQ(Visible(m.Rest()), "");
  EXPECT_EQ(Visible(m.received().substr(m.received().rfind("Which: ") + 7)), Visible(kQuit));

  termios after{};
  ASSERT_EQ(tcgetattr(m.master(), &after), 0);
  EXPECT_EQ(after.c_iflag, bbs.c_iflag);
  EXPECT_EQ(after.c_oflag, bbs.c_oflag);
  EXPECT_EQ(after.c_cflag, bbs.c_cflag);
  EXPECT_EQ(after.c_lflag, bbs.c_lflag);
  ExpectSavedWithAce(door.dir);
  EXPECT_EQ(door.dir.Read("MOSSGATE.ERR"), "");
}

TEST(SerialLine, AHangUpInTheMiddleOfAScreenSavesTheGameAndEndsWithStatus0) {
  Door door("2400");  // paced, so the menu takes seconds
  Modem& m = door.modem;
  PtySession s(door.Options());
  EnrolAce(s, m, "]lly Menu");
  if (HasFatalFailure()) return;
  m.Hangup();
  EXPECT_EQ(s.Wait(Millis(10000)), 0);
  ExpectSavedWithAce(door.dir);
  std::string dump = door.dir.Read("screen.txt");
  EXPECT_NE(dump.find("*** CARRIER LOST ***"), std::string::npos) << dump;
  EXPECT_NE(dump.find("Closing Door . . . . Slam! Crash! Bang!"), std::string::npos) << dump;
}

TEST(SerialLine, SigtermFromTheBbsEndsThroughTheExitWithStatus0) {
  Door door;
  Modem& m = door.modem;
  PtySession s(door.Options());
  EnrolAce(s, m);
  if (HasFatalFailure()) return;
  s.Signal(SIGTERM);
  EXPECT_EQ(s.Wait(), 0);
  ExpectSavedWithAce(door.dir);
  EXPECT_NE(door.dir.Read("screen.txt").find("Closing Door"), std::string::npos);
}

// On a paced line: XOFF holds the output until any next byte, which the game
// never sees; Ctrl-K throws away what is pending and the rest goes out.
TEST(SerialLine, XoffPausesCtrlKDiscardsAndNeitherReachesTheGame) {
  Door door("2400");
  Modem& m = door.modem;
  PtySession s(door.Options());
  ASSERT_TRUE(m.Expect(s, "(Y/N) ")) << Visible(m.received());
  m.Send("Y\r");
  ASSERT_TRUE(m.Expect(s, "Version 1.20")) << Visible(m.received());
  m.Send("\x13");
  // What was on its way before the XOFF still comes; then nothing.
  ASSERT_TRUE(
      WaitUntilStill([&] { return m.received().size(); }, [&](Millis d) { m.Pump(s, d); }, Millis(1000)))
      << "the output stops: " << Visible(m.Rest());
  size_t held = m.received().size();
  m.Pump(s, Millis(800));
  EXPECT_LE(m.received().size(), held + 1) << "at 3 ms a byte 250 would have come: " << Visible(m.Rest());
  // Were the resuming N taken as a key, the new player would decline.
  m.Send("N");
  ASSERT_TRUE(m.Expect(s, "Do you want to play MossGate? ")) << Visible(m.received());
  EXPECT_EQ(Visible(m.Took()),
            Visible(TitleScreen().substr(TitleScreen().find("Version 1.20") + 12) + kEnrolment));
  m.Send("Y\r");
  ASSERT_TRUE(m.Expect(s, "Enter the Alias that you would like to use: ")) << Visible(m.received());
  m.Send("Ace\r");

  ASSERT_TRUE(m.Expect(s, "MOSS GATE MAIN MENU")) << Visible(m.received());
  m.Send("\x13");
  m.Pump(s, Millis(800));
  // The resuming byte and Ctrl-K together: output restarts and what piled
  // up meanwhile is gone.
  m.Send("x\x0b");
  ASSERT_TRUE(m.Expect(s, "Which: ")) << Visible(m.received());
  std::string menu = m.Took();
  size_t report = menu.find("Sector Occupied by ");
  ASSERT_NE(report, std::string::npos) << "what the game wrote next went out: " << Visible(menu);
  std::string items = std::string(kMainMenu).substr(std::string(kMainMenu).find("MOSS GATE MAIN MENU") + 19);
  // At 3 ms a byte some 250 piled up while the output was held.
  EXPECT_LE(report + 50, items.size()) << Visible(menu);
  m.Send("Q\r");
  ASSERT_TRUE(m.Expect(s, "quit? ")) << Visible(m.received());
  // After the prompt came its colour and then the echo of the Q: the x was
  // not typed.
  EXPECT_TRUE(m.Took().starts_with("\x1b[37mQ\r\n")) << Visible(m.Took());
  m.Send("Y\r");
  EXPECT_EQ(s.Wait(Millis(10000)), 0);
  ExpectSavedWithAce(door.dir);
}

// The sysop's chat and shell start from the local keyboard only: the
// caller's 0 then 63, or a terminal's F5 and F10 sequences, are text.
TEST(SerialLine, SysopKeysComeOnlyFromTheLocalKeyboard) {
  Door door;
  Modem& m = door.modem;
  PtySession s(door.Options());
  EnrolAce(s, m);
  if (HasFatalFailure()) return;
  for (std::string keys : {std::string("\0?\r", 3), std::string("\x1b[15~\r"), std::string("\x1b[21~\r"),
                           std::string("\x1bOP\r")}) {
    m.Send(keys);
    ASSERT_TRUE(m.Expect(s, "Which: ")) << Visible(m.received());
  }
  // A shell started by those keys would have run before the prompt came back.
  EXPECT_FALSE(door.dir.Exists("shell-ran")) << "the caller started the shell";
  EXPECT_EQ(m.received().find("You are now chatting"), std::string::npos);
  EXPECT_EQ(m.received().find("exited to Dos"), std::string::npos);

  // F10 on the console: the sysop and the caller chat until the sysop's ESC.
  s.Send("\x1b[21~");
  ASSERT_TRUE(m.Expect(s, "     You are now chatting with the Sysop!\r\n")) << Visible(m.received());
  ASSERT_TRUE(s.Expect("Press <ESC> to Exit"));
  s.Send("hi");
  ASSERT_TRUE(m.Expect(s, "hi")) << Visible(m.received());
  m.Send("yo\x1b");
  ASSERT_TRUE(m.Expect(s, "\x1b[33myo\x1b")) << Visible(m.received());
  ASSERT_TRUE(s.ExpectScreen("hiyo"));
  s.Send("\x1b");
  ASSERT_TRUE(m.Expect(s, "Which: ")) << Visible(m.received());

  // F5 on the console: the interpreter ComSpec names runs while the caller
  // waits.
  s.Send("\x1b[15~");
  ASSERT_TRUE(m.Expect(s, "The Sysop has exited to Dos, Please wait...")) << Visible(m.received());
  ASSERT_TRUE(m.Expect(s, "\r\nThank you for waiting.\r\n\r\n")) << Visible(m.received());
  std::string stty = door.dir.Read("shell-ran");
  EXPECT_NE(stty.find(" icanon"), std::string::npos) << "the terminal is in normal mode: " << stty;
  EXPECT_NE(stty.find(" echo "), std::string::npos) << stty;
  m.Send("\r");
  ASSERT_TRUE(m.Expect(s, "Which: ")) << Visible(m.received());
  m.Send("Q\r");
  ASSERT_TRUE(m.Expect(s, "quit? ")) << Visible(m.received());
  m.Send("Y\r");
  EXPECT_EQ(s.Wait(), 0);
}

// A caller who hangs up during a chat ends the session through the exit,
// without waiting for the sysop's next key.
TEST(SerialLine, AHangUpDuringTheChatEndsTheSessionAtOnce) {
  Door door;
  Modem& m = door.modem;
  PtySession s(door.Options());
  EnrolAce(s, m);
  if (HasFatalFailure()) return;
  s.Send("\x1b[21~");
  ASSERT_TRUE(m.Expect(s, "You are now chatting with the Sysop!")) << Visible(m.received());
  m.Hangup();
  // Nobody types: the chat notices the lost line by itself.
  EXPECT_EQ(s.Wait(Millis(3000)), 0);
  ExpectSavedWithAce(door.dir);
}

// No caller can be reached: the BBS gets the open's error number, and
// the sysop the device and the reason.
TEST(SerialLine, APortThatCannotBeOpenedIsAFailure) {
  Door door;
  ProgramOptions o = door.Options();
  o.env[0].second = door.dir.PathOf("no-such-tty");
  PtySession s(o);
  EXPECT_EQ(s.Wait(), ENOENT);
  EXPECT_EQ(door.dir.Read("MOSSGATE.ERR"), "ERROR:25   Invoving: COM1 " + door.dir.PathOf("no-such-tty") +
                                               ": No such file or directory\r\n");
  EXPECT_EQ(door.dir.Read("screen.txt").find("Now Loading"), std::string::npos)
      << "no session, so no goodbye: " << door.dir.Read("screen.txt");
  EXPECT_EQ(door.modem.received(), "") << "nobody opened the line";
}

}  // namespace
}  // namespace mossgate::e2e
