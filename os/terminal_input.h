// The input side of a terminal, read without waiting for a key. Where the
// descriptor does not block, one read both looks and takes what arrived:
// one system call where a question and a read were two. (A read that finds
// nothing first waits for the kernel to pass on what is on its way: on a
// pseudo-terminal with keys typed ahead about one read in six sleeps for
// it, which costs about what the question did.) On a descriptor that
// may block (a host's own) the device asks with FIONREAD what has arrived
// and reads only that, which never waits; a hung-up terminal answers the
// question with an error. What is still on its way wakes a wait on the
// descriptor once it is there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

namespace mossgate {

class TerminalInput {
 public:
  void Open(int fd);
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
  bool at_once_ = false;  // fd_ does not block: one read looks and takes
};

}  // namespace mossgate
