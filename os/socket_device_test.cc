/*
 * Drives the socket device from both ends of a real connection: the door's end goes through the
 * device, while the caller's end is read and written with plain socket calls. Most cases use a
 * local socket pair from the fixture; the send limit is tried on loopback TCP, where the kernel
 * reports what it has not sent. A reader thread plays the caller wherever output must first pile
 * up and then move. The device never owns its descriptor, so the tests close both ends themselves
 * and also check that the socket options come back as they were.
 */
#include "os/socket_device.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "os/loopback_tcp.h"
#include "platform/hangup.h"
#include "testing/fakes.h"

namespace mossgate {
namespace {

using testing::Visible;

// A fresh pair of connected local sockets for each test. TearDown closes both ends because the
// device leaves the door's end open.
class SocketDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv_), 0); }
  void TearDown() override {
    for (int fd : sv_) {
      if (fd >= 0) close(fd);
    }
  }
  int door() const { return sv_[0]; }
  int client() const { return sv_[1]; }
  // The -1 keeps TearDown from closing the same number a second time.
  void CloseClient() {
    close(sv_[1]);
    sv_[1] = -1;
  }
  void ClientSends(const std::string& bytes) {
    ASSERT_EQ(send(client(), bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  }
  // Returns early at the end of the connection or after two seconds of silence, so a short result
  // means lost bytes and not a hanging test. It can return more than want, since each read takes
  // up to 4096 bytes.
  std::string ClientReceives(size_t want) {
    std::string got;
    while (got.size() < want) {
      pollfd p{client(), POLLIN, 0};
      if (poll(&p, 1, 2000) != 1) break;
      char buf[4096];
      ssize_t n = recv(client(), buf, sizeof buf, 0);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    return got;
  }
  // What the door reads, until want bytes or a second.
  std::string DoorReads(SocketDevice& dev, size_t want) {
    // The loop ends as soon as want bytes are in, so an end of connection right behind them has
    // not been read yet. Tests of the hang-up rely on that.
    std::string got;
    for (int i = 0; i < 100 && got.size() < want; ++i) {
      uint8_t buf[64];
      int n = dev.ReadSome(buf, sizeof buf);
      if (n < 0) break;
      got.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
      if (n == 0) {
        pollfd p{dev.Fd(), POLLIN, 0};
        poll(&p, 1, 10);
      }
    }
    return got;
  }
  int sv_[2] = {-1, -1};
};

TEST_F(SocketDeviceTest, TelnetCommandsAndNewlineFormsDoNotReachTheGame) {
  SocketDevice dev(door());
  ASSERT_EQ(dev.Open(), 0);
  // The lengths are given because the second string holds zero bytes that would cut it short. Of
  // these 9 bytes two three-byte commands vanish and CR LF becomes CR, leaving y and CR; of the
  // next 16 the subnegotiation vanishes, CR NUL becomes CR and the doubled 255 becomes one,
  // leaving three bytes, so five arrive in all.
  ClientSends(std::string("\xff\xfd\x01\xff\xfb\x03y\r\n", 9));
  ClientSends(std::string("\xff\xfa\x18\x00VT100\xff\xf0n\r\x00\xff\xff", 16));
  EXPECT_EQ(Visible(DoorReads(dev, 5)), Visible("y\rn\r\xff"));
}

TEST_F(SocketDeviceTest, A255GoesOutDoubledAndNothingIsLostWhenTheSocketIsFull) {
  SocketDevice dev(door());
  ASSERT_EQ(dev.Open(), 0);
  std::string out;
  // Every third byte is 255, 66667 of the 200000, so the client must receive 266667 bytes.
  for (int i = 0; i < 200000; ++i) out.push_back(i % 3 == 0 ? '\xff' : static_cast<char>('a' + i % 26));
  std::string expected;
  for (char c : out) {
    expected.push_back(c);
    if (c == '\xff') expected.push_back(c);
  }
  // The client reads only once the socket has pushed back.
  std::string got;
  std::thread reader;
  size_t done = 0;
  bool was_full = false;
  for (int spins = 0; done < out.size() && spins < 1000000; ++spins) {
    if (!dev.TransmitReady()) {
      // Only the first refusal starts the reader; assigning to a thread that is still joinable
      // would end the program.
      if (!was_full) reader = std::thread([&] { got = ClientReceives(expected.size()); });
      was_full = true;
      pollfd p{door(), POLLOUT, 0};
      poll(&p, 1, 10);
      continue;
    }
    int n = dev.WriteSome(reinterpret_cast<const uint8_t*>(out.data()) + done, out.size() - done);
    if (n < 0) break;
    done += static_cast<size_t>(n);
  }
  // This comes before the join, because the reader is still waiting for the bytes the device
  // holds.
  dev.Close();  // what the socket had not taken yet goes out here
  ASSERT_TRUE(reader.joinable());
  reader.join();
  EXPECT_EQ(done, out.size());
  EXPECT_TRUE(was_full) << "the test must make the socket push back";
  EXPECT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected);
}

TEST_F(SocketDeviceTest, TheCarrierLastsUntilTheCallerHangsUpAndTheLastKeysAreRead) {
  SocketDevice dev(door());
  ASSERT_EQ(dev.Open(), 0);
  EXPECT_TRUE(dev.CarrierDetect());
  ClientSends("q\r");
  CloseClient();
  // The client has gone, but its two keys are still unread, and they must reach the game before
  // the carrier drops.
  EXPECT_TRUE(dev.CarrierDetect());
  EXPECT_EQ(DoorReads(dev, 2), "q\r");
  uint8_t buf[4];
  EXPECT_EQ(dev.ReadSome(buf, sizeof buf), -1);
  EXPECT_FALSE(dev.CarrierDetect());
}

TEST_F(SocketDeviceTest, AHangUpWhileTheDoorOnlyWritesIsSeen) {
  SocketDevice dev(door());
  ASSERT_EQ(dev.Open(), 0);
  CloseClient();
  // No read has happened here, so the carrier check has to find the end of the connection by
  // itself.
  EXPECT_FALSE(dev.CarrierDetect());
  const uint8_t b = 'x';
  EXPECT_EQ(dev.WriteSome(&b, 1), -1);
}

TEST_F(SocketDeviceTest, TheCarrierAfterReadsLooksOnlyWhereTheReadsCouldNotTell) {
  SocketDevice dev(door());
  ASSERT_EQ(dev.Open(), 0);
  uint8_t buf[4];
  EXPECT_EQ(dev.ReadSome(buf, sizeof buf), 0) << "nothing waiting: the connection stands";
  EXPECT_TRUE(dev.CarrierAfterReads());
  // The request is not tied to a device, so it must be cleared again or the later tests would find
  // no carrier either.
  RequestHangup();
  EXPECT_FALSE(dev.CarrierAfterReads());
  ClearHangup();

  // The read took the last key; the end behind it is looked for.
  ClientSends("k");
  CloseClient();
  EXPECT_EQ(DoorReads(dev, 1), "k");
  EXPECT_FALSE(dev.CarrierAfterReads());
  EXPECT_EQ(dev.ReadSome(buf, sizeof buf), -1);
  EXPECT_FALSE(dev.CarrierAfterReads());
}

TEST_F(SocketDeviceTest, AHangupSignalEndsTheCarrier) {
  SocketDevice dev(door());
  ASSERT_EQ(dev.Open(), 0);
  RequestHangup();
  EXPECT_FALSE(dev.CarrierDetect());
  ClearHangup();
  EXPECT_TRUE(dev.CarrierDetect());
}

TEST_F(SocketDeviceTest, TheSocketStaysTheHostsAfterClose) {
  auto send_buffer = [&] {
    int n = 0;
    socklen_t len = sizeof n;
    return getsockopt(door(), SOL_SOCKET, SO_SNDBUF, &n, &len) == 0 ? n : -1;
  };
  const int host_buffer = send_buffer();
  {
    SocketDevice dev(door());
    ASSERT_EQ(dev.Open(), 0);
    EXPECT_LT(send_buffer(), host_buffer) << "the least, so that it tells when it was read";
    const uint8_t bye[] = {'b', 'y', 'e'};
    ASSERT_EQ(dev.WriteSome(bye, 3), 3);
    // The destructor calls Close again at the end of the block, so a second Close must do no harm
    // to the host's settings.
    dev.Close();
  }
  EXPECT_EQ(send_buffer(), host_buffer);
  EXPECT_NE(fcntl(door(), F_GETFD), -1);
  EXPECT_EQ(ClientReceives(3), "bye");
  // The host carries on with the call.
  ASSERT_EQ(send(door(), "menu", 4, 0), 4);
  EXPECT_EQ(ClientReceives(4), "menu");
}

// Any event counts, a hang-up or an error as well as data, since only the number of ready
// descriptors is looked at.
bool Readable(int fd, int ms = 0) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, ms) == 1;
}

TEST_F(SocketDeviceTest, TheWaitWakesForKeysAndForHeldOutputThatCanMove) {
  SocketDevice dev(door());
  ASSERT_EQ(dev.Open(), 0);
  EXPECT_FALSE(Readable(dev.Fd()));
  ClientSends("k");
  EXPECT_TRUE(Readable(dev.Fd(), 1000));
  EXPECT_EQ(DoorReads(dev, 1), "k");
  EXPECT_FALSE(Readable(dev.Fd()));

  // Fill the socket, as a client that stops reading does.
  const uint8_t block[256] = {};
  size_t filled = 0;
  while (dev.TransmitReady()) {
    int n = dev.WriteSome(block, sizeof block);
    ASSERT_GE(n, 0);
    filled += static_cast<size_t>(n);
  }
  // Until this call the wait is not asked to wake for output. The full socket must still keep it
  // quiet, or the door would spin.
  dev.WakeWhenTransmitReady(true);
  EXPECT_FALSE(Readable(dev.Fd(), 50)) << "nothing can move yet";
  std::thread reader([&] { ClientReceives(filled / 2); });
  EXPECT_TRUE(Readable(dev.Fd(), 2000)) << "the client read: the held output can move";
  reader.join();
  dev.WakeWhenTransmitReady(false);
  // The socket has room now, yet the wait stays quiet because nobody wants to send.
  EXPECT_FALSE(Readable(dev.Fd()));
}

TEST_F(SocketDeviceTest, InTheMiddleOfTheOutputBytesGatherIntoBiggerPiecesThatCtrlKStillDiscards) {
  SocketDevice dev(door());
  ASSERT_EQ(dev.Open(), 0);
  const std::string a(300, 'a');
  // The run only points into the string, which must outlive the call. A temporary made in the
  // argument lasts until the whole statement ends, which is long enough.
  auto run = [](const std::string& s) {
    return ByteRun{reinterpret_cast<const uint8_t*>(s.data()), s.size()};
  };
  // The count is of the driver's bytes, 300 and 1, before escaping; the client later receives 302
  // because the 255 is doubled.
  EXPECT_EQ(dev.WriteRuns(run(a), run("\xff"), true), 301);
  EXPECT_FALSE(Readable(client(), 50)) << "held back while more follows";
  EXPECT_EQ(dev.HeldOutput(), 301);
  // Two empty runs add nothing, but saying that no more follows releases what was gathered.
  EXPECT_EQ(dev.WriteRuns({}, {}, false), 0);
  EXPECT_EQ(ClientReceives(302), a + "\xff\xff") << "sent when nothing more follows";

  // A piece of the gathering size goes at once.
  const std::string b(SocketDevice::kGatherBytes, 'b');
  EXPECT_EQ(dev.WriteRuns(run(b), {}, true), static_cast<int>(b.size()));
  EXPECT_EQ(ClientReceives(b.size()), b);

  EXPECT_EQ(dev.WriteRuns(run("discarded"), {}, true), 9);
  dev.DiscardOutput();
  EXPECT_EQ(dev.HeldOutput(), 0);
  EXPECT_EQ(dev.WriteRuns(run("kept"), {}, false), 4);
  EXPECT_EQ(ClientReceives(4), "kept");
  EXPECT_FALSE(Readable(client(), 50));
}

// A TCP connection over loopback whose caller side takes little at a time.
struct TcpPair : LoopbackTcp {
  TcpPair() : LoopbackTcp(16384) {}
  // Counts the bytes the kernel has not sent at all, leaving out those sent but not yet
  // acknowledged. It stays -1 when the query fails.
  int Unsent() const {
    int n = -1;
    ioctl(door, SIOCOUTQNSD, &n);
    return n;
  }
};

TEST(SocketDeviceTcp, TheSocketKeepsTheLimitUnsentAndWakesTheWaitWhenTheNetworkTakesMore) {
  TcpPair tcp;
  ASSERT_GE(tcp.door, 0);
  int mss = 0;
  socklen_t len = sizeof mss;
  ASSERT_EQ(getsockopt(tcp.door, IPPROTO_TCP, TCP_MAXSEG, &mss, &len), 0);
  // The host's mark is read before the device opens, to compare with after it has closed.
  int host_mark = 0;
  len = sizeof host_mark;
  ASSERT_EQ(getsockopt(tcp.door, IPPROTO_TCP, TCP_NOTSENT_LOWAT, &host_mark, &len), 0);
  {
    SocketDevice dev(tcp.door);
    ASSERT_EQ(dev.Open(), 0);
    EXPECT_EQ(dev.SegmentBytes(), 2 * std::min(mss, 2048)) << "two of the path's segments, within reason";
    // With a path segment of 2048 bytes or more the piece is 4096 and the limit 5120.
    const int limit = 1024 + dev.SegmentBytes();
    dev.LimitHeldOutput(limit);

    // As the driver hands it over: never more than the device says there
    // is room for, and more whenever the wait wakes for it, until the
    // caller's window is full.
    const std::string block(static_cast<size_t>(limit), 'x');
    size_t written = 0;
    int most_unsent = 0;
    for (int i = 0; i < 10000; ++i) {
      int room = limit - dev.HeldOutput();
      if (room <= 0) {
        dev.WakeWhenTransmitReady(true);
        // A tenth of a second without a wake means the network takes no more, so the caller's
        // window is full and the filling ends.
        if (!Readable(dev.Fd(), 100)) break;
        continue;
      }
      int n = dev.WriteRuns({reinterpret_cast<const uint8_t*>(block.data()), static_cast<size_t>(room)}, {},
                            false);
      ASSERT_GT(n, 0);
      written += static_cast<size_t>(n);
      most_unsent = std::max(most_unsent, tcp.Unsent());
    }
    ASSERT_GE(dev.HeldOutput(), limit) << "the caller's window filled";
    EXPECT_LE(most_unsent, limit) << "what the kernel held unsent stayed within the limit";
    EXPECT_GT(written, static_cast<size_t>(limit));

    std::thread reader([&] {
      std::string got;
      char buf[65536];
      while (got.size() < written) {
        pollfd p{tcp.caller, POLLIN, 0};
        if (poll(&p, 1, 2000) != 1) break;
        ssize_t n = recv(tcp.caller, buf, sizeof buf, 0);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
      }
      EXPECT_EQ(got, std::string(written, 'x'));
    });
    // The wake asked for in the last round of the filling loop is still in force, so nothing has
    // to be armed again here.
    EXPECT_TRUE(Readable(dev.Fd(), 2000)) << "woken once the caller took some";
    reader.join();
    EXPECT_LT(dev.HeldOutput(), limit);
    dev.WakeWhenTransmitReady(false);
  }
  int mark = -1;
  len = sizeof mark;
  ASSERT_EQ(getsockopt(tcp.door, IPPROTO_TCP, TCP_NOTSENT_LOWAT, &mark, &len), 0);
  EXPECT_EQ(mark, host_mark) << "the host's socket as it was";
}

TEST(SocketDevice, OnlyASocketOpens) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  EXPECT_FALSE(IsSocketDescriptor(p[0]));
  EXPECT_FALSE(IsSocketDescriptor(-1));
  SocketDevice on_pipe(p[0]);
  EXPECT_EQ(on_pipe.Open(), ENOTSOCK);
  close(p[0]);
  close(p[1]);
  // The number was just closed and nothing has been opened since, so it names no descriptor at
  // all.
  SocketDevice on_nothing(p[0]);
  EXPECT_EQ(on_nothing.Open(), EBADF);
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  EXPECT_TRUE(IsSocketDescriptor(sv[0]));
  close(sv[0]);
  close(sv[1]);
}

}  // namespace
}  // namespace mossgate
