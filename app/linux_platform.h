// Wires the Linux implementations of every platform seam into a run of the
// program, and restores the terminal on every way out.
#pragma once

namespace mossgate {

int RunOnLinux(int argc, char** argv);

}  // namespace mossgate
