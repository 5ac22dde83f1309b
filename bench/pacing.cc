// How fast the door's output reaches a caller at each pacing of the line.
//
//   pacing [--seconds N]
//
// Sends text through the serial driver over a pseudo-terminal the way the
// door writes to a caller, one byte and then the pacing delay of its speed
// text ("300" 30 ms, "1200" 7 ms, "2400" 3 ms, anything else none), while
// another thread reads the other side as the caller's modem. For each it
// prints the bytes per second that arrived, beside what a modem of that
// speed carries (ten bits a character), and the processor time the door
// took. Each pacing runs for about N seconds (default 3).
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "door/serial/serial_driver.h"
#include "os/posix_clock.h"
#include "os/tty_device.h"

namespace {

using Clock = std::chrono::steady_clock;

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Speed {
  const char* text;
  int pace_ms;
  int modem_cps;  // 0: no modem speed to compare with
};

}  // namespace

int main(int argc, char** argv) {
  double seconds = 3;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atof(argv[i + 1]);
  }
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    std::perror("pseudo-terminal");
    return 1;
  }
  std::string slave = ptsname(master);

  mossgate::PosixClock clock;
  mossgate::SerialDriver driver({[&](int) { return std::make_unique<mossgate::TtyDevice>(slave); }, nullptr},
                                clock);
  driver.SerialOpen(1);
  if (!driver.IsOpen()) {
    std::fprintf(stderr, "cannot open %s: %s\n", slave.c_str(), driver.OpenFailure().c_str());
    return 1;
  }

  std::atomic<long> received{0};
  std::atomic<bool> stop{false};
  std::thread modem([&] {
    char buf[4096];
    while (!stop) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 20) == 1) {
        ssize_t n = read(master, buf, sizeof buf);
        if (n > 0) received += n;
      }
    }
  });

  std::printf("%-8s %8s %8s %10s %10s %10s\n", "speed", "bytes", "seconds", "bytes/s", "modem b/s", "cpu %");
  const Speed speeds[] = {{"300", 30, 30}, {"1200", 7, 120}, {"2400", 3, 240}, {"38400", 0, 0}};
  const std::string text = "The quick brown fox jumps over the lazy dog.\r\n";
  for (const Speed& sp : speeds) {
    long before = received;
    double cpu = CpuSeconds();
    auto start = Clock::now();
    auto end = start + std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000));
    long sent = 0;
    while (Clock::now() < end) {
      for (char c : text) {
        driver.SerialSend(static_cast<uint8_t>(c));
        if (sp.pace_ms > 0) driver.Delay(sp.pace_ms);
        ++sent;
      }
    }
    // The caller has it all once the modem side has read every byte.
    while (received - before < sent) driver.Delay(1);
    double took = std::chrono::duration<double>(Clock::now() - start).count();
    double used = CpuSeconds() - cpu;
    char modem_rate[16] = "-";
    if (sp.modem_cps > 0) std::snprintf(modem_rate, sizeof modem_rate, "%d", sp.modem_cps);
    std::printf("%-8s %8ld %8.2f %10.1f %10s %10.1f\n", sp.text, sent, took, static_cast<double>(sent) / took,
                modem_rate, 100.0 * used / took);
  }
  stop = true;
  modem.join();
  driver.SerialClose();
  close(master);
  return 0;
}
