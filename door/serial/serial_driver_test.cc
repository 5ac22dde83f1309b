/*
 * Runs the serial driver against a fake line whose own clock moves with the driver's waits, so
 * minutes of waiting can be checked exactly. The fixture lends one fake device to one driver; a
 * test sets the fake's fields to shape the line, sends or reads through the driver, then checks
 * what the device accepted, how it was written to and how often it was waited on. Passes run
 * inside the driver's calls, so the fake's on_wait hook plays the caller or the modem in the
 * middle of a blocking call. A test that starts over with a new fake closes the line first.
 */
#include "door/serial/serial_driver.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hangup.h"
#include "testing/fake_line_device.h"

namespace mossgate {
namespace {

using testing::BorrowedLineDevice;
using testing::FakeLineDevice;
using testing::kOutputHolds;
using testing::OutputHold;

class Driver : public ::testing::Test {
 protected:
  // A hang-up request lives outside the driver and the fake, so one left by an earlier test would
  // make CarrierPresent false here. Clearing it on both sides keeps the order of tests from
  // mattering.
  void SetUp() override { ClearHangup(); }
  void TearDown() override { ClearHangup(); }

  // Goes through SerialSend for each byte, so a pass, a throttle wait or an exception out of the
  // watch can come between any two of them.
  void Send(const std::string& bytes) {
    for (char c : bytes) driver.SerialSend(static_cast<uint8_t>(c));
  }
  // Asks before each read, because SerialReadChar blocks when nothing is queued and the line is
  // up. Each question also runs a pass, so calling this sends gathered output and applies a
  // waiting XOFF or Ctrl-K as a side effect.
  std::string Received() {
    std::string out;
    while (driver.SerialCharWaiting()) out.push_back(static_cast<char>(driver.SerialReadChar()));
    return out;
  }
  int Pending() const { return driver.transmit_queue().count; }
  // Opens a line that still holds earlier output, so sent bytes gather.
  void OpenBehindEarlierOutput() {
    // Set before the open, so the first byte sent already finds output ahead of it. With an empty
    // line up to kEagerWrites writes would go at once, and the tests that count writes or pending
    // bytes would come out differently.
    dev.held = 5;
    driver.SerialOpen(1);
  }

  // Declared before the driver, which holds a reference to dev.clock and borrows dev: members are
  // destroyed in reverse order, so the fake outlives its user. Assigning a fresh FakeLineDevice
  // keeps the object in place, and the reference stays good.
  FakeLineDevice dev;
  std::vector<int> asked;  // ports the driver wanted a device for
  SerialDriver driver{{[this](int port) {
                         // Records the port before lending the device, so a test can tell a port
                         // the driver turned away itself from one it asked about. Every open gets
                         // the same fake, whichever port it names.
                         asked.push_back(port);
                         return std::make_unique<BorrowedLineDevice>(dev);
                       },
                       nullptr},
                      dev.clock};
};

// Bytes that show their order: a long run of the alphabet from start on.
std::string Text(size_t n, int start = 0) {
  std::string t;
  // The pattern repeats every 26 bytes, so a loss or a shift shows unless it is a multiple of 26.
  // With start 25 and n 3 the result is "ZAB".
  for (size_t i = 0; i < n; ++i) t.push_back(static_cast<char>('A' + (start + static_cast<int>(i)) % 26));
  return t;
}

TEST(Queue, HoldsSixHundredBytesFirstInFirstOutRoundItsEnd) {
  SerialDriver::Queue q;
  // Byte number n carries the value n % 251. As 600 % 251 is 98, a slot gets another value on the
  // next lap, and a stale byte cannot pass for a fresh one.
  int put = 0, taken = 0;
  // Full, then most of it out, three times over: the bytes go round the end
  // of the array and still come out in the order they went in.
  for (int round = 0; round < 3; ++round) {
    while (q.count < SerialDriver::kQueueSize) q.Put(static_cast<uint8_t>(put++ % 251));
    EXPECT_EQ(q.count, 600);
    // Taking 450 leaves 150, so the next round adds 450 and both indices cross the end. In all 600
    // + 450 + 450 = 1500 bytes go through the 600 slots.
    for (int i = 0; i < 450; ++i) ASSERT_EQ(q.Take(), taken++ % 251) << round << " " << i;
  }
  while (q.count > 0) ASSERT_EQ(q.Take(), taken++ % 251);
  EXPECT_EQ(taken, put);
  q.Put(7);
  // Clear resets the indices and the count but does not wipe the array, so the 7 still lies in its
  // slot. Head and tail must move together, or the next Take would not find the 9.
  q.Clear();
  EXPECT_EQ(q.count, 0);
  q.Put(9);
  EXPECT_EQ(q.Take(), 9) << "what was cleared never comes out";
}

TEST(Queue, ARunGoesInAsItsBytesWouldAcrossTheWrap) {
  // After the '<' the run of 598 starts one slot on. From 1 it fits without a wrap, from 300 it
  // splits into 300 and 298 bytes, from 590 into 10 and 588, and from 600 the head has already
  // wrapped, so the whole run starts at slot 1.
  for (int start : {1, 300, 590, 600}) {
    SCOPED_TRACE(start);
    SerialDriver::Queue by_run, by_byte;
    for (SerialDriver::Queue* q : {&by_run, &by_byte}) {
      q->head = q->tail = start;
      q->Put('<');
    }
    std::string run;
    // With the '<' this makes 599 bytes, one short of full, which keeps the precondition of Put.
    for (int i = 0; i < 598; ++i) run.push_back(static_cast<char>(i % 253));
    by_run.Put(run);
    for (char c : run) by_byte.Put(static_cast<uint8_t>(c));
    EXPECT_EQ(by_run.head, by_byte.head);
    EXPECT_EQ(by_run.count, 599);
    EXPECT_EQ(by_run.count, by_byte.count);
    // Compares the whole arrays, slot 0 included, which the 1-based indices do not use; a copy
    // that strays by one slot shows here even if head and count agree.
    EXPECT_EQ(std::string(std::begin(by_run.data), std::end(by_run.data)),
              std::string(std::begin(by_byte.data), std::end(by_byte.data)));
    by_run.Put(std::string_view());
    EXPECT_EQ(by_run.head, by_byte.head) << "an empty run changes nothing";
  }
}

TEST_F(Driver, OnlyPorts1And2OpenALine) {
  for (int port : {0, 3, -1, 4}) {
    driver.SerialOpen(port);
    EXPECT_FALSE(driver.IsOpen()) << port;
  }
  // The port range is checked before for_port is called, so a device factory need not expect other
  // numbers.
  EXPECT_TRUE(asked.empty());
  EXPECT_FALSE(driver.CarrierPresent());
  // Must return at once: with no line open there is nothing whose arrival could end a wait.
  EXPECT_EQ(driver.SerialReadChar(), 227) << "no line: the carrier is gone";
  driver.SerialSend('x');
  driver.Delay(30);
  EXPECT_EQ(dev.clock.ms, 0) << "nothing to pace";
  driver.SerialClose();
  EXPECT_EQ(dev.opens, 0);

  driver.SerialOpen(2);
  EXPECT_EQ(asked, std::vector<int>{2});
  EXPECT_TRUE(driver.IsOpen());
  EXPECT_TRUE(driver.CarrierPresent());
}

TEST_F(Driver, ADeviceThatWillNotOpenLeavesTheLineClosed) {
  dev.open_error = EACCES;
  driver.SerialOpen(1);
  EXPECT_FALSE(driver.IsOpen());
  EXPECT_EQ(driver.OpenError(), EACCES);
  EXPECT_EQ(driver.OpenFailure(), std::string("fake line: ").append(std::strerror(EACCES)))
      << "the device's name for the error log";
  EXPECT_FALSE(driver.CarrierPresent());
}

TEST_F(Driver, CloseDrainsWhileTheCarrierLastsAndRestoresTheDevice) {
  driver.SerialOpen(1);
  EXPECT_EQ(dev.settings, "raw");
  // Set after the open and before sending, so all three bytes are still queued when the close
  // begins and the drain has something to wait for.
  dev.ready = false;
  Send("bye");
  EXPECT_EQ(Pending(), 3);
  dev.on_wait = [this] {
    // The line frees up during the third wait, which can only be one inside SerialClose, since
    // sending three bytes does not block.
    if (dev.waits == 3) dev.ready = true;
  };
  driver.SerialClose();
  EXPECT_EQ(dev.accepted, "bye");
  EXPECT_FALSE(driver.IsOpen());
  EXPECT_EQ(dev.closes, 1);
  EXPECT_EQ(dev.settings, "2400 8N1 cooked");
  EXPECT_TRUE(dev.dtr_rts) << "DTR and RTS stay on";
  driver.SerialClose();
  EXPECT_EQ(dev.closes, 1) << "a closed line is not closed again";
}

TEST_F(Driver, CloseWithoutACarrierDropsThePendingOutput) {
  driver.SerialOpen(1);
  dev.ready = false;
  Send("lost");
  // The carrier drops after the bytes were queued, so the close itself has to notice. It must not
  // start a drain that nobody would receive, hence no waits.
  dev.dcd = false;
  driver.SerialClose();
  EXPECT_EQ(dev.accepted, "");
  EXPECT_EQ(dev.waits, 0);
  EXPECT_EQ(dev.settings, "2400 8N1 cooked");
}

TEST_F(Driver, XoffHoldsOutputUntilAnyByteResumesIt) {
  struct Case {
    const char* name;
    uint8_t resume;
  };
  // XOFF, Ctrl-K and 227 have rules of their own while output flows. During a pause they lose
  // them: the second XOFF does not pause again, Ctrl-K discards nothing, and 227 resumes like a
  // letter.
  for (Case c : {Case{"letter", 'x'}, Case{"XON", 17}, Case{"second XOFF", 19}, Case{"Ctrl-K", 11},
                 Case{"227", 227}, Case{"NUL", 0}}) {
    SCOPED_TRACE(c.name);
    dev = FakeLineDevice{};
    driver.SerialOpen(1);
    Send("ab");
    dev.incoming.push_back(19);
    // The XOFF is already waiting when 'c' is sent. A pass receives before it transmits, so 'c' is
    // held although the line is free.
    Send("cd");
    EXPECT_EQ(dev.accepted, "ab");
    EXPECT_TRUE(driver.paused());
    EXPECT_EQ(Pending(), 2);
    EXPECT_FALSE(dev.wake_wanted) << "only the caller's next byte can resume";
    dev.incoming.push_back(c.resume);
    // The extra byte shows that exactly one byte is used up by the resume and the next is an
    // ordinary key again.
    dev.Type("z");
    EXPECT_EQ(Received(), "z") << "the resuming byte is not passed on";
    EXPECT_FALSE(driver.paused());
    EXPECT_EQ(dev.accepted, "abcd") << "nothing discarded";
    EXPECT_EQ(dev.discards, 0);
    driver.SerialClose();
  }
}

TEST_F(Driver, OutputThatFlowsLooksAtTheCallersBytesOncePerHeldLimitAndStillActsOnThem) {
  driver.SerialOpen(1);
  // 20 runs of 510 are 10200 bytes. One look per 1024 bytes handed over gives 10200 / 1024 = 9 as
  // the lower bound on reads, against at least 19 writes.
  const std::string text(20 * SerialDriver::kRunBytes, 'a');
  dev.reads.clear();
  const size_t writes_before = dev.writes.size();
  driver.SerialSendRun(text);
  const size_t runs = dev.writes.size() - writes_before;
  ASSERT_GE(runs, 19u);
  EXPECT_LT(dev.reads.size(), runs) << "not a look for every run";
  EXPECT_GE(dev.reads.size(), text.size() / SerialDriver::kHeldLimit)
      << "a look at least every limit's worth";

  // An XOFF that arrives while the output flows holds it within the limit.
  dev.incoming.push_back(SerialDriver::kXoff);
  // Part of the first text may still be queued here. It counts against the limit too, because it
  // leaves after the XOFF has arrived.
  const size_t before = dev.accepted.size();
  size_t when_paused = SIZE_MAX;
  // The sender comes to wait when the pause lets more than 510 bytes pile up. The first such wait
  // notes how much still got through, then sends a byte to resume; SIZE_MAX marks that it has not
  // happened yet. Without the 'r' the throttle would end in a stall.
  dev.on_wait = [&] {
    if (driver.paused() && when_paused == SIZE_MAX) {
      when_paused = dev.accepted.size() - before;
      dev.incoming.push_back('r');
    }
  };
  const std::string more(20 * SerialDriver::kRunBytes, 'b');
  driver.SerialSendRun(more);
  ASSERT_NE(when_paused, SIZE_MAX) << "the XOFF held the output";
  // Up to 1024 bytes may go before the next look and one run of 510 on top, so at most 1534.
  EXPECT_LE(when_paused, static_cast<size_t>(SerialDriver::kHeldLimit + SerialDriver::kRunBytes));
  EXPECT_FALSE(driver.paused()) << "any byte resumed it";
  driver.SerialClose();
  EXPECT_EQ(dev.accepted, text + more) << "nothing lost";
}

TEST_F(Driver, XoffActsWhileThePacingDelayRuns) {
  driver.SerialOpen(1);
  dev.ms_per_byte = 4;
  dev.ready = true;
  // The caller's XOFF arrives 10 ms into a long paced text.
  dev.on_wait = [this] {
    if (dev.clock.ms == 10) dev.incoming.push_back(19);
  };
  // A byte every 5 ms on a line that needs 4 ms for each leaves no backlog. '0' goes at 0 ms and
  // '1' at 5 ms; at 10 ms the XOFF is there before '2', so 8 of the 10 bytes stay queued.
  for (int i = 0; i < 10; ++i) {
    driver.SerialSend(static_cast<uint8_t>('0' + i));
    driver.Delay(5);
  }
  EXPECT_EQ(dev.accepted, "01") << "held from the next byte on";
  EXPECT_EQ(Pending(), 8);
}

TEST_F(Driver, CtrlKDiscardsThePendingOutputAndWhatTheDeviceHolds) {
  driver.SerialOpen(1);
  dev.ready = false;
  Send("a long screen");
  EXPECT_TRUE(dev.wake_wanted);
  dev.incoming.push_back(11);
  EXPECT_FALSE(driver.SerialCharWaiting()) << "Ctrl-K is not passed on";
  EXPECT_EQ(Pending(), 0);
  EXPECT_EQ(dev.discards, 1);
  EXPECT_FALSE(dev.wake_wanted);
  EXPECT_EQ(driver.transmit_queue().head, 1) << "emptied, not just skipped";
  EXPECT_EQ(driver.transmit_queue().tail, 1);
  dev.ready = true;
  // Four bytes are just the kEagerWrites that the SerialCharWaiting above made available again, so
  // the word goes out without a further wait.
  Send("next");
  EXPECT_EQ(dev.accepted, "next");
}

TEST_F(Driver, ReceivedBytes227AndOverflowAreDropped) {
  driver.SerialOpen(1);
  // Only 227 is filtered out, since SerialReadChar uses it to report a lost carrier; other bytes
  // with the high bit set reach the door unchanged.
  dev.incoming = {'a', 227, 'b', 0x80, 0xFF};
  EXPECT_EQ(Received(), "ab\x80\xFF");

  // 600 unread bytes fill the queue; the 601st is lost, and once one is
  // taken the next is kept, in the slot the wrap gives it.
  for (int i = 0; i < 601; ++i) dev.incoming.push_back(static_cast<uint8_t>('A' + i % 26));
  EXPECT_TRUE(driver.SerialCharWaiting());
  EXPECT_EQ(driver.receive_queue().count, 600);
  EXPECT_EQ(driver.SerialReadChar(), 'A');
  dev.incoming.push_back('!');
  std::string rest = Received();
  ASSERT_EQ(rest.size(), 600u);
  // Byte 0 was read above, so byte i sits at i - 1. The lost byte 600 would have been 'A' + 600 %
  // 26 = 'C'; the '!' stands in its place.
  for (int i = 1; i < 600; ++i) ASSERT_EQ(rest[static_cast<size_t>(i - 1)], 'A' + i % 26) << i;
  EXPECT_EQ(rest.back(), '!');
}

TEST_F(Driver, ClearToSendOffHoldsOutputAndTheThrottleStartsAbove510) {
  driver.SerialOpen(1);
  dev.cts = false;
  // The throttle looks at the count before a byte is stored. The 511th byte finds 510 pending and
  // goes in without a wait; the next one finds 511 and waits.
  Send(std::string(511, 'x'));
  EXPECT_EQ(dev.accepted, "");
  EXPECT_EQ(Pending(), 511);
  EXPECT_EQ(dev.waits, 0) << "no wait up to 510 pending";

  // The modem lets go after a while, on a line of 4 ms a byte.
  dev.ms_per_byte = 4;
  dev.on_wait = [this] {
    if (dev.waits == 5) dev.cts = true;
  };
  driver.SerialSend('y');
  EXPECT_GT(dev.waits, 5);
  EXPECT_EQ(Pending(), 101) << "resumed at 100, then the new byte";
  // The wait ends when 511 has fallen to 100, which takes 411 bytes, and only then is 'y' stored.
  // The first byte goes as soon as the modem allows, so the time is at least 410 gaps of 4 ms.
  EXPECT_EQ(dev.accepted, std::string(411, 'x'));
  EXPECT_GE(dev.clock.ms, 410 * 4) << "the wait followed the line";
}

TEST_F(Driver, TheThrottleEndsWhenTheLineGoes) {
  struct Case {
    const char* name;
    void (*drop)(FakeLineDevice&);
  };
  for (Case c : {Case{"carrier", [](FakeLineDevice& d) { d.dcd = false; }},
                 Case{"hang-up request", [](FakeLineDevice&) { RequestHangup(); }}}) {
    SCOPED_TRACE(c.name);
    dev = FakeLineDevice{};
    // The second case leaves a hang-up request behind, and a request still standing would make the
    // line count as gone from the start.
    ClearHangup();
    driver.SerialOpen(1);
    dev.incoming.push_back(19);  // paused by the caller, as bad as CTS off
    Send(std::string(511, 'x'));
    dev.on_wait = [this, &c] {
      if (dev.waits == 3) c.drop(dev);
    };
    driver.SerialSend('y');
    EXPECT_EQ(dev.waits, 3);
    // A throttle that gives up still stores the byte it was holding back, so 511 becomes 512.
    EXPECT_EQ(Pending(), 512);
    // Without a carrier the queue fills to 600 and the rest is lost.
    Send(std::string(200, 'z'));
    EXPECT_EQ(Pending(), 600);
    EXPECT_EQ(dev.waits, 3);
    driver.SerialClose();
    EXPECT_EQ(dev.accepted, "");
  }
}

TEST_F(Driver, AHeldLineThatNoWatchVouchesForGivesUpAfterAStallAndClosesAtOnce) {
  for (const OutputHold& h : kOutputHolds) {
    SCOPED_TRACE(h.name);
    dev = FakeLineDevice{};
    // The hold is in place before the open, so the line counts as stuck from clock 0 and the times
    // below can be compared with kStallMs directly.
    h.hold(dev);
    driver.SerialOpen(1);
    Send(std::string(511, 'x'));
    driver.SerialSend('y');
    EXPECT_GE(dev.clock.ms, SerialDriver::kStallMs);
    // The stall is noticed between waits, and a wait lasts up to kWaitSliceMs, so giving up may
    // come as late as 3050 ms.
    EXPECT_LE(dev.clock.ms, SerialDriver::kStallMs + SerialDriver::kWaitSliceMs);
    EXPECT_EQ(Pending(), 512);
    // Stalled, the line gets no more waits: the queue fills and the rest
    // is lost, and the close drops what is left.
    const int waits = dev.waits;
    // Remembered so that both the sends after the stall and the close can be shown to add no wait
    // of their own.
    Send(std::string(200, 'z'));
    EXPECT_EQ(Pending(), 600);
    driver.SerialClose();
    EXPECT_EQ(dev.waits, waits);
    EXPECT_EQ(dev.discards, 1) << "what the device holds goes too";
    EXPECT_EQ(dev.closes, 1);
    EXPECT_EQ(dev.accepted, "");
  }
}

TEST_F(Driver, TheDoorsWatchKeepsAHeldWaitGoingUntilItEndsIt) {
  // Thrown by the watch to leave the driver in the middle of a wait, as a door that ends its
  // program from there would. The driver has to stay usable afterwards, at least for a close.
  struct Ended {};
  int watched = 0, nested = 0;
  bool inside = false;
  // The caller resumes after two minutes: nothing was lost meanwhile.
  driver.SetWaitWatch([&] {
    ++watched;
    return true;
  });
  dev.incoming.push_back(SerialDriver::kXoff);
  driver.SerialOpen(1);
  dev.on_wait = [this] {
    if (dev.clock.ms == 120'000) dev.Type("r");
  };
  Send(std::string(511, 'x'));
  driver.SerialSend('y');
  EXPECT_EQ(dev.clock.ms, 120'000);
  // The watch runs once per slice: 120000 / 50 = 2400 times. While it returns true, the stall
  // limit of 3000 ms does not apply.
  EXPECT_EQ(watched, 120'000 / SerialDriver::kWaitSliceMs);
  EXPECT_EQ(dev.accepted, std::string(511, 'x') + "y");
  EXPECT_EQ(Received(), "") << "the resuming byte is not passed on";

  // Held again, the watch ends it at one minute; what it sends meanwhile,
  // as the door's last warning, does not wait on the watch nor for long.
  dev.incoming.push_back(SerialDriver::kXoff);
  // Runs the pass that takes in the XOFF, so the line is held before the minute is measured.
  driver.SerialCharWaiting();
  const int64_t held_at = dev.clock.ms;
  driver.SetWaitWatch([&]() -> bool {
    // Counts calls that arrive while the watch is still sending. The driver must not start the
    // watch inside itself, or the warning below would recurse.
    if (inside) ++nested;
    if (dev.clock.ms - held_at < 60'000) return true;
    inside = true;
    // The throttle holds 511 bytes here, leaving 89 slots, so the warning overfills the queue and
    // has to wait or lose bytes. That nested wait has nobody to vouch for it, and after 60 seconds
    // stuck it is past the stall limit already, so it ends at once.
    Send("\a*** YOU ARE OUT OF TIME ***\r\n" + std::string(100, '!'));
    inside = false;
    throw Ended{};
  });
  EXPECT_THROW(Send(std::string(600, 'w')), Ended);
  EXPECT_EQ(nested, 0);
  EXPECT_EQ(dev.clock.ms - held_at, 60'000) << "the line had been stuck longer than a stall";
  EXPECT_EQ(Pending(), 600);
  driver.SerialClose();
  EXPECT_EQ(dev.accepted, std::string(511, 'x') + "y");
  EXPECT_EQ(dev.discards, 1);
  EXPECT_EQ(dev.clock.ms - held_at, 60'000);
}

TEST_F(Driver, CloseDrainsASlowLineForAsLongAsItTakesBytesAndNoLonger) {
  // 500 bytes at 10 ms a byte: longer than a stall, yet always moving.
  driver.SerialOpen(1);
  // 500 bytes stay below the throttle, so all the waiting falls to SerialClose. The last byte
  // leaves after 499 gaps of 10 ms, 4990 ms in all; each byte taken restarts the 3000 ms stall
  // time.
  dev.ms_per_byte = 10;
  const std::string text = Text(500);
  Send(text);
  driver.SerialClose();
  EXPECT_EQ(dev.accepted, text);
  EXPECT_GE(dev.clock.ms, 4990);
  EXPECT_EQ(dev.discards, 0);

  // The caller stops reading two seconds in.
  dev = FakeLineDevice{};
  driver.SerialOpen(1);
  dev.ms_per_byte = 10;
  dev.on_wait = [this] {
    // From here the line takes nothing more, after about 200 bytes at 10 ms each. The drain then
    // lasts one stall longer and ends between 5000 and 5050 ms, dropping the rest.
    if (dev.clock.ms >= 2000) dev.ready = false;
  };
  Send(text);
  driver.SerialClose();
  EXPECT_LT(dev.accepted.size(), 210u);
  EXPECT_EQ(dev.accepted, text.substr(0, dev.accepted.size()));
  EXPECT_GE(dev.clock.ms, 2000 + SerialDriver::kStallMs);
  EXPECT_LE(dev.clock.ms, 2000 + SerialDriver::kStallMs + SerialDriver::kWaitSliceMs);
  EXPECT_EQ(dev.discards, 1);
  EXPECT_EQ(dev.closes, 1);
}

TEST_F(Driver, ReadCharWaitsForAByteAndReturns227WhenTheCarrierGoes) {
  driver.SerialOpen(1);
  dev.on_wait = [this] {
    if (dev.waits == 2) dev.Type("k");
  };
  EXPECT_EQ(driver.SerialReadChar(), 'k');
  EXPECT_EQ(dev.waits, 2);

  dev.ready = false;
  Send("held");
  dev.incoming.push_back(19);
  // Takes the XOFF in before the read, so that the pause is known to exist when the carrier goes.
  driver.SerialCharWaiting();
  ASSERT_TRUE(driver.paused());
  dev.on_wait = [this] {
    // The count of waits goes on from the first read, which used two, so this is the second wait
    // of the next read.
    if (dev.waits == 4) dev.dcd = false;
  };
  EXPECT_EQ(driver.SerialReadChar(), 227);
  EXPECT_FALSE(driver.paused()) << "a lost carrier clears the caller's XOFF";

  // The carrier is back, so that the hang-up request alone can end the next read.
  dev.dcd = true;
  dev.on_wait = [] { RequestHangup(); };
  EXPECT_EQ(driver.SerialReadChar(), 227);
  EXPECT_FALSE(driver.CarrierPresent());
}

TEST_F(Driver, APacingDelayKeepsTheLineMovingAndLastsItsTime) {
  driver.SerialOpen(1);
  dev.ms_per_byte = 4;
  Send("0123456789");
  EXPECT_EQ(dev.accepted, "0") << "the line takes one byte at a time";
  EXPECT_TRUE(dev.wake_wanted) << "the wait for a key is to go on sending";
  driver.Delay(30);
  EXPECT_EQ(dev.clock.ms, 30);
  // '0' went at 0 ms and one byte follows every 4 ms, so by 30 ms seven more have gone, the last
  // at 28 ms.
  EXPECT_EQ(dev.accepted, "01234567");
  driver.Delay(100);
  EXPECT_EQ(dev.accepted, "0123456789");
  // The two bytes left are out well before the delay ends; it still runs its full 100 ms, since it
  // paces the door and not just the line.
  EXPECT_EQ(dev.clock.ms, 130);
  EXPECT_FALSE(dev.wake_wanted);

  dev.dcd = false;
  driver.Delay(100);
  EXPECT_EQ(dev.clock.ms, 130) << "nothing to pace without a carrier";
}

TEST_F(Driver, AByteTheDeviceRefusesIsSentLater) {
  // Ready, yet the write takes nothing: the byte stays first in line.
  struct Refusing : FakeLineDevice {
    int refusals = 2;
    // Taking 0 bytes from a ready line must neither drop the byte nor count as a lost line. The
    // driver keeps it queued and offers it again in a later pass.
    int WriteSome(const uint8_t* buf, size_t len) override {
      if (refusals > 0) {
        --refusals;
        return 0;
      }
      return FakeLineDevice::WriteSome(buf, len);
    }
  } refusing;
  SerialDriver d({[&](int) { return std::make_unique<BorrowedLineDevice>(refusing); }, nullptr},
                 refusing.clock);
  d.SerialOpen(1);
  d.SerialSend('a');
  d.SerialSend('b');
  d.SerialSend('c');
  EXPECT_EQ(refusing.accepted, "abc");
}

TEST_F(Driver, WhileTheLineHoldsOutputBytesGatherIntoARunThatGoesInOneWrite) {
  OpenBehindEarlierOutput();
  const std::string screen = Text(SerialDriver::kRunBytes + 40);
  // 509 bytes, one short of a run, cause no write. The next byte completes the 510, and the
  // remaining 40 of the 550 start a new gathering.
  Send(screen.substr(0, SerialDriver::kRunBytes - 1));
  EXPECT_TRUE(dev.writes.empty()) << "gathering";
  Send(screen.substr(SerialDriver::kRunBytes - 1));
  ASSERT_EQ(dev.writes.size(), 1u);
  EXPECT_EQ(dev.writes[0].first, screen.substr(0, SerialDriver::kRunBytes));
  EXPECT_EQ(dev.writes[0].second, "");
  EXPECT_TRUE(dev.writes[0].more) << "the door is still writing";
  // The door waits for a key: what gathered since goes out, and the
  // device is told that nothing more follows.
  EXPECT_FALSE(driver.SerialCharWaiting());
  ASSERT_EQ(dev.writes.size(), 2u);
  EXPECT_EQ(dev.writes[1].first, screen.substr(SerialDriver::kRunBytes));
  EXPECT_FALSE(dev.writes[1].more);
  EXPECT_EQ(dev.accepted, screen);
  EXPECT_EQ(Pending(), 0);

  // Once the line has taken everything the next byte goes at once.
  dev.held = 0;
  EXPECT_FALSE(driver.SerialCharWaiting());
  Send("k");
  EXPECT_EQ(dev.accepted, screen + "k");
}

TEST_F(Driver, ACallerWhoTakesEveryByteAtOnceStillGetsTheScreenInRuns) {
  driver.SerialOpen(1);
  const std::string screen = Text(100);
  Send(screen);
  EXPECT_EQ(dev.accepted, screen.substr(0, SerialDriver::kEagerWrites)) << "the first bytes went at once";
  EXPECT_FALSE(driver.SerialCharWaiting());
  // Four single bytes went while the line was empty, and the other 96 follow in one write when the
  // door looks for a key.
  ASSERT_EQ(dev.writes.size(), static_cast<size_t>(SerialDriver::kEagerWrites) + 1);
  EXPECT_EQ(dev.writes.back().first, screen.substr(SerialDriver::kEagerWrites));
  // After a wait the next bytes go at once again.
  Send("ok");
  EXPECT_EQ(dev.accepted, screen + "ok");
}

TEST_F(Driver, WhatTheDeviceDidNotTakeStaysFirstInTheQueue) {
  OpenBehindEarlierOutput();
  dev.take_at_most = 100;
  const std::string screen = Text(SerialDriver::kRunBytes);
  Send(screen);
  EXPECT_EQ(dev.accepted, screen.substr(0, 100));
  // The pass makes one write and leaves it at that: the device took 100 of 510 and 410 stay
  // queued, with a wake requested so that the wait for a key can go on sending.
  EXPECT_EQ(Pending(), SerialDriver::kRunBytes - 100);
  EXPECT_TRUE(dev.wake_wanted) << "the wait for a key is to go on sending";
  Send("!");
  dev.take_at_most = 0;
  driver.SerialCharWaiting();
  EXPECT_EQ(dev.writes.back().first, screen.substr(100) + "!");
  EXPECT_EQ(dev.accepted, screen + "!");
  EXPECT_FALSE(dev.wake_wanted);
}

TEST_F(Driver, AWrappedQueueGoesToTheDeviceInOneCallOfTwoPieces) {
  OpenBehindEarlierOutput();
  dev.take_at_most = 500;
  const std::string text = Text(SerialDriver::kRunBytes + 100);
  Send(text.substr(0, SerialDriver::kRunBytes));
  ASSERT_EQ(dev.accepted.size(), 500u);
  Send(text.substr(SerialDriver::kRunBytes));
  // 10 bytes left at the end of the array, 100 more from its start.
  ASSERT_EQ(driver.transmit_queue().tail, 501);
  ASSERT_EQ(driver.transmit_queue().head, 11);
  dev.take_at_most = 0;
  size_t calls = dev.writes.size();
  driver.SerialCharWaiting();
  ASSERT_EQ(dev.writes.size(), calls + 1);
  // The first 510 bytes fill slots 1 to 510, and 500 are taken. The next 100 go to 511 to 600 and
  // then to 1 to 10, so the pieces are slots 501 to 600 and slots 1 to 10, 110 bytes in one call.
  EXPECT_EQ(dev.writes.back().first, text.substr(500, 100));
  EXPECT_EQ(dev.writes.back().second, text.substr(600));
  EXPECT_EQ(dev.accepted, text);
}

TEST_F(Driver, TheLineHoldsNoMoreThanTheLimitBeyondTheQueue) {
  // The line holds 924 of 1024, so 100 of the 300 bytes fit and 200 stay queued until Deliver
  // makes room.
  dev.held = SerialDriver::kHeldLimit - 100;
  dev.keeps_output = true;  // the caller reads nothing for now
  driver.SerialOpen(1);
  const std::string screen = Text(300);
  Send(screen);
  EXPECT_FALSE(driver.SerialCharWaiting());
  EXPECT_EQ(dev.accepted, screen.substr(0, 100)) << "only what fits under the limit";
  EXPECT_EQ(dev.held, SerialDriver::kHeldLimit);
  EXPECT_TRUE(dev.wake_wanted);
  EXPECT_FALSE(driver.SerialCharWaiting());
  EXPECT_EQ(dev.accepted.size(), 100u) << "nothing while the line is full";
  dev.Deliver(SerialDriver::kHeldLimit);
  EXPECT_FALSE(driver.SerialCharWaiting());
  EXPECT_EQ(dev.accepted, screen);
  EXPECT_FALSE(dev.wake_wanted);
}

TEST_F(Driver, ASerialPortHoldsNoMoreThanItSendsInATenthOfASecond) {
  struct Case {
    int bytes_per_second;
    size_t held;
  };
  // 11520 / 10 = 1152 is cut to 1024, 960 / 10 = 96 lies within the bounds, and 120 / 10 = 12 is
  // raised to 16.
  for (Case c : {Case{11520, SerialDriver::kHeldLimit}, Case{960, 96}, Case{120, SerialDriver::kMinHeld}}) {
    SCOPED_TRACE(c.bytes_per_second);
    dev = FakeLineDevice{};
    dev.bytes_per_second = c.bytes_per_second;
    dev.keeps_output = true;
    driver.SerialOpen(1);
    Send(Text(c.held + 100));
    driver.SerialCharWaiting();
    EXPECT_EQ(dev.accepted.size(), c.held);
    EXPECT_EQ(Pending(), 100);
    // Without the carrier the close skips its drain, which on a line that keeps its output would
    // last until the stall limit.
    dev.dcd = false;  // the caller never reads it
    driver.SerialClose();
  }
}

TEST_F(Driver, ReceivedBytesAreReadInBatchesAndTakenInOrder) {
  struct Case {
    const char* name;
    std::string arriving;  // what the caller sends while a run waits
    std::string keys;      // what the program gets
    bool paused_after;
  };
  const std::string mid(1, SerialDriver::kXoff);
  // The bytes of a batch take effect in order, so keys before an XOFF still count, and a resume
  // later in the same batch undoes it before anything is sent. The last case ends paused because
  // its second XOFF comes after the 'x' has resumed.
  for (const Case& c : {Case{"XOFF after two keys", "ab" + mid, "ab", true},
                        Case{"XOFF and a resume in one batch", "a" + mid + "xb", "ab", false},
                        Case{"a second XOFF after the resume", mid + "x" + mid, "", true}}) {
    SCOPED_TRACE(c.name);
    dev = FakeLineDevice{};
    OpenBehindEarlierOutput();
    Send("screen");
    dev.Type(c.arriving);
    EXPECT_EQ(Received(), c.keys);
    EXPECT_EQ(driver.paused(), c.paused_after);
    EXPECT_EQ(dev.accepted, c.paused_after ? "" : "screen") << "nothing goes out after an XOFF";
    // In a round that ended paused the 'q' is used up as the resume and releases "screen";
    // otherwise it is an ordinary key.
    dev.Type("q");
    EXPECT_EQ(Received(), c.paused_after ? "" : "q") << "a resuming byte is not passed on";
    EXPECT_EQ(dev.accepted, "screen");
    driver.SerialClose();
  }

  driver.SerialOpen(1);
  dev.reads.clear();
  dev.Type(Text(300));
  EXPECT_TRUE(driver.SerialCharWaiting());
  // The entries are the sizes asked for: the first read brings 256 bytes, the second the remaining
  // 44, and a short read shows that the device has no more.
  EXPECT_EQ(dev.reads, (std::vector<size_t>{SerialDriver::kReadBatch, SerialDriver::kReadBatch}));
  EXPECT_EQ(Received(), Text(300));
}

TEST_F(Driver, AFloodIsTakenAQueueAtATimeAndAFullQueueStillSeesXoff) {
  driver.SerialOpen(1);
  // A pass on an empty queue takes the 600 it has room for and 256 more, which are dropped: 856
  // bytes in all. The 255 'b' and the XOFF then make up exactly the batch that the next pass
  // reads.
  const int first = SerialDriver::kQueueSize + SerialDriver::kReadBatch;
  dev.Type(std::string(first, 'a') + std::string(SerialDriver::kReadBatch - 1, 'b'));
  dev.incoming.push_back(SerialDriver::kXoff);
  dev.Type(std::string(5000, 'c'));
  EXPECT_TRUE(driver.SerialCharWaiting());
  EXPECT_EQ(driver.receive_queue().count, SerialDriver::kQueueSize);
  EXPECT_EQ(dev.incoming.size(), 5000u + SerialDriver::kReadBatch)
      << "the pass ended after the room and a batch";
  // With the queue full the next pass takes one batch, drops its bytes and
  // acts on the XOFF at its end.
  driver.SerialSend('k');
  EXPECT_EQ(dev.incoming.size(), 5000u);
  EXPECT_TRUE(driver.paused());
  // The pass inside the send reads before it writes, so the XOFF holds back even the 'k' that set
  // it off.
  EXPECT_EQ(dev.accepted, "");
}

TEST_F(Driver, CtrlKDiscardsWhatIsQueuedAndWhatTheDeviceHolds) {
  driver.SerialOpen(1);
  dev.keeps_output = true;
  Send("first");
  driver.SerialCharWaiting();
  ASSERT_EQ(dev.held, 5);
  Send(Text(300));
  EXPECT_EQ(Pending(), 300) << "gathered behind what the line holds";
  dev.incoming.push_back(SerialDriver::kCtrlK);
  EXPECT_FALSE(driver.SerialCharWaiting());
  EXPECT_EQ(Pending(), 0);
  EXPECT_EQ(dev.discards, 1);
  EXPECT_EQ(dev.held, 0);
  EXPECT_EQ(dev.accepted, "first");
  Send("next");
  driver.SerialCharWaiting();
  EXPECT_EQ(dev.accepted, "firstnext");
}

TEST_F(Driver, ACarrierLostInMidRunDropsTheRestAndNothingWaits) {
  OpenBehindEarlierOutput();
  // The device takes 100 of the 510 offered and then the line is gone. The other 410 are cleared,
  // since nobody is left to read them.
  dev.gone_after = 100;
  const std::string screen = Text(SerialDriver::kRunBytes);
  Send(screen);
  EXPECT_EQ(dev.accepted, screen.substr(0, 100));
  EXPECT_EQ(Pending(), 0);
  EXPECT_FALSE(driver.CarrierPresent());
  Send(Text(2000));
  EXPECT_EQ(dev.waits, 0);
  EXPECT_EQ(driver.SerialReadChar(), SerialDriver::kNoCarrier);
  driver.SerialClose();
  EXPECT_EQ(dev.waits, 0);
  EXPECT_EQ(dev.accepted, screen.substr(0, 100));
}

TEST_F(Driver, CarrierAndClearToSendAreLookedAtOncePerPass) {
  OpenBehindEarlierOutput();
  // Set to zero after the open, so that looks made there do not count.
  dev.carrier_looks = dev.cts_looks = 0;
  // CarrierPresent answers from the last pass without asking the device, and gathering bytes needs
  // no pass. 510 sends and 510 questions thus cost one look each at the carrier and at
  // clear-to-send.
  for (int i = 0; i < SerialDriver::kRunBytes; ++i) {
    driver.SerialSend('x');
    ASSERT_TRUE(driver.CarrierPresent());
  }
  EXPECT_EQ(dev.carrier_looks, 1);
  EXPECT_EQ(dev.cts_looks, 1);
  EXPECT_EQ(dev.writes.size(), 1u);
  dev.dcd = false;
  EXPECT_TRUE(driver.CarrierPresent()) << "as the last pass found it";
  driver.SerialCharWaiting();
  EXPECT_FALSE(driver.CarrierPresent());
}

// What a driver did with its device, as the caller and the device saw it.
std::string Trace(const SerialDriver& driver, FakeLineDevice& dev) {
  // Puts everything into one string, so a single comparison covers it and a failure prints both
  // sides. Head and tail are included, so two drivers must agree on where the bytes lie and not
  // just on their number.
  std::string out;
  for (const FakeLineDevice::Write& w : dev.writes) {
    out += "[" + w.first + "|" + w.second + (w.more ? "|more]" : "]");
  }
  out += " accepted " + dev.accepted + " reads " + std::to_string(dev.reads.size());
  out += " waits " + std::to_string(dev.waits) + " at " + std::to_string(dev.clock.ms);
  out += " discards " + std::to_string(dev.discards) + " looks " + std::to_string(dev.carrier_looks) + "/" +
         std::to_string(dev.cts_looks) + (dev.wake_wanted ? " wake" : "");
  const SerialDriver::Queue& q = driver.transmit_queue();
  out += " queue " + std::to_string(q.head) + "," + std::to_string(q.tail) + "," + std::to_string(q.count);
  out += driver.paused() ? " paused" : "";
  return out;
}

TEST(DriverRuns, ARunSendsWhatItsBytesOneByOneSend) {
  struct Case {
    const char* name;
    void (*script)(FakeLineDevice&);
  };
  // Each script runs once per device, and its hook captures that device by reference. A scripted
  // fake must therefore stay where it is and not be copied, or the hook would go on driving the
  // old one.
  const Case cases[] = {
      {"a line that takes everything", [](FakeLineDevice&) {}},
      {"behind earlier output", [](FakeLineDevice& d) { d.held = 5; }},
      {"a device that takes 100 a write", [](FakeLineDevice& d) { d.take_at_most = 100; }},
      {"a caller who reads slowly",
       [](FakeLineDevice& d) {
         d.keeps_output = true;
         d.on_wait = [&d] { d.Deliver(200); };
       }},
      {"a slow line", [](FakeLineDevice& d) { d.ms_per_byte = 1; }},
      {"clear-to-send off for a while",
       [](FakeLineDevice& d) {
         d.cts = false;
         d.on_wait = [&d] { d.cts = d.waits >= 4; };
       }},
      {"XOFF in mid-run, resumed later",
       [](FakeLineDevice& d) {
         d.take_at_most = 50;
         d.on_wait = [&d] {
           if (d.waits == 2) d.incoming.push_back(SerialDriver::kXoff);
           if (d.waits == 6) d.Type("r");
         };
       }},
      {"Ctrl-K in mid-run",
       [](FakeLineDevice& d) {
         d.take_at_most = 50;
         d.on_wait = [&d] {
           if (d.waits == 3) d.incoming.push_back(SerialDriver::kCtrlK);
         };
       }},
      {"the carrier goes in mid-run", [](FakeLineDevice& d) { d.gone_after = 700; }},
      {"the carrier goes while the sender waits",
       [](FakeLineDevice& d) {
         d.cts = false;
         d.on_wait = [&d] { d.dcd = d.waits < 3; };
       }},
  };
  // Three times the queue and more than three runs, so each script meets a send that has to make
  // several passes.
  const std::string text = Text(1800);
  for (const Case& c : cases) {
    // As a whole the text crosses the run and throttle limits inside one call. In pieces of 7 the
    // limits fall inside a piece too, since 510 is no multiple of 7, and the last piece is a
    // single byte.
    for (size_t piece : {text.size(), size_t{7}}) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      FakeLineDevice by_run, by_byte;
      c.script(by_run);
      c.script(by_byte);
      SerialDriver run_driver({[&](int) { return std::make_unique<BorrowedLineDevice>(by_run); }, nullptr},
                              by_run.clock);
      SerialDriver byte_driver({[&](int) { return std::make_unique<BorrowedLineDevice>(by_byte); }, nullptr},
                               by_byte.clock);
      run_driver.SerialOpen(1);
      byte_driver.SerialOpen(1);
      for (size_t at = 0; at < text.size(); at += piece) {
        std::string part = text.substr(at, piece);
        run_driver.SerialSendRun(part);
        for (char b : part) byte_driver.SerialSend(static_cast<uint8_t>(b));
        // Compared after every piece, so a failure names the place where the two drivers first
        // part.
        ASSERT_EQ(Trace(run_driver, by_run), Trace(byte_driver, by_byte)) << "after " << at + part.size();
      }
      // Has both drivers hand over what still gathers, so the end of the text is compared too.
      run_driver.SerialCharWaiting();
      byte_driver.SerialCharWaiting();
      EXPECT_EQ(Trace(run_driver, by_run), Trace(byte_driver, by_byte));
    }
  }
}

TEST_F(Driver, ARunThatCrossesTheThrottleWaitsInItsMiddleAndGoesOn) {
  OpenBehindEarlierOutput();
  dev.cts = false;
  dev.on_wait = [this] {
    if (dev.waits == 3) dev.cts = true;
  };
  const std::string text = Text(700);
  driver.SerialSendRun(text);
  EXPECT_EQ(dev.waits, 3) << "the wait began above 510 pending";
  ASSERT_EQ(dev.writes.size(), 1u);
  EXPECT_EQ(dev.writes[0].first, text.substr(0, SerialDriver::kThrottleStart + 1));
  // 511 bytes were stored before the wait and go in one write; the other 189 are too few for a
  // run, so they stay queued until the door looks for a key.
  EXPECT_EQ(Pending(), 700 - SerialDriver::kThrottleStart - 1) << "the rest of the run gathers again";
  EXPECT_FALSE(driver.SerialCharWaiting());
  EXPECT_EQ(dev.accepted, text);
}

TEST_F(Driver, ACarrierLostInMidRunDropsTheRestOfTheRun) {
  OpenBehindEarlierOutput();
  dev.gone_after = 100;
  driver.SerialSendRun(Text(2000));
  EXPECT_EQ(dev.accepted, Text(100));
  EXPECT_FALSE(driver.CarrierPresent());
  // Three times 510 bytes gather and are dropped by a pass, 1530 in all. The last 470 do not fill
  // a run, so no pass comes to drop them.
  EXPECT_EQ(Pending(), 2000 - 3 * SerialDriver::kRunBytes) << "each pass finds the line gone and drops a run";
  EXPECT_EQ(dev.waits, 0) << "nothing waits for a line that is gone";
}

}  // namespace
}  // namespace mossgate
