/*
 * Checks that the printed text drops empty rows and maps glyphs, while the dump keeps all 25 rows
 * as raw bytes.
 */
#include "os/screen_text.h"

#include <gtest/gtest.h>

namespace mossgate {
namespace {

TEST(ScreenText, PrintsNonEmptyRowsAsUtf8AndDumpsAllRowsAsBytes) {
  Screen screen;
  screen.GotoXY(1, 3);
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
  // Two empty rows precede row 3, six line feeds stand for rows 4 to 9, and fourteen for rows 11
  // to 24.
  std::string expected = "\n\nSlam! Crash! Bang!  (Click)\n" + std::string(6, '\n') +
                         "    \xfe \xdb\xb0 \x01\n" + std::string(14, '\n') + "last\n";
  EXPECT_EQ(dump, expected);
}

}  // namespace
}  // namespace mossgate
