/*
 * Plays the caller and the host around a StdioDevice: the test holds the far end of a
 * pseudo-terminal, a pair of pipes or a loopback TCP socket, and the device gets the near end.
 * Keys go in at the far end and come back through ReadSome, while output is collected there after
 * WriteSome or WriteRuns. The device only borrows its descriptors, so the tests close them. The
 * hang-up flag belongs to the whole process and outlives a device, so a test that sets it must
 * clear it.
 */
#include "os/stdio_device.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "os/loopback_tcp.h"
#include "platform/hangup.h"
#include "testing/fakes.h"

namespace mossgate {
namespace {

using testing::Visible;

// Reads from the device until want bytes came or a second passed.
std::string ReadFromDevice(LineDevice& dev, size_t want) {
  std::string got;
  // At most 100 rounds, with up to 10 ms of waiting in each empty one, make the second. A lost
  // line ends the loop early, and the test then sees a short string.
  for (int i = 0; i < 100 && got.size() < want; ++i) {
    uint8_t buf[64];
    int n = dev.ReadSome(buf, sizeof buf);
    if (n < 0) break;
    if (n == 0) {
      pollfd p{dev.Fd(), POLLIN, 0};
      poll(&p, 1, 10);
      continue;
    }
    got.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
  }
  return got;
}

// What arrives on fd within the time given.
std::string Drain(int fd, int ms) {
  std::string got;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    // A hang-up without input also makes poll return 1, so POLLIN is checked too.
    if (poll(&p, 1, ms) != 1 || !(p.revents & POLLIN)) return got;
    char buf[256];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return got;
    got.append(buf, static_cast<size_t>(n));
    // The full wait is for the first bytes only. After that a gap of 50 ms counts as the end, so
    // Drain(master_, 1000) returns soon after the last byte.
    ms = 50;
  }
}

void WriteAll(LineDevice& dev, const std::string& bytes) {
  size_t done = 0;
  // The device may take a part of the bytes or none, so each try goes on from done. The limit on
  // tries turns a line that stays full into a failure instead of a hang.
  for (int i = 0; i < 1000 && done < bytes.size(); ++i) {
    int n = dev.WriteSome(reinterpret_cast<const uint8_t*>(bytes.data()) + done, bytes.size() - done);
    ASSERT_GE(n, 0);
    done += static_cast<size_t>(n);
  }
  ASSERT_EQ(done, bytes.size());
}

class PtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(tcgetattr(slave_, &cooked_), 0);
  }
  void TearDown() override {
    // A test that hangs up by closing the master sets master_ to -1, so that the same number is
    // not closed twice.
    if (master_ >= 0) close(master_);
    close(slave_);
  }
  int master_ = -1, slave_ = -1;
  termios cooked_{};
};

TEST_F(PtyTest, RawWhileOpenAndAsFoundAfterClose) {
  // The checks after Open prove something only if the terminal starts with echo and line editing
  // on.
  ASSERT_TRUE(cooked_.c_lflag & ECHO);
  ASSERT_TRUE(cooked_.c_lflag & ICANON);
  {
    StdioDevice dev(slave_, slave_);
    ASSERT_EQ(dev.Open(), 0);
    termios t{};
    ASSERT_EQ(tcgetattr(slave_, &t), 0);
    EXPECT_FALSE(t.c_lflag & (ECHO | ICANON | ISIG | IEXTEN));
    EXPECT_FALSE(t.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP));
    EXPECT_FALSE(t.c_oflag & OPOST);
    EXPECT_EQ(t.c_cflag, cooked_.c_cflag) << "the line format is the host's";
    dev.Close();
    ASSERT_EQ(tcgetattr(slave_, &t), 0);
    EXPECT_EQ(t.c_lflag, cooked_.c_lflag);
    EXPECT_EQ(t.c_iflag, cooked_.c_iflag);
    EXPECT_EQ(t.c_oflag, cooked_.c_oflag);
    // Left open on purpose: at the end of the block only the destructor can put the modes back.
    ASSERT_EQ(dev.Open(), 0);
  }
  // Going away closes it as well.
  termios t{};
  ASSERT_EQ(tcgetattr(slave_, &t), 0);
  EXPECT_EQ(t.c_lflag, cooked_.c_lflag);
}

TEST_F(PtyTest, EveryByteGoesThroughAsItIsWithoutEcho) {
  StdioDevice dev(slave_, slave_);
  ASSERT_EQ(dev.Open(), 0);
  // NUL, Ctrl-C, XOFF, XON, Ctrl-Z, Ctrl-\, CR, LF, DEL, 255 and an
  // escape sequence: none is taken by the kernel.
  const std::string typed("\x00\x03\x13\x11\x1a\x1c\r\n\x7f\xff\x1b[A", 13);
  // The string was built with its length, 13, because its first byte is NUL and would otherwise
  // end it at once.
  ASSERT_EQ(write(master_, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  EXPECT_EQ(Visible(ReadFromDevice(dev, typed.size())), Visible(typed));
  EXPECT_TRUE(dev.CarrierDetect());
  WriteAll(dev, "Hello\r\nbare\nend\xff");
  EXPECT_EQ(Visible(Drain(master_, 1000)), Visible("Hello\r\nbare\nend\xff")) << "no echo, no output mapping";
}

TEST_F(PtyTest, TheCarrierGoesWithTheTerminal) {
  StdioDevice dev(slave_, slave_);
  ASSERT_EQ(dev.Open(), 0);
  EXPECT_TRUE(dev.CarrierDetect());
  close(master_);
  master_ = -1;
  // No read has come before this, so the check must find the closed master by itself.
  EXPECT_FALSE(dev.CarrierDetect());
  uint8_t buf[8];
  EXPECT_EQ(dev.ReadSome(buf, sizeof buf), -1);
  EXPECT_EQ(dev.WriteSome(buf, 1), -1);
}

TEST_F(PtyTest, TheReadsOfAPassFindAHangUpForTheCarrierCheckAfterThem) {
  StdioDevice dev(slave_, slave_);
  ASSERT_EQ(dev.Open(), 0);
  uint8_t buf[16];
  EXPECT_EQ(dev.ReadSome(buf, sizeof buf), 0);
  EXPECT_TRUE(dev.CarrierAfterReads());
  ASSERT_EQ(write(master_, "k", 1), 1);
  EXPECT_EQ(ReadFromDevice(dev, 1), "k");
  RequestHangup();
  EXPECT_FALSE(dev.CarrierAfterReads()) << "SIGHUP counts in every pass";
  ClearHangup();
  // The request was in the flag, not in the terminal: once it is cleared, a new read finds the
  // line up again.
  EXPECT_EQ(dev.ReadSome(buf, sizeof buf), 0);
  EXPECT_TRUE(dev.CarrierAfterReads());
  close(master_);
  master_ = -1;
  EXPECT_EQ(dev.ReadSome(buf, sizeof buf), -1);
  EXPECT_FALSE(dev.CarrierAfterReads());
  EXPECT_FALSE(dev.CarrierDetect());
}

TEST(StdioDevice, APipeLineKeepsItsLastKeysThenEnds) {
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  StdioDevice dev(in[0], out[1]);
  ASSERT_EQ(dev.Open(), 0);
  uint8_t buf[8];
  EXPECT_EQ(dev.ReadSome(buf, sizeof buf), 0) << "nothing typed yet";
  ASSERT_EQ(write(in[1], "y\r", 2), 2);
  // The two keys stay in the pipe after its writer is gone, and end of file comes only behind
  // them. Taking the hang-up alone as the end would lose them.
  close(in[1]);
  EXPECT_TRUE(dev.CarrierDetect()) << "the keys before the end are still to be read";
  EXPECT_EQ(ReadFromDevice(dev, 2), "y\r");
  EXPECT_EQ(dev.ReadSome(buf, sizeof buf), -1);
  EXPECT_FALSE(dev.CarrierDetect());
  close(in[0]);
  close(out[0]);
  close(out[1]);
}

TEST(StdioDevice, AReaderThatGoesAwayEndsTheLine) {
  // The program ignores SIGPIPE; so does this test.
  struct sigaction ignore {
  }, old{};
  ignore.sa_handler = SIG_IGN;
  // By default the write to a pipe without a reader would end the test program by SIGPIPE;
  // ignored, it fails with EPIPE.
  sigaction(SIGPIPE, &ignore, &old);
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  StdioDevice dev(in[0], out[1]);
  ASSERT_EQ(dev.Open(), 0);
  // The input pipe keeps its writer, so only the lost reader can end the line.
  close(out[0]);
  const uint8_t b = 'x';
  EXPECT_EQ(dev.WriteSome(&b, 1), -1);
  EXPECT_FALSE(dev.CarrierDetect());
  sigaction(SIGPIPE, &old, nullptr);
  for (int fd : {in[0], in[1], out[1]}) close(fd);
}

TEST(StdioDevice, AHangupSignalEndsTheCarrier) {
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  StdioDevice dev(in[0], out[1]);
  ASSERT_EQ(dev.Open(), 0);
  EXPECT_TRUE(dev.CarrierDetect());
  // Both pipes are still whole here, so the flag alone takes the carrier away.
  RequestHangup();
  EXPECT_FALSE(dev.CarrierDetect());
  ClearHangup();
  for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
}

TEST(StdioDevice, AFullPipeTakesNoMoreWithoutBlockingAndTheHostsDescriptorsStayAsTheyWere) {
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  // O_NONBLOCK belongs to the open file that the host shares, so setting it on these descriptors
  // would change the host's side too. The values taken here are compared while the device is still
  // open.
  const int in_flags = fcntl(in[0], F_GETFL), out_flags = fcntl(out[1], F_GETFL);
  const int out_size = fcntl(out[1], F_GETPIPE_SZ);
  ASSERT_FALSE(out_flags & O_NONBLOCK) << "the host's pipe blocks";
  StdioDevice dev(in[0], out[1]);
  ASSERT_EQ(dev.Open(), 0);
  EXPECT_EQ(fcntl(out[1], F_GETPIPE_SZ), sysconf(_SC_PAGESIZE)) << "so that it tells when it was read";
  const std::string block(600, 'x');
  const ByteRun run{reinterpret_cast<const uint8_t*>(block.data()), block.size()};
  size_t written = 0;
  // Each round offers 1200 bytes as two runs of 600, until no more is taken. Nobody reads out[0],
  // so everything written must still be held, and a write that blocked would hang here.
  for (int n; (n = dev.WriteRuns(run, run, false)) > 0;) written += static_cast<size_t>(n);
  EXPECT_GT(written, 0u);
  EXPECT_EQ(dev.HeldOutput(), static_cast<int>(written)) << "all of it unread";
  uint8_t key[4];
  EXPECT_EQ(dev.ReadSome(key, sizeof key), 0) << "no key, and no waiting for one";
  EXPECT_EQ(fcntl(in[0], F_GETFL), in_flags);
  EXPECT_EQ(fcntl(out[1], F_GETFL), out_flags);
  dev.Close();
  EXPECT_EQ(fcntl(out[1], F_GETPIPE_SZ), out_size);
  for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
}

TEST(StdioDevice, ATcpSocketWakesTheDoorBelowTheLimitWhileOpenAndIsTheHostsAgainAfter) {
  LoopbackTcp tcp(0);
  ASSERT_GE(tcp.door, 0);
  auto mark = [&] {
    int m = -1;
    socklen_t len = sizeof m;
    getsockopt(tcp.door, IPPROTO_TCP, TCP_NOTSENT_LOWAT, &m, &len);
    return m;
  };
  const int host_mark = mark();
  {
    StdioDevice dev(tcp.door, tcp.door);
    ASSERT_EQ(dev.Open(), 0);
    dev.LimitHeldOutput(1024);
    // Linux wakes a writer when twice the unsent bytes are below the mark, so a limit of 1024
    // needs a mark of 2 * 1024 = 2048.
    EXPECT_EQ(mark(), 2048) << "writable while it holds less than the limit unsent";
    dev.Close();
  }
  EXPECT_EQ(mark(), host_mark);
}

TEST_F(PtyTest, CtrlKThrowsAwayWhatTheTerminalHoldsForTheCaller) {
  StdioDevice dev(slave_, slave_);
  ASSERT_EQ(dev.Open(), 0);
  // The caller reads nothing for now: fill the terminal.
  const std::string block(4096, 'x');
  size_t written = 0;
  // One refusal does not prove the terminal full, since the kernel moves bytes to the master's
  // side in its own time and room may open again. Five refusals in a row, 20 ms apart, count as
  // full, and any write that gets in starts the count anew.
  for (int full = 0; full < 5;) {
    int n = dev.WriteSome(reinterpret_cast<const uint8_t*>(block.data()), block.size());
    ASSERT_GE(n, 0);
    written += static_cast<size_t>(n);
    if (n > 0) {
      full = 0;
    } else {
      ++full;
      usleep(20000);
    }
  }
  dev.DiscardOutput();
  size_t got = Drain(master_, 200).size();
  EXPECT_LT(got, written / 2) << "most of it was never delivered";
  // The Drain above emptied the master, so only bytes written after the discard can arrive now.
  WriteAll(dev, "next");
  EXPECT_EQ(Drain(master_, 1000), "next");
}

TEST(StdioDevice, ClosedDescriptorsCannotOpen) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  close(p[0]);
  close(p[1]);
  StdioDevice dev(p[0], p[1]);
  // Open gives the errno value itself, with 0 for success.
  EXPECT_EQ(dev.Open(), EBADF);
}

}  // namespace
}  // namespace mossgate
