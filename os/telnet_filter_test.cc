/*
 * Runs byte sequences through the filter in both directions and compares the results with tables.
 * The input cases are lists of reads, so the same helper covers whole sequences and ones cut in
 * the middle of a command or newline. The output cases cover every single byte value and then
 * runs.
 */
#include "os/telnet_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/fakes.h"

namespace mossgate {
namespace {

using testing::Visible;

// Built byte by byte so that a 0 stays in the string; a plain literal converted to std::string
// would end there.
std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s.push_back(static_cast<char>(c));
  return s;
}

// Feeds the reads one after the other through one filter.
std::string Filter(const std::vector<std::string>& reads) {
  // One filter serves all the reads of a case, which is what carries a half-finished command into
  // the next read.
  TelnetFilter f;
  std::string out;
  for (const std::string& r : reads) f.Input(reinterpret_cast<const uint8_t*>(r.data()), r.size(), out);
  return out;
}

struct Case {
  const char* what;
  std::vector<std::string> reads;
  std::string expected;
};

TEST(TelnetFilter, RemovesCommandsAndFoldsNewlines) {
  // In the case of SB without SE, 255 250 opens the parameters and 24 and q are dropped; 255 251
  // then leaves them as a WILL, 1 is taken as its option, and k is the first byte to pass.
  const Case cases[] = {
      {"plain text", {"abc"}, "abc"},
      {"IAC IAC is one 255", {Bytes({'a', 255, 255, 'b'})}, Bytes({'a', 255, 'b'})},
      {"IAC WILL x", {Bytes({'a', 255, 251, 1, 'b'})}, "ab"},
      {"IAC WONT x", {Bytes({'a', 255, 252, 3, 'b'})}, "ab"},
      {"IAC DO x", {Bytes({'a', 255, 253, 24, 'b'})}, "ab"},
      {"IAC DONT x", {Bytes({'a', 255, 254, 34, 'b'})}, "ab"},
      {"an option byte of 255 is still the option", {Bytes({255, 253, 255, 'b'})}, "b"},
      {"IAC SB ... IAC SE", {Bytes({'a', 255, 250, 24, 0, 'X', 'T', 'E', 'R', 'M', 255, 240, 'b'})}, "ab"},
      {"IAC IAC inside SB stays inside", {Bytes({255, 250, 31, 255, 255, 0, 80, 255, 240, 'z'})}, "z"},
      {"SB without SE ends at the next command", {Bytes({255, 250, 24, 'q', 255, 251, 1, 'k'})}, "k"},
      {"two-byte commands (NOP, AYT, GA)", {Bytes({'a', 255, 241, 255, 246, 255, 249, 'b'})}, "ab"},
      {"CR LF is one CR", {"y\r\nn\r\n"}, "y\rn\r"},
      {"CR NUL is one CR", {Bytes({'y', '\r', 0, 'n'})}, "y\rn"},
      {"lone CR stays", {"a\rb"}, "a\rb"},
      {"CR CR LF is two CRs", {"\r\r\n"}, "\r\r"},
      {"NUL and LF alone pass", {Bytes({0, '\n', 'a'})}, Bytes({0, '\n', 'a'})},
      {"ESC sequences pass", {"\x1b[A"}, "\x1b[A"},
      {"CR split from its LF", {"a\r", "\nb"}, "a\rb"},
      {"CR split from its NUL", {"\r", Bytes({0})}, "\r"},
      {"IAC split from IAC", {Bytes({'a', 255}), Bytes({255, 'b'})}, Bytes({'a', 255, 'b'})},
      {"IAC DO split before the option", {Bytes({255, 253}), Bytes({1, 'b'})}, "b"},
      {"IAC split from WILL", {Bytes({255}), Bytes({251, 3}), "c"}, "c"},
      {"SB split before SE", {Bytes({255, 250, 24, 0}), Bytes({'V', 'T', 255}), Bytes({240, 'd'})}, "d"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Visible(Filter(c.reads)), Visible(c.expected)) << c.what;
  }
}

TEST(TelnetFilter, DoublesOnly255OnOutput) {
  uint8_t out[2] = {0, 0};
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never end.
  for (int ch = 0; ch < 256; ++ch) {
    size_t n = TelnetFilter::Output(static_cast<uint8_t>(ch), out);
    ASSERT_EQ(n, ch == 255 ? 2u : 1u) << ch;
    EXPECT_EQ(out[0], ch);
    if (n == 2) {
      EXPECT_EQ(out[1], 255);
    }
  }
}

TEST(TelnetFilter, DoublesEvery255InARun) {
  struct Case {
    std::string run, sent;
  };
  // The literals are broken after \xff because a hex escape takes in every hex digit that follows,
  // and a and b are hex digits.
  for (const Case& c : {Case{"", ""}, Case{"plain", "plain"}, Case{"\xff", "\xff\xff"},
                        Case{"\xff\xff"
                             "a\xff",
                             "\xff\xff\xff\xff"
                             "a\xff\xff"},
                        Case{"a\xff"
                             "b",
                             "a\xff\xff"
                             "b"}}) {
    // Starting with text in out shows that Output appends and does not replace.
    std::string out = "kept";
    TelnetFilter::Output(c.run, out);
    EXPECT_EQ(Visible(out), Visible("kept" + c.sent)) << Visible(c.run);
  }
}

}  // namespace
}  // namespace mossgate
