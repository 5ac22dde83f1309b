// The one way the program ends from any depth: the exception unwinds to
// main, which returns its status. Nothing below main calls exit().
#pragma once

namespace mossgate {

struct ProgramExit {
  int status;
};

// Ends the program with the operating system's error number as its status,
// for file failures that are not guarded.
[[noreturn]] void FatalIoError(int error_number);

}  // namespace mossgate
