// The lines most of the game's screens are made of: a text, a figure in a
// colour of its own, and the rest of the line back in the text's colour.
// The arguments come in the order their bytes go out; a colour is sent
// only where it is named.
#pragma once

#include <cstdint>
#include <string_view>

#include "door/door.h"

namespace mossgate {

// text, before, figure, n, text again, after and a line end.
void WriteFigureLine(Door& d, PcColor text, std::string_view before, PcColor figure, int32_t n,
                     std::string_view after);
// The same with the text's colour already in force.
void WriteFigureLine(Door& d, std::string_view before, PcColor figure, int32_t n, PcColor text,
                     std::string_view after);
// A figure that ends its line: text, before, figure, n and a line end.
void WriteFigureLine(Door& d, PcColor text, std::string_view before, PcColor figure, int32_t n);
// The same with the text's colour already in force.
void WriteFigureLine(Door& d, std::string_view before, PcColor figure, int32_t n);

// "x,y" in the colour in force.
void WriteCoordinates(Door& d, int32_t x, int32_t y);

}  // namespace mossgate
