// The input side of a terminal, read without waiting for what is on its
// way. A read or a poll of a terminal that finds nothing waits for the
// kernel's worker to finish passing on what the other side wrote: on a
// pseudo-terminal with a caller typing ahead that is a wake-up round trip
// in nearly every pass of the driver. Asking with FIONREAD what has
// arrived, and reading only that, does not wait; a hung-up terminal
// answers the question with an error. What is still on its way wakes a
// wait on the descriptor once it is there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

namespace mossgate {

class TerminalInput {
 public:
  void Open(int fd) {
    fd_ = fd;
    looked_ = false;
  }
  // The bytes the kernel has passed on to the reader, or -1 once the
  // terminal has hung up.
  int Arrived() const;
  // Reads at most len of what has arrived: the bytes read, 0 when nothing
  // has, -1 when the terminal has hung up (or reads 0 or an error).
  int Read(uint8_t* buf, size_t len);
  // Whether a read has found the terminal not hung up since this was last
  // asked, so the carrier check right after the reads need not look again.
  bool TakeLook() { return std::exchange(looked_, false); }
  void ForgetLook() { looked_ = false; }

 private:
  int fd_ = -1;
  bool looked_ = false;
};

}  // namespace mossgate
