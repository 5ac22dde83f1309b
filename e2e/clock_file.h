// A clock the test moves by hand: the program runs with faketime's library
// preloaded, reading its offset from a file at every look at the time, so
// minutes pass the moment the test says so.
//
//   ClockFile clock(dir.PathOf("clock"));
//   ProgramOptions o = ...;
//   clock.Use(o);
//   ...
//   clock.Advance(5);  // five minutes later, for the program
#pragma once

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>

#include "pty_session.h"

namespace mossgate::e2e {

// Minutes that take a door waiting for a key past its idle limit of four.
const int kPastTheIdleLimit = 5;

class ClockFile {
 public:
  // The program's clock runs with the real one.
  explicit ClockFile(std::string path) : path_(std::move(path)) { Write("+0m"); }
  // The program's clock runs on from a date ("2026-03-14 23:59:00").
  ClockFile(std::string path, const std::string& start) : path_(std::move(path)) { Set(start); }

  void Use(ProgramOptions& o) const {
    PreloadFaketime(o, "");
    o.env.push_back({"FAKETIME_TIMESTAMP_FILE", path_});
    o.env.push_back({"FAKETIME_NO_CACHE", "1"});
  }
  // Minutes later than the real clock, in all (a clock that runs with it).
  void Advance(int minutes) {
    minutes_ += minutes;
    Write("+" + std::to_string(minutes_) + "m");
  }
  // From now on the clock runs on from when.
  void Set(const std::string& when) { Write("@" + when); }

 private:
  // Whole or not at all: the program may look at any moment.
  void Write(const std::string& setting) const {
    const std::string next = path_ + ".next";
    std::ofstream(next, std::ios::trunc) << setting << "\n";
    std::rename(next.c_str(), path_.c_str());
  }

  std::string path_;
  int minutes_ = 0;
};

}  // namespace mossgate::e2e
