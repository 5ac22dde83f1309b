/*
 * Checks that recording a date updates one player, keeps the others and drops those who left, and
 * that a failed write is reported.
 */
#include "state/last_played.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "testing/fakes.h"

namespace mossgate {
namespace {

TEST(LastPlayed, KeepsOneDateForEachPlayerStillInTheGame) {
  testing::FakeFiles files;
  GameState g;
  g.player(1).UserName = "ANN LEE";
  g.player(2).UserName = "BOB";
  files.files[kLastPlayedFile] = "2026-01-02 BOB\r\n2025-12-31 GONE AWAY\r\n2026-01-01 ANN LEE\r\n";
  ASSERT_EQ(RecordLastPlayed(files, g, "ANN LEE", Date{3, 2, 2026}), 0);
  // Date takes day, month, year, so {3, 2, 2026} is 2026-02-03. Lines come out in name order,
  // whatever their order before.
  EXPECT_EQ(files.Get(kLastPlayedFile), "2026-02-03 ANN LEE\r\n2026-01-02 BOB\r\n");
  std::map<std::string, std::string> dates = ReadLastPlayed(files);
  EXPECT_EQ(dates.size(), 2u);
  EXPECT_EQ(dates["BOB"], "2026-01-02");

  files.fault = [](const std::string& op, const std::string&) { return op == "replace" ? ENOSPC : 0; };
  EXPECT_EQ(RecordLastPlayed(files, g, "BOB", Date{4, 2, 2026}), ENOSPC);
}

}  // namespace
}  // namespace mossgate
