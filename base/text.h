// Text as the game reads it from files and from the caller: the lines of a
// text file, and a number typed or stored as digits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mossgate {

// A typed answer as a signed 32-bit number; 0 for anything that is not one.
int32_t ParseNumber(std::string_view text);

// Splits a text file into its lines: CR LF, LF and a lone CR end a line, and
// the first Ctrl-Z ends the file. Each line is cut to 255 characters.
std::vector<std::string> SplitTextLines(std::string_view data);
// The same without the Ctrl-Z rule: every byte belongs to some line.
std::vector<std::string> SplitLines(std::string_view data);

// A number and what it counts, singular for one: "1 player", "2 players".
std::string CountOf(int64_t n, std::string_view one, std::string_view many);

}  // namespace mossgate
