// The device under the serial driver: a Linux terminal device, the door's
// standard input and output, or a socket. It only moves bytes and reports
// the modem lines and what it holds; every queueing and flow-control rule
// stays in the driver.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace mossgate {

// A piece of bytes in the driver's transmit queue.
struct ByteRun {
  const uint8_t* data = nullptr;
  size_t len = 0;
};

// Every call is pure virtual, so that a wrapper forwards each one or does
// not compile.
class LineDevice {
 public:
  virtual ~LineDevice() = default;
  // Returns 0 or the operating system's error number.
  [[nodiscard]] virtual int Open() = 0;
  // Restores what Open found.
  virtual void Close() = 0;
  // Non-blocking. Bytes read, 0 when none is ready, -1 when the line is gone.
  [[nodiscard]] virtual int ReadSome(uint8_t* buf, size_t len) = 0;
  // Non-blocking. Bytes accepted (possibly 0), -1 when the line is gone.
  [[nodiscard]] virtual int WriteSome(const uint8_t* buf, size_t len) = 0;
  // Non-blocking: the bytes of first and then of second (the two pieces of
  // a wrapped queue), in one write where the line allows. more says that
  // the sender is in the middle of its output, so a device that gathers
  // bytes into bigger pieces may hold these back until a call without it;
  // a call without it and with nothing to hand over sends what is held.
  // Bytes accepted, -1 when the line is gone.
  [[nodiscard]] virtual int WriteRuns(ByteRun first, ByteRun second, bool more) = 0;
  // Output the device and the system hold for the line that has not gone
  // out yet, in bytes; -1 where the line cannot tell.
  virtual int HeldOutput() = 0;
  // What the line itself carries a second, where it has a speed of its own
  // (a serial port); 0 otherwise.
  virtual int BytesPerSecond() const = 0;
  // The piece a device sends at once, where its line has packets of a size
  // of its own (on TCP two segments); 0 otherwise. The driver lets such a
  // device hold one more piece than any other.
  virtual int SegmentBytes() const = 0;
  // Throws away output that the device or the kernel holds but has not
  // sent yet.
  virtual void DiscardOutput() = 0;
  virtual bool ClearToSend() = 0;
  virtual bool CarrierDetect() = 0;
  // The carrier, asked right after the reads of a pass: a device whose
  // reads have looked for a hang-up already need not look again.
  virtual bool CarrierAfterReads() = 0;
  // Descriptor for poll, or -1.
  virtual int Fd() const = 0;
  // What the sysop knows the line by (a device path), for the error log.
  virtual std::string Name() const = 0;

  // Blocks until the line may have input, the transmitter may take a byte
  // or timeout_ms passes; never spins.
  virtual void WaitEvent(int timeout_ms) = 0;
  // The driver holds output that the device could not take yet (want), or
  // no longer does. A device that can should then make Fd() readable as
  // soon as it can take a byte while holding less than held_limit(), so
  // that the wait for a key, which only watches Fd(), goes on moving the
  // output. A device that holds bytes of its own asks for that wake-up
  // itself until they are sent.
  virtual void WakeWhenTransmitReady(bool want) = 0;

  // The most output the driver lets the device and the system hold.
  void LimitHeldOutput(int bytes) {
    held_limit_ = bytes;
    HeldLimitSet();
  }
  int held_limit() const { return held_limit_; }

 protected:
  // A device whose line can itself be told the limit tells it here.
  virtual void HeldLimitSet() = 0;

 private:
  int held_limit_ = 1 << 30;
};

// WriteRuns for a device that has no one write for two pieces: WriteSome
// of the first, then of the second once the first went whole.
[[nodiscard]] int WriteRunsInTurn(LineDevice& device, ByteRun first, ByteRun second);

}  // namespace mossgate
