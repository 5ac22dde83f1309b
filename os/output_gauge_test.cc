/*
 * Runs the gauge on real descriptors: a pipe and a local socket, whose held count must rise with
 * writes and fall with reads, then a pseudo-terminal and a plain file, where it must report -1.
 */
#include "os/output_gauge.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

namespace mossgate {
namespace {

TEST(OutputGauge, TellsWhatAPipeOrALocalSocketStillHoldsForItsReader) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  OutputGauge pipe_gauge;
  // Opened on the end that writes: the count is 600 after the write and 500 once the reader has
  // taken 100.
  pipe_gauge.Open(p[1]);
  ASSERT_TRUE(pipe_gauge.CanTell());
  EXPECT_EQ(pipe_gauge.Held(), 0);
  char buf[600] = {};
  ASSERT_EQ(write(p[1], buf, sizeof buf), 600);
  EXPECT_EQ(pipe_gauge.Held(), 600);
  ASSERT_EQ(read(p[0], buf, 100), 100);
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
  // MSG_WAITALL keeps recv blocked until all 600 bytes are in, so that nothing is left for the
  // zero expected next.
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

}  // namespace
}  // namespace mossgate
