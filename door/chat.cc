// Sysop chat and shell.
#include "door/door.h"

namespace mossgate {

// Not built yet: the serial-line work fills these in.
void Door::DoorChat() {}
void Door::DoorShell() {}

}  // namespace mossgate
