#include "base/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace mossgate {
namespace {

TEST(Cp437, EveryByteHasItsOwnGlyphAndTheUpperHalfComesBack) {
  std::set<char32_t> seen;
  for (int b = 0; b < 256; ++b) {
    char32_t c = Cp437ToUnicode(static_cast<uint8_t>(b));
    if (b != 0) seen.insert(c);  // 0 is a blank like 32
    // Only the upper half is typed back as its byte; ASCII and the PC's
    // pictures below 32 are not.
    EXPECT_EQ(UnicodeToCp437(c), b >= 128 ? b : 0) << b;
  }
  EXPECT_EQ(seen.size(), 255u);
  const std::pair<uint8_t, char32_t> known[] = {
      {0x00, U' '},      {0x01, U'\u263A'}, {0x0F, U'\u263C'}, {0x1F, U'\u25BC'}, {'A', U'A'},
      {0x7F, U'\u2302'}, {0x80, U'\u00C7'}, {0x82, U'\u00E9'}, {0x81, U'\u00FC'}, {0x9B, U'\u00A2'},
      {0x9C, U'\u00A3'}, {0xB0, U'\u2591'}, {0xB3, U'\u2502'}, {0xC4, U'\u2500'}, {0xC9, U'\u2554'},
      {0xCD, U'\u2550'}, {0xDA, U'\u250C'}, {0xDB, U'\u2588'}, {0xE1, U'\u00DF'}, {0xFE, U'\u25A0'},
      {0xFF, U'\u00A0'}};
  for (const auto& [byte, glyph] : known) EXPECT_EQ(Cp437ToUnicode(byte), glyph) << int{byte};
  EXPECT_EQ(UnicodeToCp437(U'\U0001F600'), 0);
  EXPECT_EQ(UnicodeToCp437(U'\u20AC'), 0);  // the euro sign came after the PC
}

TEST(Cp437, AsciiStandsForThePcsBoxesBlocksAndLetters) {
  const std::pair<uint8_t, char> cases[] = {{'A', 'A'},  {0xC4, '-'}, {0xCD, '='}, {0xB3, '|'}, {0xBA, '|'},
                                            {0xDA, '+'}, {0xBC, '+'}, {0xDB, '#'}, {0xB0, '#'}, {0xFE, '#'},
                                            {0x82, 'e'}, {0x8E, 'A'}, {0x00, ' '}, {0x01, '*'}, {0xFF, ' '}};
  for (const auto& [cp437, ascii] : cases) EXPECT_EQ(Cp437ToAscii(cp437), ascii) << int{cp437};
  for (int c = 0; c < 256; ++c) {
    char a = Cp437ToAscii(static_cast<uint8_t>(c));
    EXPECT_TRUE(a >= 32 && a < 127) << c;
  }
}

TEST(Utf8, CoversEveryLength) {
  std::string out;
  for (char32_t c : {U'A', U'\u00e9', U'\u2591', U'\U0001F600'}) AppendUtf8(out, c);
  EXPECT_EQ(out, "A\u00e9\u2591\U0001F600");
}

}  // namespace
}  // namespace mossgate
