#include "state/bulletin.h"

namespace mossgate {

// Not built yet: the bulletin work fills this in.
void WriteBulletins(Session&, const std::string&, const std::string&) {}

}  // namespace mossgate
