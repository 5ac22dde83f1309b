#include "os/descriptor_wait.h"

#include <poll.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>

namespace mossgate {

void DescriptorWait::Open(int in, int out) {
  Close();
  in_ = in;
  out_ = out;
  int ep = epoll_create1(EPOLL_CLOEXEC);
  if (ep < 0) return;
  epoll_event e{};
  e.events = EPOLLIN;
  e.data.fd = in;
  if (epoll_ctl(ep, EPOLL_CTL_ADD, in, &e) != 0) {
    close(ep);
    return;
  }
  epoll_ = ep;
}

void DescriptorWait::Close() {
  if (epoll_ >= 0) close(epoll_);
  epoll_ = -1;
  watching_ = false;
}

void DescriptorWait::WatchOutput(bool on) {
  if (epoll_ < 0 || on == watching_) return;
  epoll_event e{};
  e.data.fd = out_;
  if (out_ == in_) {
    e.events = EPOLLIN | (on ? EPOLLOUT : 0u);
    if (epoll_ctl(epoll_, EPOLL_CTL_MOD, in_, &e) == 0) watching_ = on;
    return;
  }
  e.events = EPOLLOUT;
  if (epoll_ctl(epoll_, on ? EPOLL_CTL_ADD : EPOLL_CTL_DEL, out_, &e) == 0) watching_ = on;
}

void DescriptorWait::Wait(int timeout_ms) {
  timeout_ms = std::max(timeout_ms, 0);
  if (epoll_ >= 0) {
    epoll_event events[2];
    epoll_wait(epoll_, events, 2, timeout_ms);
    return;
  }
  pollfd p{in_, POLLIN, 0};
  poll(&p, in_ >= 0 ? 1 : 0, timeout_ms);
}

}  // namespace mossgate
