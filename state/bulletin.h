// The plain and the ANSI high-score bulletins for the BBS.
#pragma once

#include <string>

#include "flow/session.h"

namespace mossgate {

void WriteBulletins(Session& s, const std::string& ansi_path, const std::string& plain_path);

}  // namespace mossgate
