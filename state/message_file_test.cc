/*
 * Checks DropMailOfSlots against files in memory: which records it drops, when it leaves the file
 * alone, and how a failed read or write ends. Since the function only fills a FileChanges, the
 * tests call Commit where they want to see the stored result.
 */
#include "state/message_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/program_exit.h"
#include "state/file_changes.h"
#include "testing/fakes.h"

namespace mossgate {
namespace {

// The text is the first of the ten message lines and FillerLine fills the other nine, so a record
// has its full 12 lines.
std::string Record(int to, int from, const std::string& text) {
  std::string out = std::to_string(to) + "\r\n" + std::to_string(from) + "\r\n" + text + "\r\n";
  for (int i = 1; i < kMessageLines; ++i) out += FillerLine + "\r\n";
  return out;
}

TEST(DropMailOfSlots, DropsTheRecordsToAndFromTheSlotsAndKeepsTheRestByteForByte) {
  testing::FakeFiles files;
  const std::string keep1 = Record(7, 4, "seven from four");
  const std::string keep2 = Record(9, 1, "nine from one");
  // The first record goes by its sender, the third by its recipient, and the one from five to
  // itself matches on both.
  files.files[kMessageFile] = Record(4, 2, "to four from two") + keep1 + Record(2, 7, "to two") +
                              Record(5, 5, "five to itself") + keep2 + "2\r\n";  // cut short, to two
  FileChanges changes;
  DropMailOfSlots(files, {2, 5}, changes);
  changes.Commit(files);
  EXPECT_EQ(files.Get(kMessageFile), keep1 + keep2);
  EXPECT_FALSE(files.Exists(kMessageTemp));
}

TEST(DropMailOfSlots, WritesNothingWhenNoRecordGoes) {
  testing::FakeFiles files;
  FileChanges changes;
  DropMailOfSlots(files, {3}, changes);
  EXPECT_TRUE(changes.empty()) << "a missing file stays missing";
  // The lone 8 has no line end, so even a rewrite that kept every record would show, by adding CR
  // LF.
  files.files[kMessageFile] = Record(7, 4, "x") + "8";  // a damaged end is kept as it is
  DropMailOfSlots(files, {3}, changes);
  DropMailOfSlots(files, {}, changes);
  EXPECT_TRUE(changes.empty());
  EXPECT_EQ(files.Get(kMessageFile), Record(7, 4, "x") + "8");
  // rfind from position 0 tests for a prefix: nothing but reads may have reached the files.
  for (const std::string& op : files.log) EXPECT_EQ(op.rfind("read ", 0), 0u) << op;
}

TEST(DropMailOfSlots, AFailureEndsTheProgramWithTheErrorNumberAndKeepsTheFile) {
  for (const char* failing : {"read", "replace"}) {
    SCOPED_TRACE(failing);
    testing::FakeFiles files;
    files.files[kMessageFile] = Record(3, 1, "x");
    // The read fault strikes inside DropMailOfSlots, the replace fault not before Commit.
    files.fault = [&](const std::string& op, const std::string&) { return op == failing ? ENOSPC : 0; };
    int status = 0;
    try {
      FileChanges changes;
      DropMailOfSlots(files, {3}, changes);
      changes.Commit(files);
    } catch (const ProgramExit& e) {
      status = e.status;
    }
    EXPECT_EQ(status, ENOSPC);
    EXPECT_EQ(files.Get(kMessageFile), Record(3, 1, "x"));
  }
}

}  // namespace
}  // namespace mossgate
