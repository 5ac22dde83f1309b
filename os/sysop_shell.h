// The sysop's shell on Linux: which interpreter runs, and running it.
#pragma once

#include <functional>
#include <string>

namespace mossgate {

// The value of the first environment entry whose name is COMSPEC in any
// case, else SHELL's, else /bin/sh. env is a null-terminated array of
// NAME=value strings, as environ.
std::string ShellInterpreter(const char* const* env);

// Starts the program at path with no arguments, on the door's own terminal,
// and returns when it has ended, calling meanwhile() between looks at it
// (meanwhile is what waits between them); without meanwhile it just waits.
// A program that cannot be started ends at once; that is not reported.
void RunInterpreter(const std::string& path, const std::function<void()>& meanwhile);

// The door's shell hook: the interpreter this process's environment names.
void RunSysopShell(const std::function<void()>& meanwhile);

}  // namespace mossgate
