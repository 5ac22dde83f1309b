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
  explicit ClockFile(std::string path) : path_(std::move(path)) { Write(); }

  void Use(ProgramOptions& o) const {
    PreloadFaketime(o, "");
    o.env.push_back({"FAKETIME_TIMESTAMP_FILE", path_});
    o.env.push_back({"FAKETIME_NO_CACHE", "1"});
  }
  void Advance(int minutes) {
    minutes_ += minutes;
    Write();
  }

 private:
  // Whole or not at all: the program may look at any moment.
  void Write() const {
    const std::string next = path_ + ".next";
    std::ofstream(next, std::ios::trunc) << "+" << minutes_ << "m\n";
    std::rename(next.c_str(), path_.c_str());
  }

  std::string path_;
  int minutes_ = 0;
};

}  // namespace mossgate::e2e
