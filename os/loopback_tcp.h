// For the tests and benchmarks of the lines: a TCP connection over
// loopback as a host hands one over (TCP_NODELAY on the door's end), whose
// caller takes at most about caller_buffer bytes into its window (0: the
// kernel's own), so that what the door sends beyond that stays unsent.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
// Beside <linux/tcp.h>, which some benchmarks need, glibc's header clashes.
#ifndef TCP_NODELAY
#include <netinet/tcp.h>
#endif

namespace mossgate {

struct LoopbackTcp {
  // Both ends are -1 where the connection could not be made.
  int door = -1, caller = -1;

  explicit LoopbackTcp(int caller_buffer) {
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        listen(listener, 1) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      if (listener >= 0) close(listener);
      return;
    }
    caller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (caller_buffer > 0) setsockopt(caller, SOL_SOCKET, SO_RCVBUF, &caller_buffer, sizeof caller_buffer);
    if (connect(caller, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
      door = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    close(listener);
    int one = 1;
    if (door >= 0) setsockopt(door, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  ~LoopbackTcp() {
    if (door >= 0) close(door);
    if (caller >= 0) close(caller);
  }
  // The ends are the caller's to close from now on.
  void Release() { door = caller = -1; }
  LoopbackTcp(const LoopbackTcp&) = delete;
  LoopbackTcp& operator=(const LoopbackTcp&) = delete;
};

}  // namespace mossgate
