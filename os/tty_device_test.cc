/*
 * Checks the device against a real pseudo-terminal: the test holds the master, the device opens
 * the slave by its path, and what one side does must show on the other. Terminal settings are read
 * through the master, bytes cross both ways, and closing the master stands for a lost line. The
 * device's descriptor is polled alongside its calls, because a wait for input depends on when it
 * turns readable and when it stays quiet.
 */
#include "os/tty_device.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>

namespace mossgate {
namespace {

// A pseudo-terminal whose master side plays the caller's modem.
struct Pty {
  int master = -1;
  std::string slave;
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    // A failure here leaves slave empty, which a test can assert on, as a constructor has no
    // result to return.
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    slave = ptsname(master);
    // Non-blocking, so that Read ends once the master is drained instead of waiting for more.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  }
  ~Pty() { Hangup(); }
  // Closing the master is what the slave side sees as a hang-up. The reset to -1 lets the
  // destructor call this again without closing a descriptor number twice.
  void Hangup() {
    if (master >= 0) close(master);
    master = -1;
  }
  std::string Read() {
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(master, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    return out;
  }
  // The assertion returns from this helper only; the test that called it is marked failed but runs
  // on.
  void Write(const std::string& bytes) {
    ASSERT_EQ(write(master, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
};

// A hang-up or an error counts as ready too, since poll reports both unasked. A timeout of 0 only
// looks.
bool ReadableWithin(int fd, int timeout_ms) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, timeout_ms) == 1;
}

TEST(TtyPath, ComPortsAndTheirOverrides) {
  std::map<std::string, std::string> env;
  auto getenv = [&](const std::string& name) { return env.count(name) ? env[name] : std::string(); };
  EXPECT_EQ(TtyPathForPort(1, getenv), "/dev/ttyS0");
  EXPECT_EQ(TtyPathForPort(2, getenv), "/dev/ttyS1");
  env["MOSSGATE_COM2"] = "/dev/ttyUSB0";
  EXPECT_EQ(TtyPathForPort(1, getenv), "/dev/ttyS0");
  EXPECT_EQ(TtyPathForPort(2, getenv), "/dev/ttyUSB0");
}

TEST(TtyDevice, OpenFailsOnAMissingDeviceAndOnOneThatIsNoTerminal) {
  EXPECT_EQ(TtyDevice("/nonexistent/ttyS9").Open(), ENOENT);
  // This path opens, so the refusal has to come from asking it for terminal settings.
  EXPECT_EQ(TtyDevice("/dev/null").Open(), ENOTTY);
}

TEST(TtyDevice, KeepsTheBbsSpeedAndFormatGoesRawAndRestoresOnClose) {
  Pty pty;
  ASSERT_FALSE(pty.slave.empty());
  // The line as a BBS may leave it: 2400 baud, two stop bits, the kernel's
  // XON/XOFF and RTS/CTS on, cooked. (A pseudo-terminal keeps 8 bits
  // without parity whatever it is told.)
  termios bbs{};
  // Both sides of a pseudo-terminal share one set of settings, so the master can prepare and
  // inspect what the device sees on the slave.
  ASSERT_EQ(tcgetattr(pty.master, &bbs), 0);
  cfsetispeed(&bbs, B2400);
  cfsetospeed(&bbs, B2400);
  bbs.c_cflag |= CSTOPB | CRTSCTS;
  bbs.c_iflag |= IXON | IXOFF | ICRNL;
  bbs.c_lflag |= ECHO | ICANON | ISIG;
  ASSERT_EQ(tcsetattr(pty.master, TCSANOW, &bbs), 0);
  // Read back because the kernel may not keep every flag it was given; the comparison after Close
  // is with what it really kept.
  ASSERT_EQ(tcgetattr(pty.master, &bbs), 0);

  TtyDevice dev(pty.slave);
  ASSERT_EQ(dev.Open(), 0);
  termios now{};
  ASSERT_EQ(tcgetattr(pty.master, &now), 0);
  EXPECT_EQ(cfgetospeed(&now), B2400);
  EXPECT_TRUE(now.c_cflag & CSTOPB);
  EXPECT_FALSE(now.c_cflag & CRTSCTS);
  EXPECT_FALSE(now.c_iflag & (IXON | IXOFF | ICRNL));
  EXPECT_FALSE(now.c_lflag & (ECHO | ICANON | ISIG));
  EXPECT_FALSE(now.c_oflag & OPOST);

  dev.Close();
  ASSERT_EQ(tcgetattr(pty.master, &now), 0);
  EXPECT_EQ(now.c_iflag, bbs.c_iflag);
  EXPECT_EQ(now.c_oflag, bbs.c_oflag);
  EXPECT_EQ(now.c_cflag, bbs.c_cflag);
  EXPECT_EQ(now.c_lflag, bbs.c_lflag);
  EXPECT_EQ(cfgetospeed(&now), B2400);
}

TEST(TtyDevice, APseudoTerminalCarriesBytesUntilTheOtherSideHangsUp) {
  Pty pty;
  TtyDevice dev(pty.slave);
  ASSERT_EQ(dev.Open(), 0);
  EXPECT_FALSE(dev.has_modem_lines());
  EXPECT_TRUE(dev.ClearToSend());
  EXPECT_TRUE(dev.CarrierDetect());

  uint8_t buf[16];
  EXPECT_EQ(dev.ReadSome(buf, sizeof buf), 0);
  EXPECT_FALSE(ReadableWithin(dev.Fd(), 0));
  // Raw both ways: CR stays CR, a byte 19 reaches the driver.
  pty.Write("a\r\x13\xe3");
  // Delivery to the slave may lag behind the write, hence a wait of up to a second rather than a
  // bare look.
  EXPECT_TRUE(ReadableWithin(dev.Fd(), 1000));
  ASSERT_EQ(dev.ReadSome(buf, sizeof buf), 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 4), "a\r\x13\xe3");
  EXPECT_TRUE(dev.TransmitReady());
  const uint8_t out[] = {'o', '\n', 'k'};
  EXPECT_EQ(dev.WriteSome(out, 3), 3);
  // With output processing left on, the newline would arrive as CR LF and this would read
  // "o\r\nk".
  EXPECT_EQ(pty.Read(), "o\nk") << "no CR added";

  pty.Hangup();
  EXPECT_TRUE(ReadableWithin(dev.Fd(), 1000)) << "the wait for a key wakes up";
  // This call is what finds the line gone; the quiet descriptor and the failing calls below follow
  // from it.
  EXPECT_FALSE(dev.CarrierDetect());
  EXPECT_FALSE(ReadableWithin(dev.Fd(), 50)) << "and does not keep waking it once the line is known gone";
  EXPECT_EQ(dev.ReadSome(buf, sizeof buf), -1);
  EXPECT_EQ(dev.WriteSome(out, 3), -1);
  EXPECT_FALSE(dev.TransmitReady());
  dev.Close();
}

TEST(TtyDevice, TheReadsOfAPassFindAHangUpForTheCarrierCheckAfterThem) {
  Pty pty;
  TtyDevice dev(pty.slave);
  ASSERT_EQ(dev.Open(), 0);
  uint8_t buf[16];
  EXPECT_EQ(dev.ReadSome(buf, sizeof buf), 0);
  EXPECT_TRUE(dev.CarrierAfterReads());
  pty.Write("k");
  ASSERT_TRUE(ReadableWithin(dev.Fd(), 1000));
  EXPECT_EQ(dev.ReadSome(buf, sizeof buf), 1);
  EXPECT_TRUE(dev.CarrierAfterReads());
  pty.Hangup();
  // Here the read meets the hang-up first, so CarrierAfterReads must answer from what the read
  // found, with no CarrierDetect before it.
  EXPECT_EQ(dev.ReadSome(buf, sizeof buf), -1);
  EXPECT_FALSE(dev.CarrierAfterReads());
  EXPECT_FALSE(dev.CarrierDetect());
  EXPECT_FALSE(ReadableWithin(dev.Fd(), 50)) << "a line known gone wakes nobody";
}

TEST(TtyDevice, BothPiecesOfAWrappedQueueGoOutInOrder) {
  Pty pty;
  TtyDevice dev(pty.slave);
  ASSERT_EQ(dev.Open(), 0);
  const uint8_t end[] = {'e', 'n', 'd'}, start[] = {'s', 't'};
  EXPECT_EQ(dev.WriteRuns({end, 3}, {start, 2}, false), 5);
  EXPECT_EQ(pty.Read(), "endst");
  EXPECT_EQ(dev.HeldOutput(), -1) << "a pseudo-terminal cannot tell what it holds";
  dev.Close();
}

TEST(TtyDevice, TheWaitForAKeyWakesWhenAFullTerminalTakesOutputAgain) {
  Pty pty;
  TtyDevice dev(pty.slave);
  ASSERT_EQ(dev.Open(), 0);
  // Nobody reads the caller's side: the kernel's buffers fill. They pass
  // bytes on to the other side in the background, so full is when nothing
  // more goes in for a while.
  std::string block(4096, 'x');
  // Full means five refusals in a row, 20 ms apart; a single accepted byte starts the count again.
  for (int still_full = 0; still_full < 5;) {
    if (dev.WriteSome(reinterpret_cast<const uint8_t*>(block.data()), block.size()) > 0) {
      still_full = 0;
    } else {
      ++still_full;
      usleep(20000);
    }
  }
  EXPECT_FALSE(dev.TransmitReady());
  dev.WakeWhenTransmitReady(true);
  // No input is pending and the transmitter is full, so even with the output watch on nothing may
  // wake the wait.
  EXPECT_FALSE(ReadableWithin(dev.Fd(), 50));
  // Draining the master makes room in the kernel's buffers, which is the event the output watch
  // waits for.
  pty.Read();
  EXPECT_TRUE(ReadableWithin(dev.Fd(), 1000));
  EXPECT_TRUE(dev.TransmitReady());
  // The transmitter still has room, so a watch left on would keep the descriptor readable and make
  // a waiting loop spin.
  dev.WakeWhenTransmitReady(false);
  EXPECT_FALSE(ReadableWithin(dev.Fd(), 50)) << "no wake-up once the driver holds nothing";
}

}  // namespace
}  // namespace mossgate
