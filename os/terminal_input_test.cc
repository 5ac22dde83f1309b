/*
 * Puts TerminalInput through the same typing, reading and hanging up on a non-blocking and a
 * blocking slave, and expects the same answers from both ways of reading.
 */
#include "os/terminal_input.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace mossgate {
namespace {

// The same reads on a terminal the door may read without blocking and on
// one it may not (a host's own descriptor): neither ever waits for a key.
TEST(TerminalInput, ReadsWhatArrivedWithoutWaitingAndFindsTheHangUp) {
  for (bool blocking : {false, true}) {
    SCOPED_TRACE(blocking ? "blocking descriptor" : "non-blocking descriptor");
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    int slave = open(ptsname(master), O_RDWR | O_NOCTTY | (blocking ? 0 : O_NONBLOCK));
    ASSERT_GE(slave, 0);
    termios raw{};
    ASSERT_EQ(tcgetattr(slave, &raw), 0);
    cfmakeraw(&raw);
    // With these values a plain read on the blocking slave sleeps until a key comes, so a Read
    // that did not ask first would hang the test.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &raw), 0);

    TerminalInput input;
    input.Open(slave);
    uint8_t buf[8];
    EXPECT_EQ(input.Read(buf, sizeof buf), 0) << "nothing typed";
    EXPECT_TRUE(input.TakeLook());
    EXPECT_FALSE(input.TakeLook()) << "a look is taken once";

    ASSERT_EQ(write(master, "k\x13", 2), 2);
    pollfd p{slave, POLLIN, 0};
    // Bytes written to the master may reach the slave's reader a little later, and a Read before
    // that could rightly return 0.
    ASSERT_EQ(poll(&p, 1, 1000), 1);
    ASSERT_EQ(input.Read(buf, sizeof buf), 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 2), "k\x13");
    EXPECT_TRUE(input.TakeLook());
    EXPECT_EQ(input.Read(buf, sizeof buf), 0) << "all of it was taken";

    close(master);
    // The read before this left its look untaken, so the failed one must also clear it for
    // TakeLook to say false.
    EXPECT_EQ(input.Read(buf, sizeof buf), -1);
    EXPECT_FALSE(input.TakeLook());
    EXPECT_LT(input.Arrived(), 0);
    close(slave);
  }
}

}  // namespace
}  // namespace mossgate
