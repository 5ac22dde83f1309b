/*
 * Drives OutputGauge over real descriptors: a pipe, a local socket pair, a loopback TCP
 * connection, a pseudo-terminal and a plain file. Some tests write and read known amounts and
 * compare Held() with what should be left. The others call TellWhenTaken, watch through poll when
 * the line becomes writable, and check that Restore brings the old setting back. The gauge does
 * not own its descriptor, so the tests close them, and Restore has to come before that.
 */
#include "os/output_gauge.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "os/loopback_tcp.h"

namespace mossgate {
namespace {

TEST(OutputGauge, TellsWhatAPipeOrALocalSocketStillHoldsForItsReader) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  OutputGauge pipe_gauge;
  pipe_gauge.Open(p[1]);
  ASSERT_TRUE(pipe_gauge.CanTell());
  EXPECT_EQ(pipe_gauge.Held(), 0);
  char buf[600] = {};
  ASSERT_EQ(write(p[1], buf, sizeof buf), 600);
  EXPECT_EQ(pipe_gauge.Held(), 600);
  ASSERT_EQ(read(p[0], buf, 100), 100);
  // 600 written less 100 read leaves 500, so a pipe's count is exact to the byte.
  EXPECT_EQ(pipe_gauge.Held(), 500);
  close(p[0]);
  close(p[1]);

  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  OutputGauge socket_gauge;
  socket_gauge.Open(sv[0]);
  ASSERT_TRUE(socket_gauge.CanTell());
  EXPECT_EQ(socket_gauge.Held(), 0);
  ASSERT_EQ(send(sv[0], buf, sizeof buf, 0), 600);
  EXPECT_GE(socket_gauge.Held(), 600) << "counted with the kernel's own overhead";
  ASSERT_EQ(recv(sv[1], buf, sizeof buf, MSG_WAITALL), 600);
  EXPECT_EQ(socket_gauge.Held(), 0);
  close(sv[0]);
  close(sv[1]);
}

TEST(OutputGauge, APseudoTerminalAndAFileCannotTell) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  FILE* file = tmpfile();
  ASSERT_NE(file, nullptr);
  // Both leave request_ at 0 by different ways: the pseudo-terminal is a character device but
  // fails TIOCMGET, having no modem lines, and the file is no pipe, socket or character device.
  for (int fd : {slave, fileno(file)}) {
    OutputGauge g;
    g.Open(fd);
    EXPECT_FALSE(g.CanTell()) << fd;
    EXPECT_EQ(g.Held(), -1) << fd;
  }
  fclose(file);
  close(slave);
  close(master);
}

bool Writable(int fd) {
  // With a timeout of 0 poll reports the state at this instant and does not wait for a reader.
  pollfd p{fd, POLLOUT, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & POLLOUT);
}

// What TellWhenTaken changes, as the line reports it.
int LineSize(int fd) {
  // Fails with -1 on a socket, which is how the one helper serves both kinds: a pipe answers here,
  // a socket falls through to SO_SNDBUF.
  int n = fcntl(fd, F_GETPIPE_SZ);
  if (n > 0) return n;
  socklen_t len = sizeof n;
  return getsockopt(fd, SOL_SOCKET, SO_SNDBUF, &n, &len) == 0 ? n : -1;
}

TEST(OutputGauge, APipeOrALocalSocketMadeToTellIsWritableOnlyOnceItsReaderTookWhatItHeld) {
  struct Case {
    const char* name;
    bool socket;
  } cases[] = {{"pipe", false}, {"socketpair", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int fds[2];
    ASSERT_EQ(c.socket ? socketpair(AF_UNIX, SOCK_STREAM, 0, fds) : pipe(fds), 0);
    // pipe() fixes index 0 as the end to read and 1 as the end to write; a socket pair works both
    // ways, so there the choice is free.
    const int reader = fds[c.socket ? 1 : 0], writer = fds[c.socket ? 0 : 1];
    ASSERT_EQ(fcntl(writer, F_SETFL, O_NONBLOCK), 0);
    const int size = LineSize(writer);
    OutputGauge g;
    g.Open(writer);
    ASSERT_TRUE(g.TellWhenTaken(1024));
    EXPECT_LT(LineSize(writer), size);
    EXPECT_TRUE(Writable(writer)) << "empty";
    char buf[600] = {};
    ASSERT_EQ(write(writer, buf, sizeof buf), 600);
    EXPECT_FALSE(Writable(writer)) << "the reader has not taken it";
    // The 400 bytes still fit beside the 600 in the pipe's single page, though poll says it is not
    // writable. Of these 1000 the next read takes 500 and the last one the other 500.
    EXPECT_EQ(write(writer, buf, 400), 400) << "and yet it takes more";
    ASSERT_EQ(read(reader, buf, 500), 500);
    EXPECT_FALSE(Writable(writer)) << "the reader took some";
    ASSERT_EQ(read(reader, buf, sizeof buf), 500);
    EXPECT_TRUE(Writable(writer)) << "the reader took all";
    g.Restore();
    // For the socket this also checks the halving in Restore: a reported size of 212992 is set as
    // 106496, which the kernel doubles again.
    EXPECT_EQ(LineSize(writer), size);
    close(reader);
    close(writer);
  }
}

TEST(OutputGauge, TellsOnlyWhereTheLineCanBeMadeToAndChangesNothingElsewhere) {
  // A pipe that holds more than a page cannot be cut to one.
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  const int size = fcntl(p[1], F_GETPIPE_SZ);
  // One byte more than a page needs a second page in the pipe, so the cut to one is refused;
  // exactly a page would still fit.
  std::string page(static_cast<size_t>(sysconf(_SC_PAGESIZE)) + 1, 'x');
  ASSERT_EQ(write(p[1], page.data(), page.size()), static_cast<ssize_t>(page.size()));
  OutputGauge full;
  full.Open(p[1]);
  EXPECT_FALSE(full.TellWhenTaken(1024));
  full.Restore();
  EXPECT_EQ(fcntl(p[1], F_GETPIPE_SZ), size);
  close(p[0]);
  close(p[1]);

  // A file has no reader.
  FILE* file = tmpfile();
  ASSERT_NE(file, nullptr);
  OutputGauge g;
  g.Open(fileno(file));
  EXPECT_FALSE(g.TellWhenTaken(1024));
  fclose(file);
}

TEST(OutputGauge, ATcpSocketMadeToTellIsWritableOnlyWhileItHoldsLessThanTheLimitUnsent) {
  // A window that fills, so that the rest stays unsent.
  LoopbackTcp tcp(4096);
  const int door = tcp.door, caller = tcp.caller;
  ASSERT_GE(door, 0);
  // The sending loop below ends when send fails for lack of room; on a blocking socket it would
  // hang there, as nobody reads yet.
  ASSERT_EQ(fcntl(door, F_SETFL, O_NONBLOCK), 0);
  auto mark = [&] {
    int m = -1;
    socklen_t n = sizeof m;
    getsockopt(door, IPPROTO_TCP, TCP_NOTSENT_LOWAT, &m, &n);
    return m;
  };
  const int host_mark = mark();

  OutputGauge g;
  g.Open(door);
  // Beyond the cap of 1 << 20, so it is refused before the option is touched; doubled, this limit
  // would not fit an int.
  EXPECT_FALSE(g.TellWhenTaken(1 << 30)) << "no limit to tell";
  EXPECT_EQ(mark(), host_mark);
  ASSERT_TRUE(g.TellWhenTaken(1024));
  std::string block(512, 'x');
  size_t sent = 0;
  for (ssize_t n; (n = send(door, block.data(), block.size(), 0)) > 0;) sent += static_cast<size_t>(n);
  // The limit of 1024 sets a mark of 2048. The socket is writable while twice the unsent count is
  // below that, so 1024 unsent is the first count that stops it.
  EXPECT_GE(g.Held(), 1024);
  EXPECT_FALSE(Writable(door)) << "it holds the limit unsent";
  char buf[65536];
  size_t got = 0;
  // Each try waits at most 10 ms, so a stalled connection ends the loop after about two seconds
  // and fails the comparison of got with sent.
  for (int i = 0; i < 200 && got < sent; ++i) {
    pollfd p{caller, POLLIN, 0};
    if (poll(&p, 1, 10) != 1) continue;
    ssize_t n = recv(caller, buf, sizeof buf, 0);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  EXPECT_EQ(got, sent);
  pollfd p{door, POLLOUT, 0};
  EXPECT_EQ(poll(&p, 1, 1000), 1) << "the caller took it";
  EXPECT_LT(g.Held(), 1024);
  g.Restore();
  EXPECT_EQ(mark(), host_mark);
}

}  // namespace
}  // namespace mossgate
