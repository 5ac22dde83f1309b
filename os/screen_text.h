// The local screen model as plain text, for the sysop's terminal after the
// session and for the developers' screen dump, and the glyphs the
// terminal's character set can show.
#pragma once

#include <cstdint>
#include <string>

#include "platform/screen.h"

namespace mossgate {

// Takes the character set from the environment (LANG, LC_ALL, LC_CTYPE)
// and tells whether it is UTF-8; any other gets ASCII glyphs.
bool UseLocaleCharset();

// A CP437 byte's glyph in UTF-8, or the nearest ASCII character.
void AppendGlyph(std::string& out, uint8_t c, bool utf8);

// The screen's non-empty rows, each ending in a line feed.
std::string ScreenRowsText(const Screen& screen, bool utf8);

// All 25 rows as CP437 bytes without trailing blanks, one per line.
std::string ScreenDump(const Screen& screen);

}  // namespace mossgate
