/*
 * Checks both forms of the screen text against one drawn screen, then the upper half of the glyph
 * table against iconv.
 */
#include "os/screen_text.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace mossgate {
namespace {

TEST(ScreenText, PrintsNonEmptyRowsAsUtf8AndDumpsAllRowsAsBytes) {
  Screen screen;
  screen.GotoXY(1, 3);
  // The blank written last must be missing from both outputs.
  screen.Write("Slam! Crash! Bang!  (Click) ");
  screen.GotoXY(5, 10);
  screen.Write("\xfe \xdb\xb0 \x01");
  screen.GotoXY(1, 25);
  screen.Write("last");

  EXPECT_EQ(ScreenRowsText(screen, true),
            "Slam! Crash! Bang!  (Click)\n"
            "    \u25a0 \u2588\u2591 \u263a\n"
            "last\n");
  EXPECT_EQ(ScreenRowsText(screen, false),
            "Slam! Crash! Bang!  (Click)\n"
            "    # ## *\n"
            "last\n");

  std::string dump = ScreenDump(screen);
  // The line feeds add up to 25 rows: two empty, row 3, six empty, row 10, fourteen empty, row 25.
  std::string expected = "\n\nSlam! Crash! Bang!  (Click)\n" + std::string(6, '\n') +
                         "    \xfe \xdb\xb0 \x01\n" + std::string(14, '\n') + "last\n";
  EXPECT_EQ(dump, expected);
}

// The glyph table checked against one kept by others: the C library's
// converter for the PC's code page, which maps the upper half the same way.
TEST(ScreenText, UpperHalfGlyphsAreTheSystemsIbm437) {
  iconv_t cd = iconv_open("UTF-8", "IBM437");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  // Below 32 the converter keeps control codes, where the table has pictures, such as byte 1 as
  // U+263A above.
  for (int b = 128; b < 256; ++b) {
    char in = static_cast<char>(b);
    char out[8];
    char* in_p = &in;
    char* out_p = out;
    size_t in_left = 1, out_left = sizeof out;
    ASSERT_NE(iconv(cd, &in_p, &in_left, &out_p, &out_left), static_cast<size_t>(-1)) << b;
    std::string ours;
    AppendGlyph(ours, static_cast<uint8_t>(b), true);
    // iconv moves out_p past the last byte it wrote and adds no NUL, so the pair bounds the glyph.
    EXPECT_EQ(ours, std::string(out, out_p)) << b;
  }
  iconv_close(cd);
}

}  // namespace
}  // namespace mossgate
