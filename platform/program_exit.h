// The one way the program ends from any depth: the exception unwinds to
// main, which returns its status. Nothing below main calls exit().
#pragma once

#include <string>
#include <utility>

namespace mossgate {

struct ProgramExit {
  explicit ProgramExit(int exit_status, std::string file = {})
      : status(exit_status), failed_file(std::move(file)) {}
  int status;
  // For a file failure not guarded: the file, so that the caller and the
  // sysop are told. Empty for every other end, and for a failure that was
  // reported where it happened.
  std::string failed_file;
};

// Ends the program with the operating system's error number as its status,
// for file failures that are not guarded.
[[noreturn]] void FatalIoError(int error_number, std::string file = {});

}  // namespace mossgate
