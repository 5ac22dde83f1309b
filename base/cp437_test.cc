#include "base/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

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

// What Utf8Decoder makes of a text: its characters, and a dot where a
// byte ends none.
std::u32string Decoded(std::string_view text) {
  Utf8Decoder d;
  std::u32string out;
  for (char c : text) {
    char32_t got = d.Feed(static_cast<uint8_t>(c));
    if (got != Utf8Decoder::kNone) out.push_back(got);
  }
  if (d.Pending()) out.push_back(U'…');
  return out;
}

TEST(Cp437LineForm, GlyphsForTheLineAndTheTerminalsOwnBytesAsTheyAre) {
  std::string acted = {0, 7, 8, 9, 10, 12, 13, 26, 27};
  for (int b = 0; b < 256; ++b) {
    uint8_t c = static_cast<uint8_t>(b);
    std::string_view form = Cp437LineForm(c);
    bool as_is = (c >= 32 && c < 128) || acted.find(static_cast<char>(c)) != std::string::npos;
    if (as_is) {
      EXPECT_EQ(form, std::string(1, static_cast<char>(c))) << b;
      continue;
    }
    // Back from the terminal: the one glyph, and for the upper half its
    // byte again.
    std::u32string back = Decoded(form);
    ASSERT_EQ(back.size(), 1u) << b;
    EXPECT_EQ(back[0], Cp437ToUnicode(c)) << b;
    if (b >= 128) {
      EXPECT_EQ(UnicodeToCp437(back[0]), c) << b;
    }
  }
  std::string out = "x";
  AppendCp437AsUtf8(out, "\x1b[1;33m\xc9\xcd\xbb \x03\xfe\r\n\x1b[0m");
  EXPECT_EQ(out, "x\x1b[1;33m\u2554\u2550\u2557 \u2665\u25a0\r\n\x1b[0m");
  // A whole run at once is the forms of its bytes one after another, every
  // byte in every place; nothing appends nothing.
  std::string all, forms;
  for (int round = 0; round < 2; ++round) {
    for (int b = 0; b < 256; ++b) {
      all.push_back(static_cast<char>(round == 0 ? b : 255 - b));
      forms += Cp437LineForm(static_cast<uint8_t>(all.back()));
    }
  }
  out = "x";
  AppendCp437AsUtf8(out, all);
  EXPECT_EQ(out, "x" + forms);
  AppendCp437AsUtf8(out, "");
  EXPECT_EQ(out, "x" + forms);
}

TEST(Utf8Decoder, TakesWholeCharactersAndDropsWhatIsNotUtf8) {
  const struct {
    std::string_view in;
    std::u32string out;
  } cases[] = {
      {"a\u00e9\u00a2\u2554\U0001F600", U"a\u00e9\u00a2\u2554\U0001F600"},
      {"\x80\xbf x", U" x"},                  // stray continuation bytes
      {"\xc3x", U"x"},                        // broken by ASCII: the ASCII stays
      {"\xc3\xc3\xa9", U"\u00e9"},            // broken by a new lead byte
      {"\xc0\xaf\xc1\xbf", U""},              // overlong two-byte forms
      {"\xe0\x80\xaf\xf0\x80\x80\xaf", U""},  // overlong three- and four-byte forms
      {"\xed\xa0\x80", U""},                  // a surrogate
      {"\xf4\x90\x80\x80\xf5\x80", U""},      // past U+10FFFF, and a lead byte never used
      {"\xff\xfe", U""},
      {"\xe2\x95", U"\u2026"},  // not ended yet
  };
  for (const auto& c : cases) EXPECT_EQ(Decoded(c.in), c.out) << c.in;
  Utf8Decoder d;
  d.Feed(0xE2);
  d.Reset();
  EXPECT_FALSE(d.Pending());
  EXPECT_EQ(d.Feed(0x95), Utf8Decoder::kNone);  // the rest of a dropped one
}

}  // namespace
}  // namespace mossgate
