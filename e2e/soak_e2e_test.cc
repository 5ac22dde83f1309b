// Garbage at every prompt: callers on a telnet socket send random bytes
// (all 256 values, bursts, escape sequences cut short, telnet commands,
// very long lines) call after call. The door never crashes, every call ends
// by itself (a quit, the time limit, the idle limit, a declined
// enrolment), and no name, alias or message it stores holds a control
// byte; mossgate check passes after every call.
//
// MOSSGATE_SOAK_SECONDS sets how long the soak runs (the tests run a short
// one; see the README for a long one), MOSSGATE_SOAK_SEED the bytes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "game_dir.h"
#include "pty_session.h"
#include "shell_steps.h"
#include "socket_door.h"
#include "stored_game.h"
#include "temp_dir.h"
#include "testing/fakes.h"

namespace mossgate::e2e {
namespace {

using testing::Visible;
using SteadyClock = std::chrono::steady_clock;

bool HasControlByte(const std::string& text) {
  for (unsigned char c : text) {
    if (c < 32 || c == 127) return true;
  }
  return false;
}

// What a hostile or broken client sends in one burst.
std::string Burst(std::mt19937& random) {
  auto pick = [&random](uint32_t n) { return random() % n; };
  std::string out;
  switch (pick(8)) {
    case 0:  // any bytes at all
      for (uint32_t i = 0, n = pick(200) + 1; i < n; ++i) out.push_back(static_cast<char>(pick(256)));
      break;
    case 1: {  // an escape sequence cut short, or a whole one
      static const char* const kSeq[] = {"\x1b",   "\x1b[",    "\x1b[1;", "\x1bO",
                                         "\x1b[A", "\x1b[20~", "\x1b[?25"};
      out = kSeq[pick(7)];
      break;
    }
    case 2: {  // telnet commands, some unfinished
      static const std::string kIac[] = {"\xff\xfb\x01", "\xff\xfd\x03", "\xff\xfa\x18\x00xterm\xff\xf0",
                                         "\xff\xfa\x1f", "\xff\xff",     "\xff",
                                         "\xff\xf4",     "\xff\xfe"};
      out = kIac[pick(8)];
      break;
    }
    case 3:  // a very long line
      for (uint32_t i = 0, n = pick(2000) + 256; i < n; ++i) out.push_back(static_cast<char>(' ' + pick(95)));
      out += "\r";
      break;
    case 4: {  // what a player types, to get deeper into the game
      static const char* const kKeys[] = {"A", "B", "D", "E", "F", "I", "L", "M", "N", "O", "R", "S",  "T",
                                          "V", "W", "X", "?", "2", "4", "6", "8", "1", "Y", "N", "100"};
      out = std::string(kKeys[pick(25)]) + (pick(2) == 0 ? "\r" : "");
      break;
    }
    case 5: out = pick(2) == 0 ? "\r\n" : "\r\0"; break;
    case 6: out = std::string(pick(40) + 1, static_cast<char>(pick(32))); break;
    default: out = " "; break;
  }
  return out;
}

TEST(Soak, RandomBytesAtEveryPromptNeitherCrashNorStoreControlBytes) {
  const int seconds = FromEnv("MOSSGATE_SOAK_SECONDS", 20);
  std::mt19937 random(static_cast<uint32_t>(FromEnv("MOSSGATE_SOAK_SEED", 1)));
  TempDir dir;
  InstallGame(dir, {.bbs = "Soak BBS", .drop_file = "DOOR32.SYS", .bulletins = "HS", .type = "DOOR32"});

  int calls = 0, bytes = 0, out_of_time = 0, idle = 0;
  const auto end = SteadyClock::now() + std::chrono::seconds(seconds);
  while (SteadyClock::now() < end) {
    ++calls;
    SCOPED_TRACE("call " + std::to_string(calls));
    // Every call a caller of its own (some names with control bytes in
    // them, as a broken BBS might write), two minutes each, on a clock
    // that runs twenty times as fast, so that the limits come soon.
    std::string name = "Caller " + std::to_string(calls % 7) + (calls % 3 == 0 ? "\x01\x1b[2J" : "");
    dir.Write("DOOR32.SYS", "2\n5\n38400\nSoak BBS\n1\n" + name + "\nAlias\n20\n2\n1\n1\n");
    ProgramOptions o;
    o.binary = MOSSGATE_BINARY;
    o.working_dir = dir.path();
    PreloadFaketime(o, "+0 x20");
    SocketDoor door(o, 5);
    // Most callers get past the sysop question and the enrolment.
    std::string opening = random() % 4 == 0 ? "" : "y\r";
    if (random() % 4 != 0) opening += "y\r";
    door.Send(opening);
    bool open = true;
    const auto call_end = SteadyClock::now() + std::chrono::seconds(30);
    int status = -1;
    while (SteadyClock::now() < call_end) {
      if (open) {
        std::string burst = Burst(random);
        bytes += static_cast<int>(burst.size());
        open = send(door.client(), burst.data(), burst.size(), MSG_NOSIGNAL | MSG_DONTWAIT) >= 0 ||
               errno == EAGAIN;
      }
      if (!door.Read(Millis(random() % 20)) || !door.Drain()) open = false;
      if ((status = door.Wait(Millis(1))) != -1) break;
    }
    if (status == -1) status = door.Wait(Millis(15000));
    std::string plain = StripControlSequences(door.Received());
    if (plain.find("*** YOU ARE OUT OF TIME ***") != std::string::npos) {
      ++out_of_time;
    } else if (plain.find("*** KEYBOARD TIME EXPIRED ***") != std::string::npos) {
      ++idle;
    }
    ASSERT_EQ(status, 0) << "the call did not end by itself; it sent:\n"
                         << Visible(door.Received().substr(0, 3000));

    std::string dat = dir.Read("MOSSGATE.DAT");
    ASSERT_EQ(dat.size(), kRecordSize);
    for (int p = 1; p <= 99; ++p) {
      std::string user = StoredString(dat, kUserName + static_cast<size_t>(p - 1) * 36);
      std::string alias = StoredString(dat, kAlias + static_cast<size_t>(p - 1) * 36);
      EXPECT_FALSE(HasControlByte(user)) << Visible(user);
      EXPECT_FALSE(HasControlByte(alias)) << Visible(alias);
    }
    std::string mail = dir.Read("MOSSGATE.MSG");
    for (size_t at = 0; at < mail.size();) {
      size_t end_of_line = mail.find("\r\n", at);
      if (end_of_line == std::string::npos) end_of_line = mail.size();
      std::string line = mail.substr(at, end_of_line - at);
      EXPECT_FALSE(HasControlByte(line)) << Visible(line);
      at = end_of_line + 2;
    }
    ProgramOptions sysop;
    sysop.binary = MOSSGATE_BINARY;
    sysop.args = {"check"};
    sysop.working_dir = dir.path();
    ProgramResult check = RunWithoutTerminal(sysop, {}, Millis(10000));
    ASSERT_EQ(check.status, 0) << check.output;
  }
  std::cout << "soak: " << calls << " calls in " << seconds << " s, " << bytes
            << " bytes of garbage; every call "
            << "ended by itself with status 0 (" << out_of_time << " out of time, " << idle
            << " idle, the others by a quit or a declined enrolment), no control byte stored, and mossgate "
               "check passed after each\n";
}

}  // namespace
}  // namespace mossgate::e2e
