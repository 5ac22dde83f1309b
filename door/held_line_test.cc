// The door over the real driver while the caller holds output, stops
// reading or sends without pause: the time and idle limits, the sysop's F9
// and a hang-up still end the session through the exit, and the way out
// waits only while the line takes bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "door/door.h"
#include "door/serial/serial_driver.h"
#include "platform/hangup.h"
#include "platform/program_exit.h"
#include "testing/fake_line_device.h"
#include "testing/fakes.h"

namespace mossgate {
namespace {

using testing::BorrowedLineDevice;
using testing::FakeLineDevice;
using testing::kOutputHolds;
using testing::OutputHold;
using testing::ScreenHas;

constexpr int64_t kMinute = 60'000;

class HeldLine : public ::testing::Test {
 protected:
  void SetUp() override { NewSession(); }
  void TearDown() override { ClearHangup(); }

  // A remote session at minute 0 with 100 minutes left, its line not open
  // yet; a session runs its exit once, so each case has one of its own.
  void NewSession() {
    ClearHangup();
    session.reset();
    dev = FakeLineDevice{};
    session.emplace(platform);
    door.LocalMode = false;
    door.AnsiGraphics = 0;
    door.MinutesLeft = 100;
    door.BbsName = "TEST BBS";
    door.LastTimeMinute = door.IdleCheckMinute = door.IdleReferenceMinute = dev.clock.Minute();
    door.save_game = [this] { saved_at = dev.clock.ms; };
    door.release_game = [this] { released_at = dev.clock.ms; };
    saved_at = released_at = -1;
  }

  // Runs f until it ends the session; the exit status, or none when it
  // returned.
  std::optional<int> Run(const std::function<void()>& f) {
    try {
      f();
    } catch (const ProgramExit& e) {
      return e.status;
    }
    return std::nullopt;
  }
  // More than the transmit queue holds.
  void LongScreen() {
    for (int i = 0; i < 40; ++i) door.DoorWriteLn(std::string(70, 'x'));
  }
  // The session ended through the exit, with the game stored.
  void ExpectEndedThroughTheExit(std::optional<int> status) {
    EXPECT_EQ(status, 0);
    EXPECT_GE(saved_at, 0);
    EXPECT_GE(released_at, saved_at);
    EXPECT_TRUE(ScreenHas(door.screen(), "Now Loading TEST BBS, Please Wait . . .")) << "through DoorExit";
    EXPECT_FALSE(driver.IsOpen());
    EXPECT_EQ(dev.closes, 1);
  }

  FakeLineDevice dev;  // its clock is the door's
  testing::FakeConsole console;
  testing::FakeWait wait{dev.clock};
  testing::FakeFiles files;
  SerialDriver driver{{[this](int) { return std::make_unique<BorrowedLineDevice>(dev); }, nullptr},
                      dev.clock};
  DoorPlatform platform{dev.clock, console, wait, files, driver, {}, nullptr, nullptr, nullptr, {}};
  std::optional<Door> session;
  Door& door = session.emplace(platform);
  int64_t saved_at = -1, released_at = -1;
};

TEST_F(HeldLine, TheIdleAndTimeLimitsEndASessionWhoseOutputIsHeld) {
  struct Limit {
    const char* name;
    int16_t minutes_left;
    int64_t ends_at;
    const char* last_words;
  };
  for (const Limit& limit : {Limit{"idle", 100, 4 * kMinute, "*** KEYBOARD TIME EXPIRED ***"},
                             Limit{"time", 2, 2 * kMinute, "*** YOU ARE OUT OF TIME ***"}}) {
    for (const OutputHold& h : kOutputHolds) {
      SCOPED_TRACE(std::string(limit.name) + ", " + h.name);
      NewSession();
      h.hold(dev);
      driver.SerialOpen(1);
      door.MinutesLeft = limit.minutes_left;

      std::optional<int> status = Run([this] { LongScreen(); });
      ExpectEndedThroughTheExit(status);
      EXPECT_TRUE(ScreenHas(door.screen(), limit.last_words)) << "the limit's own words, if they get through";
      // Within moments of the limit: the line had been stuck for minutes,
      // so the way out does not wait for it.
      EXPECT_GE(dev.clock.ms, limit.ends_at);
      EXPECT_LE(dev.clock.ms, limit.ends_at + SerialDriver::kWaitSliceMs);
      EXPECT_EQ(dev.accepted, "");
      EXPECT_EQ(dev.discards, 1) << "what was held is dropped";
    }
  }
}

TEST_F(HeldLine, ACallerWhoResumesBeforeTheLimitGetsEveryByte) {
  dev.incoming.push_back(SerialDriver::kXoff);
  driver.SerialOpen(1);
  dev.on_wait = [this] {
    if (dev.clock.ms == 3 * kMinute) dev.Type("r");
  };
  EXPECT_EQ(Run([this] { LongScreen(); }), std::nullopt);
  door.FlushOutput();
  driver.SerialCharWaiting();
  EXPECT_EQ(dev.accepted.size(), 40u * 72);
  EXPECT_EQ(dev.accepted.substr(0, 72), std::string(70, 'x') + "\r\n");
  EXPECT_EQ(dev.clock.ms, 3 * kMinute);
}

TEST_F(HeldLine, F9AHangUpOrALostCarrierEndItAtOnce) {
  struct Case {
    const char* name;
    std::function<void()> act;
    bool carrier_lost;
  };
  const Case cases[] = {
      {"the sysop's F9", [this] { console.TypeExtended(67); }, false},
      {"SIGTERM", [] { RequestHangup(); }, true},
      {"the caller hangs up", [this] { dev.dcd = false; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewSession();
    dev.incoming.push_back(SerialDriver::kXoff);
    driver.SerialOpen(1);
    dev.on_wait = [this, &c] {
      if (dev.clock.ms == 10'000) c.act();
    };
    std::optional<int> status = Run([this] { LongScreen(); });
    ExpectEndedThroughTheExit(status);
    EXPECT_LE(dev.clock.ms, 10'000 + SerialDriver::kWaitSliceMs);
    EXPECT_EQ(ScreenHas(door.screen(), "*** CARRIER LOST ***"), c.carrier_lost);
  }
}

TEST_F(HeldLine, KeysTheSysopTypesWhileOutputIsHeldReachTheNextReader) {
  dev.incoming.push_back(SerialDriver::kXoff);
  driver.SerialOpen(1);
  dev.on_wait = [this] {
    if (dev.clock.ms == 1000) console.Type("Q");
    if (dev.clock.ms == 2000) console.TypeExtended(59);  // F1 types ";"
    if (dev.clock.ms == 3000) dev.Type("r");
  };
  EXPECT_EQ(Run([this] { LongScreen(); }), std::nullopt);
  console.Type("\r");
  std::string line;
  EXPECT_EQ(Run([&] { line = door.DoorReadLine(); }), std::nullopt);
  EXPECT_EQ(line, "Q;");
}

// A caller who holds XOFF when the session ends: the goodbye waits a stall
// for the line, then the rest is dropped.
TEST_F(HeldLine, TheWayOutGivesAStuckLineAFewSecondsAndNoMore) {
  dev.incoming.push_back(SerialDriver::kXoff);
  driver.SerialOpen(1);
  // The goodbye's last lines fill the queue, after the game is given up.
  door.DoorWrite(std::string(250, 'x'));
  door.DoorWrite(std::string(200, 'x'));
  ExpectEndedThroughTheExit(Run([this] { door.DoorExit(); }));
  EXPECT_GE(dev.clock.ms, SerialDriver::kStallMs);
  EXPECT_LE(dev.clock.ms, SerialDriver::kStallMs + SerialDriver::kWaitSliceMs);
  EXPECT_LE(released_at, 0) << "the game is given up before the goodbye waits";
  EXPECT_EQ(dev.accepted, "");
}

// An escape sequence that never ends: no byte of it is a key, yet the
// clocks and a hang-up are looked at between batches.
TEST_F(HeldLine, ACallerWhoSendsWithoutPauseStillMeetsTheLimitsAndTheHangUp) {
  struct Flood : FakeLineDevice {
    size_t sent = 0;
    size_t until = 1 << 24;  // an end, so that a door that never looks up still stops
    int ReadSome(uint8_t* buf, size_t len) override {
      size_t n = 0;
      for (; n < len && sent < until; ++n, ++sent) buf[n] = sent == 0 ? 27 : sent == 1 ? '[' : '1';
      return static_cast<int>(n);
    }
  };
  for (bool hang_up : {true, false}) {
    SCOPED_TRACE(hang_up ? "SIGTERM" : "the idle limit");
    ClearHangup();
    Flood flood;
    SerialDriver line({[&](int) { return std::make_unique<BorrowedLineDevice>(flood); }, nullptr},
                      flood.clock);
    testing::FakeWait flood_wait{flood.clock};
    DoorPlatform p{flood.clock, console, flood_wait, files, line, {}, nullptr, nullptr, nullptr, {}};
    Door d{p};
    d.LocalMode = false;
    d.MinutesLeft = 100;
    d.LastTimeMinute = d.IdleCheckMinute = d.IdleReferenceMinute = 0;
    line.SerialOpen(1);
    // Low enough that the exit's last scroll keeps its lines in sight.
    d.screen().GotoXY(1, 15);
    size_t asked_at = 0;
    flood_wait.on_wait = [&] {
      if (hang_up && asked_at == 0 && flood.sent > 100'000) {
        RequestHangup();
        asked_at = flood.sent;
      }
    };
    std::optional<int> status = Run([&] { d.DoorReadLine(); });
    EXPECT_EQ(status, 0);
    EXPECT_LT(flood.sent, flood.until) << "the door looked up before the caller stopped";
    if (hang_up) {
      EXPECT_LE(flood.sent - asked_at, 2u * (SerialDriver::kQueueSize + SerialDriver::kReadBatch));
      EXPECT_TRUE(ScreenHas(d.screen(), "*** CARRIER LOST ***"));
    } else {
      EXPECT_TRUE(ScreenHas(d.screen(), "*** KEYBOARD TIME EXPIRED ***"));
      EXPECT_GE(flood.clock.ms, 4 * kMinute);
      EXPECT_LT(flood.clock.ms, 4 * kMinute + Door::kWaitSliceMs);
    }
  }
}

}  // namespace
}  // namespace mossgate
