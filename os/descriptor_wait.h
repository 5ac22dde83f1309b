// The wait of a line on descriptors the host handed over: one descriptor
// that the door's wait for a key can watch, readable when the caller's
// side has input or has hung up and, while the driver holds output, when
// the output side can take more.
#pragma once

namespace mossgate {

class DescriptorWait {
 public:
  DescriptorWait() = default;
  ~DescriptorWait() { Close(); }
  DescriptorWait(const DescriptorWait&) = delete;
  DescriptorWait& operator=(const DescriptorWait&) = delete;

  // in and out may be one descriptor. A descriptor that cannot be watched
  // this way (a plain file, /dev/null) leaves Fd() as in itself.
  void Open(int in, int out);
  void Close();
  int Fd() const { return epoll_ >= 0 ? epoll_ : in_; }
  // Watch the output side as well, or no longer.
  void WatchOutput(bool on);
  // Blocks until Fd() is readable or timeout_ms passes.
  void Wait(int timeout_ms);

 private:
  int in_ = -1, out_ = -1;
  int epoll_ = -1;
  bool watching_ = false;
};

}  // namespace mossgate
