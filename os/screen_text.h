// The local screen model as plain text, for the sysop's terminal after the
// session and for the developers' screen dump.
#pragma once

#include <string>

#include "platform/screen.h"

namespace mossgate {

// The screen's non-empty rows in UTF-8, each ending in a line feed.
std::string ScreenRowsUtf8(const Screen& screen);

// All 25 rows as CP437 bytes without trailing blanks, one per line.
std::string ScreenDump(const Screen& screen);

}  // namespace mossgate
