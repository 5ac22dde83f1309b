// Screen files and paged text files.
#include "door/door.h"

namespace mossgate {

// Not built yet: the login and main-menu work fills these in.
void Door::DoorShowScreenFile(const std::string&) {}
void Door::DoorShowTextFile(const std::string&) {}
std::string Door::DoorAskMore() { return EmptyInput; }

}  // namespace mossgate
