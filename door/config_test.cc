/*
 * Checks the configuration reader against files held in memory: which line fills which field, what
 * a short or absent file leaves behind, and how the type and play words compare.
 */
#include "door/config.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "testing/fakes.h"

namespace mossgate {
namespace {

TEST(DoorConfig, EveryLineByNumberAndMissingOnesEmpty) {
  testing::FakeFiles files;
  files.files[kConfigFile] = "My BBS\r\nJoe\nNODE1/DOOR.SYS\r\nHI.TXT\r\n\r\nGAP\r\nsingle\r\nextra\r\n";
  DoorConfig c;
  ASSERT_EQ(ReadDoorConfig(files, kConfigFile, c), 0);
  EXPECT_EQ(c.bbs_name, "My BBS");
  EXPECT_EQ(c.sysop_name, "Joe");
  EXPECT_EQ(c.drop_file, "NODE1/DOOR.SYS");
  EXPECT_EQ(c.plain_bulletin, "HI.TXT");
  EXPECT_EQ(c.ansi_bulletin, "");
  EXPECT_EQ(c.drop_file_type, "GAP");
  EXPECT_EQ(c.play, "single");
  EXPECT_FALSE(c.TypeFromName());
  EXPECT_FALSE(c.Shared());

  files.files[kConfigFile] = "Only a name";
  DoorConfig short_one;
  ASSERT_EQ(ReadDoorConfig(files, kConfigFile, short_one), 0);
  EXPECT_EQ(short_one.bbs_name, "Only a name");
  EXPECT_EQ(short_one.drop_file, "");
  EXPECT_TRUE(short_one.TypeFromName());
  EXPECT_TRUE(short_one.Shared());
}

TEST(DoorConfig, AFileThatCannotBeReadKeepsTheDefaults) {
  testing::FakeFiles files;
  DoorConfig c;
  // A value other than the default shows that a failed read leaves config alone.
  c.bbs_name = "kept";
  EXPECT_EQ(ReadDoorConfig(files, kConfigFile, c), ENOENT);
  EXPECT_EQ(c.bbs_name, "kept");
  // One entry, though three are asked for: the error must return before the resize.
  std::vector<std::string> lines = {"kept"};
  EXPECT_EQ(ReadConfigLines(files, "LEAGUE.CFG", 3, lines), ENOENT);
  EXPECT_EQ(lines, std::vector<std::string>{"kept"});
}

TEST(DoorConfig, TheTypeAndThePlayWords) {
  // The whole word must match, so SINGLES keeps shared play on, while case and outer blanks do not
  // matter.
  struct Case {
    const char* type;
    bool from_name;
    const char* play;
    bool shared;
  } cases[] = {
      {"", true, "", true},
      {"AUTO", true, "SINGLE", false},
      {"auto", true, "  Single ", false},
      {" Auto ", true, "single", false},
      {"DOOR32", false, "SINGLES", true},
      {" GAP", false, "ONE", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " / " + c.play);
    DoorConfig config;
    config.drop_file_type = c.type;
    config.play = c.play;
    EXPECT_EQ(config.TypeFromName(), c.from_name);
    EXPECT_EQ(config.Shared(), c.shared);
  }
}

}  // namespace
}  // namespace mossgate
