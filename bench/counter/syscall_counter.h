// The counts the benchmarks' wrapper keeps of a program's system calls, in
// a file both the program (through LD_PRELOAD) and the benchmark map.
#pragma once

#include <atomic>
#include <cstdint>

namespace mossgate::bench {

// The file that holds the counts; the wrapper counts nothing without it.
inline constexpr const char* kCountFileVariable = "MOSSGATE_COUNT_FILE";

struct SyscallCounts {
  std::atomic<uint64_t> writes;  // write, writev, send, sendto, sendmsg
  std::atomic<uint64_t> polls;   // poll, ppoll, select, pselect, epoll_wait, epoll_pwait
  std::atomic<uint64_t> reads;   // read, readv, pread, recv, recvfrom, recvmsg
  std::atomic<uint64_t> ioctls;
};

}  // namespace mossgate::bench
