/*
 * Checks the number and line parsing at its edges: signs, both bases, the 32-bit limits, mixed
 * line ends and overlong lines.
 */
#include "base/text.h"

#include <gtest/gtest.h>

#include "testing/fakes.h"

namespace mossgate {
namespace {

using testing::Visible;

// Leading spaces are skipped but a trailing one spoils the number. $FFFFFFFF is a bit pattern,
// hence -1.
TEST(ParseNumber, ConvertsOrGivesZero) {
  struct Case {
    const char* text;
    int32_t value;
  } cases[] = {
      {"  12", 12},
      {"-5", -5},
      {"+7", 7},
      {"$1F", 31},
      {"$1f", 31},
      {"12A", 0},
      {"1 2", 0},
      {"-", 0},
      {"$", 0},
      {"", 0},
      {"2147483647", 2147483647},
      {"2147483648", 0},
      {"$FFFFFFFF", -1},
      {"$100000000", 0},
      {"12 ", 0},
      {"\xFE", 0},
      {"-$A", -10},
      {"0", 0},
      {"007", 7},
      {"-2147483647", -2147483647},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseNumber(c.text), c.value) << '"' << Visible(c.text) << '"';
  }
}

TEST(SplitTextLines, AcceptsBothLineEndsAndStopsAtCtrlZ) {
  EXPECT_EQ(SplitTextLines("a\r\nb\nc\rd"), (std::vector<std::string>{"a", "b", "c", "d"}));
  // The empty line between two line ends is kept.
  EXPECT_EQ(SplitTextLines("a\r\n\r\nb\x1azzz"), (std::vector<std::string>{"a", "", "b"}));
  // The last 45 characters are lost.
  EXPECT_EQ(SplitTextLines(std::string(300, 'x'))[0].size(), 255u);
}

}  // namespace
}  // namespace mossgate
