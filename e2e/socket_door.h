// The door with a socket as its caller's line, the way a host hands over
// a telnet connection: the test holds the other end.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "pty_session.h"

namespace mossgate::e2e {

// The door with one end of a socket pair as an inherited descriptor, the
// way a host hands over a telnet connection; the test is the client.
class SocketDoor {
  // A test run with standard input (or output) closed would hand that
  // number to the socket pair, and the child's dup2 onto 0 to 2 would then
  // close the caller's end: fill the gaps with /dev/null first.
  static void TakeStandardDescriptors() {
    for (;;) {
      int fd = open("/dev/null", O_RDWR | O_CLOEXEC);
      if (fd < 0) return;
      if (fd > STDERR_FILENO) {
        close(fd);
        return;
      }
    }
  }

 public:
  SocketDoor(const ProgramOptions& o, int fd_number) {
    TakeStandardDescriptors();
    int sv[2], out[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0 || pipe2(out, O_CLOEXEC) != 0) {
      throw std::runtime_error("socketpair or pipe failed");
    }
    std::vector<std::string> argv_storage{o.binary};
    for (const std::string& a : o.args) argv_storage.push_back(a);
    std::vector<char*> argv;
    for (std::string& a : argv_storage) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      int null = open("/dev/null", O_RDONLY);
      dup2(null, STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      dup2(out[1], STDERR_FILENO);
      // The copy is inherited: no close-on-exec. A socket that got that
      // number already keeps its flag through dup2, so it is cleared.
      if (sv[0] == fd_number) {
        fcntl(fd_number, F_SETFD, 0);
      } else {
        dup2(sv[0], fd_number);
      }
      setsid();
      for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP}) signal(sig, SIG_DFL);
      unsetenv("MOSSGATE_COM1");
      unsetenv("MOSSGATE_COM2");
      for (const auto& [name, value] : o.env) setenv(name.c_str(), value.c_str(), 1);
      RemoveFaketimeFiles(getpid());  // an earlier program's with this number
      if (chdir(o.working_dir.c_str()) != 0) _exit(126);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(sv[0]);
    close(out[1]);
    client_ = sv[1];
    out_ = out[0];
  }
  ~SocketDoor() {
    if (!reaped_) {
      kill(pid_, SIGKILL);
      ReapChild(pid_, true);
    }
    if (client_ >= 0) close(client_);
    close(out_);
  }

  void Send(const std::string& bytes) {
    ASSERT_EQ(send(client_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
  }
  // Waits for text in what the client received (control sequences
  // removed) after the last match.
  bool Expect(const std::string& text, Millis timeout = Millis(5000)) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      std::string plain = StripControlSequences(received_);
      size_t at = plain.find(text, std::min(mark_, plain.size()));
      if (at != std::string::npos) {
        mark_ = at + text.size();
        return true;
      }
      if (std::chrono::steady_clock::now() >= deadline ||
          !Read(std::chrono::duration_cast<Millis>(deadline - std::chrono::steady_clock::now()))) {
        return false;
      }
    }
  }
  // True when nothing arrives for the whole time.
  bool Quiet(Millis duration) {
    size_t before = received_.size();
    auto deadline = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < deadline &&
           Read(std::chrono::duration_cast<Millis>(deadline - std::chrono::steady_clock::now()))) {
    }
    return received_.size() == before;
  }
  void CloseClient() {
    close(client_);
    client_ = -1;
  }
  int Wait(Millis timeout = Millis(5000)) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!Reaped() && std::chrono::steady_clock::now() < deadline) {
      // Once the door's side has closed, only its end is left to wait for.
      if (client_ < 0 || !Read(Millis(20))) AwaitChildEnd(pid_, deadline);
    }
    if (!reaped_) return -1;
    if (client_ >= 0) Read(Millis(100));
    return status_;
  }
  // Waits for the end of the door without reading the socket, as a caller
  // who has stopped reading would: the exit status, or -1 when the
  // deadline passes (the door then runs on).
  int WaitUnread(Millis timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!Reaped() && AwaitChildEnd(pid_, deadline)) {
    }
    return reaped_ ? status_ : -1;
  }
  const std::string& Received() const { return received_; }
  int client() const { return client_; }
  pid_t pid() const { return pid_; }
  void Signal(int sig) { kill(pid_, sig); }
  // Takes whatever has arrived, without waiting; false once the door's
  // side has closed.
  bool Drain() {
    char buf[65536];
    for (;;) {
      if (client_ < 0) return false;
      ssize_t n = recv(client_, buf, sizeof buf, MSG_DONTWAIT);
      if (n > 0) {
        received_.append(buf, static_cast<size_t>(n));
        continue;
      }
      return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
  }
  // What the door wrote on its standard output and error.
  std::string Stdout() {
    std::string got;
    char buf[4096];
    fcntl(out_, F_SETFL, O_NONBLOCK);
    for (ssize_t n; (n = read(out_, buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
    return got;
  }

 public:
  // Reads what arrives within the time; false when the door's side closed.
  bool Read(Millis timeout) {
    if (client_ < 0) return false;
    pollfd p{client_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(std::max<int64_t>(timeout.count(), 0))) != 1) return true;
    char buf[8192];
    ssize_t n = recv(client_, buf, sizeof buf, MSG_DONTWAIT);
    if (n <= 0) return n < 0 && errno == EAGAIN;
    received_.append(buf, static_cast<size_t>(n));
    return true;
  }

 private:
  bool Reaped() {
    if (!reaped_) {
      status_ = ReapChild(pid_, false);
      reaped_ = status_ != -1;
    }
    return reaped_;
  }

  pid_t pid_ = -1;
  int client_ = -1, out_ = -1;
  bool reaped_ = false;
  int status_ = -1;
  std::string received_;
  size_t mark_ = 0;
};

}  // namespace mossgate::e2e
