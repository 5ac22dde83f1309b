// The device under the serial driver: a Linux terminal device, the door's
// standard input and output, or a socket. It only moves bytes and reports
// the modem lines; every queueing and flow-control rule stays in the driver.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace mossgate {

class LineDevice {
 public:
  virtual ~LineDevice() = default;
  // Returns 0 or the operating system's error number.
  virtual int Open() = 0;
  // Restores what Open found.
  virtual void Close() = 0;
  // Non-blocking. Bytes read, 0 when none is ready, -1 when the line is gone.
  virtual int ReadSome(uint8_t* buf, size_t len) = 0;
  // Non-blocking. Bytes accepted (possibly 0), -1 when the line is gone.
  virtual int WriteSome(const uint8_t* buf, size_t len) = 0;
  // True when the transmitter can take a byte without growing the kernel's
  // queue beyond a few characters.
  virtual bool TransmitReady() = 0;
  // Throws away output that the kernel holds but has not sent yet.
  virtual void DiscardOutput() {}
  virtual bool ClearToSend() = 0;
  virtual bool CarrierDetect() = 0;
  // Descriptor for poll, or -1.
  virtual int Fd() const = 0;
  // What the sysop knows the line by (a device path), for the error log.
  virtual std::string Name() const { return std::string(); }

  // Blocks until the line may have input, the transmitter may take a byte
  // or timeout_ms passes; never spins.
  virtual void WaitEvent(int timeout_ms) = 0;
  // The driver holds output that the device could not take yet (want), or
  // no longer does. A device that can should then make Fd() readable as
  // soon as it can take a byte, so that the wait for a key, which only
  // watches Fd(), goes on moving the output.
  virtual void WakeWhenTransmitReady(bool want) { (void)want; }
};

}  // namespace mossgate
