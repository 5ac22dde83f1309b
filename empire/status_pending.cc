// Not built yet; moves to its own file when it is.
#include "empire/empire.h"

namespace mossgate {

void ShowStatus(Session&) {}

}  // namespace mossgate
