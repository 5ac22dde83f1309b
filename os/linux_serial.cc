// Placeholder until the serial driver lands: no port ever opens.
#include "os/linux_serial.h"

namespace mossgate {

namespace {
// With no carrier and nothing waiting, a caller sees a dead line.
class NoSerialPort : public SerialPort {
 public:
  explicit NoSerialPort(Clock& clock) : clock_(clock) {}
  void SerialOpen(int) override {}
  void SerialClose() override {}
  void SerialSend(uint8_t) override {}
  bool SerialCharWaiting() override { return false; }
  // SerialCharWaiting never reports a byte, so a caller that asks first does not get this fixed
  // value.
  uint8_t SerialReadChar() override { return 227; }
  bool CarrierPresent() override { return false; }
  bool IsOpen() const override { return false; }
  void Delay(int) override {}

 private:
  [[maybe_unused]] Clock& clock_;
};
}  // namespace

// The returned port holds a reference to clock, so clock must outlive it.
std::unique_ptr<SerialPort> MakeLinuxSerialPort(Clock& clock, std::function<std::string(const std::string&)>) {
  return std::make_unique<NoSerialPort>(clock);
}

}  // namespace mossgate
