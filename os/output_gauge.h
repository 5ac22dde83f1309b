// How much output the system holds for a descriptor that has not reached
// the other side yet: the unread bytes of a pipe, the unsent bytes of a
// TCP socket, the unread bytes of a local socket (as the kernel counts
// them, with its own overhead), the untransmitted bytes of a serial port.
// A pseudo-terminal cannot tell: what the door wrote there is the other
// side's to read.
#pragma once

namespace mossgate {

class OutputGauge {
 public:
  // Looks once at what kind of descriptor fd is.
  void Open(int fd);
  // Bytes held, or -1 where the descriptor cannot tell.
  int Held() const;
  bool CanTell() const { return request_ != 0; }

 private:
  int fd_ = -1;
  unsigned long request_ = 0;  // the ioctl that tells, or 0
};

}  // namespace mossgate
