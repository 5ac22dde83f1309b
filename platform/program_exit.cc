#include "platform/program_exit.h"

namespace mossgate {

void FatalIoError(int error_number) { throw ProgramExit{error_number != 0 ? error_number : 1}; }

}  // namespace mossgate
