// Placeholder until the Linux front end lands.
#include "os/linux_platform.h"

namespace mossgate {

int RunOnLinux(int, char**) { return 0; }

}  // namespace mossgate
