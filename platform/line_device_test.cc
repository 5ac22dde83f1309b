// Every wrapper of the line seam passes every call through: one that
// forgot one (a segment size, the held-output limit, the device's name)
// would drive the device below as some other line.
#include "platform/line_device.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/fake_line_device.h"

namespace mossgate {
namespace {

std::string Bytes(ByteRun run) { return std::string(reinterpret_cast<const char*>(run.data), run.len); }

// Answers every call with its own mark, so that what comes back shows the
// call reached it.
class LineRecorder : public LineDevice {
 public:
  // Mutable because the const calls, such as Fd and Name, must leave their mark as well.
  mutable std::vector<std::string> calls;

  int Open() override { return Mark("open", 11); }
  void Close() override { Mark("close", 0); }
  // Stores one byte to match its result of 1, so buf needs room for at least that; the byte shows
  // that the caller's own buffer came through.
  int ReadSome(uint8_t* buf, size_t len) override {
    buf[0] = 'r';
    return Mark("read " + std::to_string(len), 1);
  }
  int WriteSome(const uint8_t* buf, size_t len) override { return Mark("write " + Bytes({buf, len}), 12); }
  int WriteRuns(ByteRun first, ByteRun second, bool more) override {
    // The bar shows where the pieces divide, so a wrapper that joined or swapped them would leave
    // a different mark.
    return Mark("runs " + Bytes(first) + "|" + Bytes(second) + (more ? " more" : ""), 13);
  }
  int HeldOutput() override { return Mark("held", 14); }
  int BytesPerSecond() const override { return Mark("speed", 15); }
  int SegmentBytes() const override { return Mark("segment", 16); }
  void DiscardOutput() override { Mark("discard", 0); }
  bool ClearToSend() override { return Mark("cts", 1) == 1; }
  bool CarrierDetect() override { return Mark("dcd", 1) == 1; }
  // Marked apart from "dcd", so a wrapper that answered this through CarrierDetect would be
  // noticed.
  bool CarrierAfterReads() override { return Mark("dcd after reads", 1) == 1; }
  int Fd() const override { return Mark("fd", 17); }
  std::string Name() const override {
    Mark("name", 0);
    return "line below";
  }
  void WaitEvent(int timeout_ms) override { Mark("wait " + std::to_string(timeout_ms), 0); }
  void WakeWhenTransmitReady(bool want) override { Mark(want ? "wake" : "no wake", 0); }

 protected:
  // LimitHeldOutput stores the limit before it calls this, so the mark carries the new value.
  void HeldLimitSet() override { Mark("limit " + std::to_string(held_limit()), 0); }

 private:
  // The numeric results differ from call to call, 11 to 17 for most, so an answer taken from the
  // wrong call does not match.
  int Mark(const std::string& call, int result) const {
    calls.push_back(call);
    return result;
  }
};

TEST(LineDeviceWrappers, BorrowedLineDeviceForwardsEveryCall) {
  LineRecorder below;
  testing::BorrowedLineDevice line(below);
  const uint8_t ab[] = {'a', 'b'};
  uint8_t buf[4] = {};
  EXPECT_EQ(line.Open(), 11);
  EXPECT_EQ(line.ReadSome(buf, sizeof buf), 1);
  EXPECT_EQ(buf[0], 'r');
  EXPECT_EQ(line.WriteSome(ab, 2), 12);
  // Two pieces of one byte each and more set should arrive below as "runs a|b more".
  EXPECT_EQ(line.WriteRuns({ab, 1}, {ab + 1, 1}, true), 13);
  EXPECT_EQ(line.HeldOutput(), 14);
  EXPECT_EQ(line.BytesPerSecond(), 15);
  EXPECT_EQ(line.SegmentBytes(), 16);
  line.DiscardOutput();
  EXPECT_TRUE(line.ClearToSend());
  EXPECT_TRUE(line.CarrierDetect());
  EXPECT_TRUE(line.CarrierAfterReads());
  EXPECT_EQ(line.Fd(), 17);
  EXPECT_EQ(line.Name(), "line below");
  line.WaitEvent(30);
  line.WakeWhenTransmitReady(true);
  // The limit lives in each device's own base object and LimitHeldOutput is not virtual, so the
  // wrapper has to hand it on from its HeldLimitSet; otherwise the device below would keep its
  // default.
  line.LimitHeldOutput(700);
  EXPECT_EQ(below.held_limit(), 700);
  line.Close();
  // Compared as an ordered list: a call that is dropped, doubled or turned into another one fails
  // here, even where it returns nothing to check. Reading held_limit leaves no mark.
  EXPECT_EQ(below.calls,
            (std::vector<std::string>{"open", "read 4", "write ab", "runs a|b more", "held", "speed",
                                      "segment", "discard", "cts", "dcd", "dcd after reads", "fd", "name",
                                      "wait 30", "wake", "limit 700", "close"}));
}

}  // namespace
}  // namespace mossgate
