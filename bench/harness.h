// What the benchmarks share: their --name value arguments, the figures they
// print, reading a line within a bound, what the kernel counts for a
// process or a connection, and the wait for the door to quit.
#pragma once

#include <fcntl.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/counter/syscall_counter.h"

namespace mossgate::bench {

using Clock = std::chrono::steady_clock;

inline double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Says what went wrong under the benchmark's name and ends it; what the
// benchmark left to undo is undone by its atexit handlers.
[[noreturn]] inline void Fail(const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, what.c_str());
  std::exit(1);
}

// The arguments as pairs of --name and value; a name given twice counts
// the last time.
class Arguments {
 public:
  Arguments(int argc, char** argv) : argv_(argv, argv + argc) {}

  // The value after name, or null.
  const char* Value(const char* name) const {
    const char* found = nullptr;
    for (size_t i = 1; i + 1 < argv_.size(); i += 2) {
      if (std::strcmp(argv_[i], name) == 0) found = argv_[i + 1];
    }
    return found;
  }
  std::string Text(const char* name, const std::string& fallback) const {
    const char* v = Value(name);
    return v ? v : fallback;
  }
  // A whole number no smaller than least.
  long Number(const char* name, long fallback, long least) const {
    const char* v = Value(name);
    return v ? std::max(least, std::atol(v)) : fallback;
  }
  double Real(const char* name, double fallback) const {
    const char* v = Value(name);
    return v ? std::atof(v) : fallback;
  }
  // A path, made absolute, so it still holds in a child that changes its
  // folder.
  std::string Path(const char* name, const std::string& fallback) const {
    const char* v = Value(name);
    return v ? std::filesystem::absolute(v).string() : fallback;
  }
  // A comma-separated list; empty items are dropped.
  std::vector<std::string> List(const char* name, std::vector<std::string> fallback) const {
    const char* v = Value(name);
    if (!v) return fallback;
    std::vector<std::string> out;
    std::stringstream in(v);
    for (std::string item; std::getline(in, item, ',');)
      if (!item.empty()) out.push_back(item);
    return out;
  }
  // The door to measure: --binary, or the one built beside the benchmark.
  std::string Door() const { return Path("--binary", Here() / "mossgate"); }
  // The counting wrapper built beside the benchmark; empty without it.
  std::string Counter() const {
    std::filesystem::path counter = Here() / "libsyscall_counter.so";
    return std::filesystem::exists(counter) ? counter.string() : std::string();
  }
  // --play single: one caller at a time, no look at what other nodes did.
  bool SinglePlay() const { return Text("--play", "shared") == "single"; }

 private:
  std::filesystem::path Here() const { return std::filesystem::absolute(argv_[0]).parent_path(); }

  std::vector<char*> argv_;
};

// The p-th fraction of the values, the higher one where it falls between.
inline double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A figure for a table; "-" for one that was not measured (below zero).
inline std::string Figure(double v, const char* format) {
  if (v < 0) return "-";
  char buf[32];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

// Appends to got what fd has within ms; false at the end of the line.
inline bool ReadInto(int fd, std::string& got, int ms) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, ms) <= 0) return true;
  char buf[65536];
  ssize_t n = read(fd, buf, sizeof buf);
  if (n <= 0) return false;
  got.append(buf, static_cast<size_t>(n));
  return true;
}

// A process's processor time in seconds, from the scheduler's count.
inline double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  unsigned long long ns = 0;
  in >> ns;
  return static_cast<double>(ns) / 1e9;
}

// The segments a TCP socket has sent that carried data; 0 on any other.
inline unsigned DataSegments(int fd) {
  tcp_info info{};
  socklen_t len = sizeof info;
  if (fd < 0 || getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &len) != 0) return 0;
  return info.tcpi_data_segs_out;
}

enum class Quit { kClean, kFailed, kHung };

// Waits up to seconds for pid to end, running meanwhile (which should
// read the caller's side, so the door is not held up by a full line, and
// wait a little) between looks; a door that does not end is killed.
inline Quit AwaitQuit(pid_t pid, int seconds, const std::function<void()>& meanwhile) {
  int status = 0;
  auto end = Clock::now() + std::chrono::seconds(seconds);
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > end) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return Quit::kHung;
    }
    meanwhile();
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Quit::kClean : Quit::kFailed;
}

// The file the counting wrapper keeps a program's system calls in, mapped
// here too. counts() is null where the file could not be mapped.
class CountFile {
 public:
  explicit CountFile(const std::filesystem::path& file) : path_(file) {
    { std::ofstream(file).put('\0'); }
    std::filesystem::resize_file(file, sizeof(SyscallCounts));
    int fd = open(file.c_str(), O_RDWR | O_CLOEXEC);
    void* m =
        fd < 0 ? MAP_FAILED : mmap(nullptr, sizeof(SyscallCounts), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (fd >= 0) close(fd);
    if (m != MAP_FAILED) counts_ = static_cast<const SyscallCounts*>(m);
  }
  ~CountFile() {
    if (counts_) munmap(const_cast<SyscallCounts*>(counts_), sizeof(SyscallCounts));
  }
  CountFile(const CountFile&) = delete;
  CountFile& operator=(const CountFile&) = delete;

  const SyscallCounts* counts() const { return counts_; }
  const std::filesystem::path& path() const { return path_; }
  // Sets the child's environment so the wrapper at counter counts into
  // this file.
  void CountChild(const std::string& counter) const {
    setenv("LD_PRELOAD", counter.c_str(), 1);
    setenv(kCountFileVariable, path_.c_str(), 1);
  }

 private:
  std::filesystem::path path_;
  const SyscallCounts* counts_ = nullptr;
};

}  // namespace mossgate::bench
