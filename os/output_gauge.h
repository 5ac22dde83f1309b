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

  // Makes the line itself say when its reader has taken enough that it
  // holds less than limit, where it can be made to: a pipe cut to one page
  // is writable only while it is empty, a local socket with the smallest
  // send buffer only while it holds less than a small piece, a TCP socket
  // (TCP_NOTSENT_LOWAT) only while it holds less than limit unsent. A pipe
  // or a local socket can still take more before then, so the caller's
  // limit stays the count of Held(). True when the line now tells; Restore
  // puts back what this changed.
  bool TellWhenTaken(int limit);
  void Restore();

 private:
  int fd_ = -1;
  unsigned long request_ = 0;   // the ioctl that tells, or 0
  int saved_pipe_bytes_ = -1;   // the pipe's size before TellWhenTaken
  int saved_send_buffer_ = -1;  // the socket's SO_SNDBUF before it
  int saved_mark_ = -1;         // TCP_NOTSENT_LOWAT before it
};

}  // namespace mossgate
