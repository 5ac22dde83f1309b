/*
 * Throws ProgramExit for a file failure, turning error 0 into status 1.
 */
#include "platform/program_exit.h"

namespace mossgate {

void FatalIoError(int error_number, std::string file) {
  throw ProgramExit(error_number != 0 ? error_number : 1, std::move(file));
}

}  // namespace mossgate
