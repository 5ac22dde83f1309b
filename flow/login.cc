#include "flow/login.h"

namespace mossgate {

// Not built yet: until the login exists the session closes here.
int Login(Session& s) { s.door.DoorExit(); }

}  // namespace mossgate
