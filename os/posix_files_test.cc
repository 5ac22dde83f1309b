#include "os/posix_files.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

namespace mossgate {
namespace {

// Each test runs in a fresh directory that is also the working directory,
// so the names are the relative ones the game uses.
class PosixFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array.
    char tmpl[] = "/tmp/mossgate-files-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    old_cwd_ = cwd;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  // Steps out of the directory before deleting it, so that the process is not left in one that is
  // gone.
  void TearDown() override {
    ASSERT_EQ(chdir(old_cwd_.c_str()), 0);
    std::string cmd = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }

  // Reads the directory without PosixFiles::List, so that the check for leftover files does not
  // rest on the class under test.
  std::set<std::string> Entries() const {
    std::set<std::string> names;
    DIR* d = opendir(dir_.c_str());
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.insert(n);
    }
    closedir(d);
    return names;
  }

  std::string Content(const std::string& name) {
    std::string out;
    EXPECT_EQ(files_.Read(name, out), 0) << name;
    return out;
  }

  // Runs f while no file may grow past 4 KiB, as on a disk that is full;
  // f's result.
  template <typename F>
  int WithFilesOf4K(F f) {
    struct rlimit old_limit {};
    EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    // SIGXFSZ would by default end the process at the limit; ignored, it lets the write fail with
    // EFBIG. Only the soft limit is lowered, so it can be raised again afterwards.
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old_limit;
    small.rlim_cur = 4096;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    int err = f();
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    return err;
  }

  PosixFiles files_;
  std::string dir_, old_cwd_;
};

TEST_F(PosixFilesTest, WriteAppendReadRemoveRoundTrip) {
  std::string out = "untouched";
  EXPECT_EQ(files_.Read("MOSSGATE.MSG", out), ENOENT);
  // A failed open returns before out is cleared.
  EXPECT_EQ(out, "untouched");
  EXPECT_FALSE(files_.Exists("MOSSGATE.MSG"));

  EXPECT_EQ(files_.Append("MOSSGATE.ERR", "first\r\n"), 0);
  EXPECT_EQ(files_.Append("MOSSGATE.ERR", "second\r\n"), 0);
  EXPECT_EQ(Content("MOSSGATE.ERR"), "first\r\nsecond\r\n");

  // The length 22 is 20 characters of text plus the NUL and the byte after it, which a plain
  // literal would lose. The shorter write that follows shows that the old tail is truncated.
  EXPECT_EQ(files_.Write("HISCORE.TXT", std::string("a long first version\0\x1a", 22)), 0);
  EXPECT_EQ(files_.Write("HISCORE.TXT", "short"), 0);
  EXPECT_EQ(Content("HISCORE.TXT"), "short");
  EXPECT_TRUE(files_.Exists("HISCORE.TXT"));

  std::string big(200000, 'x');
  // 7 shares no factor with 256, so the pattern runs through all byte values.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  EXPECT_EQ(files_.Write("BIG", big), 0);
  EXPECT_EQ(Content("BIG"), big);

  EXPECT_EQ(files_.Remove("HISCORE.TXT"), 0);
  EXPECT_FALSE(files_.Exists("HISCORE.TXT"));
  EXPECT_EQ(files_.Remove("HISCORE.TXT"), ENOENT);
  EXPECT_EQ(files_.Write("no/such/dir/FILE", "x"), ENOENT);
  EXPECT_EQ(files_.Read("", out), ENOENT);
}

// A look at a file: its stamp from the same opening as the bytes it
// reads, a new stamp once the file is replaced, and settled only when the
// file last changed well before the look.
TEST_F(PosixFilesTest, PeekReadsAFewBytesAndStampsTheFile) {
  FileStamp first, again, replaced;
  std::string bytes = "untouched";
  EXPECT_EQ(files_.Peek("MOSSGATE.DAT", first, 0, 4, bytes), ENOENT);
  ASSERT_EQ(files_.Replace("MOSSGATE.DAT", "0123456789"), 0);
  ASSERT_EQ(files_.Peek("MOSSGATE.DAT", first, 6, 4, bytes), 0);
  EXPECT_EQ(bytes, "6789");
  // Served from the descriptor the look before kept open, once a stat has shown that the name
  // still leads to the same inode.
  ASSERT_EQ(files_.Peek("MOSSGATE.DAT", again, 8, 4, bytes), 0);
  EXPECT_EQ(bytes, "89") << "cut at the end";
  EXPECT_TRUE(again == first);
  EXPECT_FALSE(first.settled) << "just written";
  ASSERT_EQ(files_.Replace("MOSSGATE.DAT", "0123456789"), 0);
  // Size 0 is the stat of the name alone; the first file stays held open, so its inode number
  // cannot have passed to the replacement.
  ASSERT_EQ(files_.Peek("MOSSGATE.DAT", replaced, 0, 0, bytes), 0);
  EXPECT_EQ(bytes, "");
  EXPECT_FALSE(replaced == first) << "the same bytes in another file";
  // The file looked at stays open: a look again reads the file the name
  // leads to now, whether replaced, written over or gone.
  ASSERT_EQ(files_.Replace("MOSSGATE.DAT", "abcdefghij"), 0);
  // The held descriptor still belongs to the first file; the inodes differ, so it is dropped and
  // the name opened anew.
  ASSERT_EQ(files_.Peek("MOSSGATE.DAT", again, 0, 4, bytes), 0);
  EXPECT_EQ(bytes, "abcd");
  EXPECT_FALSE(again == replaced);
  // Write truncates in place and keeps the inode, so the next look reads the new bytes through the
  // held descriptor.
  ASSERT_EQ(files_.Write("MOSSGATE.DAT", "ABCDEFGHIJ"), 0);
  ASSERT_EQ(files_.Peek("MOSSGATE.DAT", again, 0, 4, bytes), 0);
  EXPECT_EQ(bytes, "ABCD");
  ASSERT_EQ(files_.Remove("MOSSGATE.DAT"), 0);
  EXPECT_EQ(files_.Peek("MOSSGATE.DAT", again, 0, 4, bytes), ENOENT);
  EXPECT_EQ(files_.Peek("MOSSGATE.DAT", again, 0, 0, bytes), ENOENT) << "the stamp alone";

  struct stat st {};
  st.st_mtim = {1000, 0};
  st.st_ctim = {1000, 0};
  // Both file times are 1000 s. The ages are 0, one nanosecond short of a second, one nanosecond
  // over it, and minus one second; only the third exceeds kSettledNs.
  const struct {
    timespec now;
    bool settled;
  } looks[] = {{{1000, 0}, false}, {{1000, kSettledNs - 1}, false}, {{1001, 1}, true}, {{999, 0}, false}};
  for (const auto& look : looks) {
    EXPECT_EQ(StampOf(st, look.now).settled, look.settled) << look.now.tv_sec << "." << look.now.tv_nsec;
  }
  st.st_mtim = {999, 0};
  // Counted from the modification the age would be 1.0000005 s and settled; from the change at
  // 1000 s it is 500 ns.
  EXPECT_FALSE(StampOf(st, {1000, 500}).settled) << "the later of the two times counts";
}

TEST_F(PosixFilesTest, ReplaceSwapsContentKeepsModeAndLeavesNoTemporaryFile) {
  EXPECT_EQ(files_.Replace("MOSSGATE.DAT", "old game"), 0);
  // 0640 differs from the 0644 a new file gets under the common umask 022, so it shows that the
  // mode is taken from the old file.
  ASSERT_EQ(chmod("MOSSGATE.DAT", 0640), 0);
  EXPECT_EQ(files_.Replace("MOSSGATE.DAT", std::string(23129, '\x01')), 0);
  EXPECT_EQ(Content("MOSSGATE.DAT"), std::string(23129, '\x01'));
  struct stat st {};
  ASSERT_EQ(stat("MOSSGATE.DAT", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(Entries(), std::set<std::string>{"MOSSGATE.DAT"});

  ASSERT_EQ(mkdir("sub", 0755), 0);
  EXPECT_EQ(files_.Replace("sub/MOSSGATE.CLK", std::string(99, '\0')), 0);
  EXPECT_EQ(Content(dir_ + "/sub/MOSSGATE.CLK"), std::string(99, '\0'));
}

TEST_F(PosixFilesTest, FailedReplaceKeepsTheOldContent) {
  ASSERT_EQ(files_.Write("MOSSGATE.DAT", "old game"), 0);
  ASSERT_EQ(mkdir("MOSSGATE.CLK", 0755), 0);

  // The rename is the step that fails here, after the temporary file is written, so the Entries
  // check at the end also proves its removal.
  EXPECT_EQ(files_.Replace("MOSSGATE.CLK", "new"), EISDIR);
  EXPECT_EQ(files_.Replace("missing/MOSSGATE.DAT", "new"), ENOENT);

  // A full disk: the file size limit makes the write fail part way.
  EXPECT_EQ(WithFilesOf4K([&] { return files_.Replace("MOSSGATE.DAT", std::string(23129, 'n')); }), EFBIG);

  EXPECT_EQ(Content("MOSSGATE.DAT"), "old game");
  struct stat st {};
  ASSERT_EQ(stat("MOSSGATE.CLK", &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(Entries(), (std::set<std::string>{"MOSSGATE.CLK", "MOSSGATE.DAT"}));
}

// A full disk in the middle of a message once left half a record, and every
// record after it out of step.
TEST_F(PosixFilesTest, AnAppendThatFailsPartWayLeavesTheFileAsItWas) {
  const std::string old(3000, 'o');
  ASSERT_EQ(files_.Write("MOSSGATE.MSG", old), 0);
  // 3000 + 2000 bytes pass the 4096 limit: 1096 fit, the next write fails, and the file is cut
  // back to 3000.
  EXPECT_EQ(WithFilesOf4K([&] { return files_.Append("MOSSGATE.MSG", std::string(2000, 'n')); }), EFBIG);
  EXPECT_EQ(Content("MOSSGATE.MSG"), old);
  EXPECT_EQ(Entries(), std::set<std::string>{"MOSSGATE.MSG"});
}

TEST_F(PosixFilesTest, RenameMovesOverAnExistingTarget) {
  ASSERT_EQ(files_.Write("TEMP.$$$", "kept messages"), 0);
  ASSERT_EQ(files_.Write("MOSSGATE.MSG", "all messages"), 0);
  EXPECT_EQ(files_.Rename("TEMP.$$$", "MOSSGATE.MSG"), 0);
  EXPECT_EQ(Content("MOSSGATE.MSG"), "kept messages");
  EXPECT_FALSE(files_.Exists("TEMP.$$$"));
  EXPECT_EQ(files_.Rename("TEMP.$$$", "MOSSGATE.MSG"), ENOENT);
  EXPECT_EQ(Content("MOSSGATE.MSG"), "kept messages");
}

TEST_F(PosixFilesTest, ListsADirectory) {
  ASSERT_EQ(files_.Write("door.sys", "x"), 0);
  ASSERT_EQ(files_.Write("MOSSGATE.CFG", "x"), 0);
  ASSERT_EQ(mkdir("nodes", 0755), 0);
  ASSERT_EQ(files_.Write("nodes/DOOR32.SYS", "x"), 0);
  // The sort is by byte value, so capitals come before small letters; a subdirectory is named but
  // not entered.
  EXPECT_EQ(files_.List(""), (std::vector<std::string>{"MOSSGATE.CFG", "door.sys", "nodes"}));
  EXPECT_EQ(files_.List("nodes/"), std::vector<std::string>{"DOOR32.SYS"});
  EXPECT_EQ(files_.List("missing/"), std::vector<std::string>{});
}

// A symbolic link in a game file's place (to a file outside the folder,
// or to one that does not exist yet) leads no write anywhere: every way of
// writing fails with ELOOP and the target stays as it was, or absent.
TEST_F(PosixFilesTest, NoWriteFollowsALinkInAFilesPlace) {
  struct Case {
    const char* op;
    std::function<int(PosixFiles&)> write;
  } cases[] = {
      {"append", [](PosixFiles& f) { return f.Append("MOSSGATE.MSG", "mail"); }},
      {"write", [](PosixFiles& f) { return f.Write("MOSSGATE.MSG", "mail"); }},
      {"replace", [](PosixFiles& f) { return f.Replace("MOSSGATE.MSG", "mail"); }},
  };
  for (const Case& c : cases) {
    for (bool target_there : {true, false}) {
      SCOPED_TRACE(std::string(c.op) + (target_there ? " to a file" : " to nothing yet"));
      std::string target = dir_ + "-outside";
      if (target_there) {
        std::ofstream(target) << "keys";
      } else {
        ::unlink(target.c_str());
      }
      ASSERT_EQ(symlink(target.c_str(), "MOSSGATE.MSG"), 0);
      EXPECT_TRUE(files_.IsLink("MOSSGATE.MSG"));
      EXPECT_EQ(c.write(files_), ELOOP);
      struct stat st {};
      if (target_there) {
        std::ifstream in(target);
        std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(kept, "keys");
      } else {
        EXPECT_NE(stat(target.c_str(), &st), 0) << "created through the link";
      }
      EXPECT_EQ(Entries(), std::set<std::string>{"MOSSGATE.MSG"}) << "no copy left behind";
      EXPECT_EQ(lstat("MOSSGATE.MSG", &st), 0);
      EXPECT_TRUE(S_ISLNK(st.st_mode));
      ::unlink("MOSSGATE.MSG");
      ::unlink(target.c_str());
    }
  }
  EXPECT_FALSE(files_.IsLink("MOSSGATE.MSG"));
}

}  // namespace
}  // namespace mossgate
