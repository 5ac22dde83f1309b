#include "state/file_changes.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <string>

#include "platform/program_exit.h"
#include "state/game_state.h"
#include "testing/fakes.h"

namespace mossgate {
namespace {

using std::string_literals::operator""s;

using testing::FakeFiles;

// A game record whose bytes a journal must carry exactly.
const std::string kNewGame = std::string("new game\r\n\0\x1a", 12) + std::string(kRecordSize - 12, 'g');

FileChanges TwoFilesAndAMessageGone() {
  FileChanges c;
  c.Replace("MOSSGATE.DAT", kNewGame);
  c.Replace("MOSSGATE.CLK", "new cloak");
  c.Remove("MOSSGATE.MSG");
  return c;
}

const std::map<std::string, std::string> kOld = {
    {"MOSSGATE.DAT", "old game"}, {"MOSSGATE.CLK", "old cloak"}, {"MOSSGATE.MSG", "old mail"}};
const std::map<std::string, std::string> kNew = {{"MOSSGATE.DAT", kNewGame}, {"MOSSGATE.CLK", "new cloak"}};

// A crash at any step of a commit: each write in turn fails (as if the
// process ended there), then the next start completes what is left. The
// files are all old or all new, never some of each.
TEST(FileChanges, ACrashAtAnyStepLeavesAllOldOrAllNew) {
  for (int fail_at = 1; fail_at <= 5; ++fail_at) {
    SCOPED_TRACE(fail_at);
    FakeFiles files;
    files.files = kOld;
    int calls = 0;
    files.fault = [&](const std::string& op, const std::string&) {
      return op != "read" && ++calls == fail_at ? EIO : 0;
    };
    int status = 0;
    try {
      TwoFilesAndAMessageGone().Commit(files);
    } catch (const ProgramExit& e) {
      status = e.status;
    }
    files.fault = nullptr;
    // 1: the journal; 2 to 4: the three changes; 5: the journal's removal.
    EXPECT_EQ(status, EIO);
    EXPECT_EQ(CompleteInterruptedChanges(files),
              fail_at >= 2 ? JournalFound::kCompleted : JournalFound::kNone);
    EXPECT_EQ(files.files, fail_at == 1 ? kOld : kNew);
    EXPECT_EQ(CompleteInterruptedChanges(files), JournalFound::kNone) << "the journal is gone";
  }
  FakeFiles files;
  files.files = kOld;
  TwoFilesAndAMessageGone().Commit(files);
  EXPECT_EQ(files.files, kNew);
  EXPECT_EQ(files.log,
            (std::vector<std::string>{"replace MOSSGATE.JNL", "replace MOSSGATE.DAT", "replace MOSSGATE.CLK",
                                      "remove MOSSGATE.MSG", "remove MOSSGATE.JNL"}));
}

TEST(FileChanges, OneFileAloneNeedsNoJournal) {
  FakeFiles files;
  FileChanges c;
  c.Replace("MOSSGATE.MSG", "mail");
  c.Commit(files);
  EXPECT_EQ(files.log, std::vector<std::string>{"replace MOSSGATE.MSG"});
}

// A journal is carried out only when it is whole and names game files
// alone; anything else is dropped and touches nothing.
TEST(FileChanges, AJournalNotOfOursIsDroppedUntouched) {
  const std::string whole = TwoFilesAndAMessageGone().Journal();
  FileChanges parsed;
  ASSERT_TRUE(parsed.Parse(whole));
  EXPECT_EQ(parsed.Journal(), whole);
  struct Case {
    const char* what;
    std::string journal;
  } cases[] = {
      {"cut short", whole.substr(0, whole.size() - 3)},
      {"cut in the data", whole.substr(0, 40)},
      {"another file", "MOSSGATE JOURNAL 1\r\nR /etc/passwd 1\r\nxEND\r\n"},
      {"a path", "MOSSGATE JOURNAL 1\r\nD ../MOSSGATE.DAT\r\nEND\r\n"},
      {"a size past the end", "MOSSGATE JOURNAL 1\r\nR MOSSGATE.CLK 99\r\nxEND\r\n"},
      {"a size that is no number", "MOSSGATE JOURNAL 1\r\nR MOSSGATE.DAT 1x\r\nxEND\r\n"},
      {"a size with a leading zero", "MOSSGATE JOURNAL 1\r\nR MOSSGATE.DAT 01\r\nxEND\r\n"},
      {"one file twice",
       "MOSSGATE JOURNAL 1\r\nR MOSSGATE.CLK 5\r\nab\r\ncR MOSSGATE.CLK 3\r\n\0\x01\x02"
       "D MOSSGATE.MSG\r\nEND\r\n"s},
      {"a file replaced, then removed",
       "MOSSGATE JOURNAL 1\r\nR MOSSGATE.MSG 1\r\nxD MOSSGATE.MSG\r\nEND\r\n"},
      {"the game removed", "MOSSGATE JOURNAL 1\r\nD MOSSGATE.DAT\r\nEND\r\n"},
      {"the game cut below a record", "MOSSGATE JOURNAL 1\r\nR MOSSGATE.DAT 1\r\nxEND\r\n"},
      {"no head", "R MOSSGATE.DAT 1\r\nxEND\r\n"},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(FileChanges().Parse(c.journal));
    FakeFiles files;
    files.files = kOld;
    files.files[kJournalFile] = c.journal;
    EXPECT_EQ(CompleteInterruptedChanges(files), JournalFound::kDropped);
    EXPECT_EQ(files.files, kOld);
  }
}

}  // namespace
}  // namespace mossgate
