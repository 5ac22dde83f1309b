#include "os/descriptor_wait.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>

namespace mossgate {

namespace {
// A reader on the same machine takes what it was sent within some tens of
// microseconds; one that is slower is looked at less and less often.
constexpr int64_t kFirstBehindNs = 10'000;
// Doubling from 10 microseconds reaches 40.96 milliseconds at the 13th step and stays at this
// limit from the 14th.
constexpr int64_t kLastBehindNs = 50'000'000;
}  // namespace

void DescriptorWait::Open(int in, int out) {
  Close();
  in_ = in;
  out_ = out;
  int ep = epoll_create1(EPOLL_CLOEXEC);
  if (ep < 0) return;
  epoll_event e{};
  e.events = EPOLLIN;
  e.data.fd = in;
  // epoll refuses some descriptors, regular files among them; epoll_ then stays -1.
  if (epoll_ctl(ep, EPOLL_CTL_ADD, in, &e) != 0) {
    close(ep);
    return;
  }
  epoll_ = ep;
  int timer = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  epoll_event tick{};
  tick.events = EPOLLIN;
  tick.data.fd = timer;
  if (timer >= 0 && epoll_ctl(ep, EPOLL_CTL_ADD, timer, &tick) == 0) {
    timer_ = timer;
  } else if (timer >= 0) {
    close(timer);
  }
}

void DescriptorWait::Close() {
  if (timer_ >= 0) close(timer_);
  if (epoll_ >= 0) close(epoll_);
  epoll_ = timer_ = -1;
  watching_ = timer_armed_ = tells_ = false;
  behind_ns_ = 0;
}

void DescriptorWait::WatchOutput(bool on) {
  if (epoll_ < 0 || on == watching_) return;
  epoll_event e{};
  e.data.fd = out_;
  if (out_ == in_) {
    // epoll keeps one entry per descriptor, so a shared one is modified and must keep EPOLLIN.
    e.events = EPOLLIN | (on ? EPOLLOUT : 0u);
    if (epoll_ctl(epoll_, EPOLL_CTL_MOD, in_, &e) == 0) watching_ = on;
    return;
  }
  e.events = EPOLLOUT;
  if (epoll_ctl(epoll_, on ? EPOLL_CTL_ADD : EPOLL_CTL_DEL, out_, &e) == 0) watching_ = on;
}

void DescriptorWait::ArmTimer(int64_t ns) {
  if (timer_ < 0 || (ns <= 0 && !timer_armed_)) return;
  itimerspec when{};
  when.it_value.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
  when.it_value.tv_nsec = static_cast<long>(ns % 1'000'000'000);
  // Setting it anew also forgets an expiry nobody has read.
  timerfd_settime(timer_, 0, &when, nullptr);
  timer_armed_ = ns > 0;
}

bool DescriptorWait::OutputWritable() const {
  pollfd p{out_, POLLOUT, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & POLLOUT);
}

void DescriptorWait::WakeForOutput(bool want, int held, int limit) {
  // Writable with as much held would wake the wait at once, and again.
  if (want && held >= limit && timer_ >= 0 && !(tells_ && !OutputWritable())) {
    behind_ns_ = std::clamp(behind_ns_ * 2, kFirstBehindNs, kLastBehindNs);
    WatchOutput(false);
    ArmTimer(behind_ns_);
    return;
  }
  behind_ns_ = 0;
  ArmTimer(0);
  WatchOutput(want);
}

void DescriptorWait::Wait(int timeout_ms) {
  // A negative timeout would wait forever.
  timeout_ms = std::max(timeout_ms, 0);
  if (epoll_ >= 0) {
    epoll_event events[3];
    epoll_wait(epoll_, events, 3, timeout_ms);
    return;
  }
  pollfd p{in_, POLLIN, 0};
  poll(&p, in_ >= 0 ? 1 : 0, timeout_ms);
}

}  // namespace mossgate
