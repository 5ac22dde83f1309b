// The wait of a line on descriptors the host handed over: one descriptor
// that the door's wait for a key can watch, readable when the caller's
// side has input or has hung up and, while the driver holds output, when
// the output side can take more.
#pragma once

#include <cstdint>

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
  // While output waits (want): wake when the output side can take more.
  // While the system already holds held bytes of at least limit, that is
  // when the output side turns writable, where it was made to do so only
  // once its reader has taken what it held (OutputTellsWhenTaken) and is
  // not writable now; otherwise after a while that doubles for as long as
  // the caller stays behind, since nothing else tells a descriptor when
  // its reader has taken some.
  void WakeForOutput(bool want, int held, int limit);
  void OutputTellsWhenTaken(bool on) { tells_ = on; }
  // Blocks until Fd() is readable or timeout_ms passes.
  void Wait(int timeout_ms);

 private:
  void ArmTimer(int64_t ns);
  bool OutputWritable() const;

  int in_ = -1, out_ = -1;
  int epoll_ = -1;
  int timer_ = -1;
  bool watching_ = false;
  bool timer_armed_ = false;
  bool tells_ = false;
  int64_t behind_ns_ = 0;  // the last wait for a reader that is behind
};

}  // namespace mossgate
