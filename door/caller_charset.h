// The character set of the caller's terminal. The game is written in
// CP437; a terminal that takes UTF-8 gets the same glyphs in UTF-8. The
// host says which, for each caller, on the command line or in the
// environment; the sysop may set the folder's choice in MOSSGATE.CFG; AUTO
// asks an ANSI terminal itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mossgate {

enum class CallerCharset { kCp437, kUtf8, kAuto };

// The host's choice for one caller: --charset=NAME among the parameters,
// else this variable.
inline const char* const kCharsetOption = "--charset=";
inline const char* const kCharsetVariable = "MOSSGATE_CHARSET";

// CP437, UTF8 or UTF-8, AUTO, in any case and between blanks; nothing for
// any other word, an empty one too.
std::optional<CallerCharset> ParseCallerCharset(std::string_view name);

// Where a parameter is --charset=NAME, its NAME; otherwise nothing.
std::optional<std::string_view> CharsetOptionValue(std::string_view parameter);

// The first choice that is made and valid: the host's option, its variable,
// the folder's line; CP437 when none is.
CallerCharset ChooseCallerCharset(std::string_view option, std::string_view variable,
                                  std::string_view folder);

// The column of the last whole cursor-position report (ESC [ row ; col R)
// in what a terminal sent back, or 0 when there is none.
int ReportedColumn(std::string_view reply);

}  // namespace mossgate
