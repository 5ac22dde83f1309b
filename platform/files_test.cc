// Every wrapper of the file seam passes every call through: one that
// forgot one (a look answered by the files below's cached path, a link
// taken for a file) would test something else than it says.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <set>

#include "testing/failing_files.h"

namespace mossgate {
namespace {

// Answers every call with its own mark, so that what comes back shows
// the call reached it.
class CallRecorder : public Files {
 public:
  std::multiset<std::string> calls;

  int Read(const std::string& name, std::string& out) override { return Mark("read " + name, out, 1); }
  int Peek(const std::string& name, FileStamp& stamp, size_t, size_t, std::string& out) override {
    stamp.size = 7;
    return Mark("peek " + name, out, 2);
  }
  int PeekOpened(const std::string& name, FileStamp& stamp, size_t, size_t, std::string& out) override {
    stamp.size = 8;
    return Mark("peek-opened " + name, out, 3);
  }
  int Replace(const std::string& name, std::string_view) override { return Mark("replace " + name, 4); }
  int Write(const std::string& name, std::string_view) override { return Mark("write " + name, 5); }
  int Append(const std::string& name, std::string_view) override { return Mark("append " + name, 6); }
  int Remove(const std::string& name) override { return Mark("remove " + name, 7); }
  int Rename(const std::string& from, const std::string& to) override {
    return Mark("rename " + from + to, 8);
  }
  bool Exists(const std::string& name) override { return Mark("exists " + name, 1) == 1; }
  bool IsLink(const std::string& name) override { return Mark("link " + name, 1) == 1; }
  std::vector<std::string> List(const std::string& dir) override {
    Mark("list " + dir, 0);
    return {"listed"};
  }
  int MakeDirectory(const std::string& path) override { return Mark("mkdir " + path, 9); }

 private:
  int Mark(const std::string& call, int result) {
    calls.insert(call);
    return result;
  }
  int Mark(const std::string& call, std::string& out, int result) {
    out = call;
    return Mark(call, result);
  }
};

TEST(FilesWrappers, FailingFilesForwardsEveryCallAndFailsOnlyTheChosenOne) {
  CallRecorder below;
  // A failure chosen for another name leaves every call to the one below.
  testing::FailingFiles files(below, "read", "OTHER", EIO);
  std::string out;
  FileStamp stamp;
  EXPECT_EQ(files.Read("A", out), 1);
  EXPECT_EQ(out, "read A");
  EXPECT_EQ(files.Peek("A", stamp, 0, 4, out), 2);
  EXPECT_EQ(stamp.size, 7u);
  EXPECT_EQ(files.PeekOpened("A", stamp, 0, 4, out), 3);
  EXPECT_EQ(stamp.size, 8u);
  EXPECT_EQ(out, "peek-opened A");
  EXPECT_EQ(files.Replace("A", "x"), 4);
  EXPECT_EQ(files.Write("A", "x"), 5);
  EXPECT_EQ(files.Append("A", "x"), 6);
  EXPECT_EQ(files.Remove("A"), 7);
  EXPECT_EQ(files.Rename("A", "B"), 8);
  EXPECT_TRUE(files.Exists("A"));
  EXPECT_TRUE(files.IsLink("A"));
  EXPECT_EQ(files.List("D/"), std::vector<std::string>{"listed"});
  EXPECT_EQ(files.MakeDirectory("D"), 9);
  EXPECT_EQ(below.calls, (std::multiset<std::string>{"read A", "peek A", "peek-opened A", "replace A",
                                                     "write A", "append A", "remove A", "rename AB",
                                                     "exists A", "link A", "list D/", "mkdir D"}));

  // The chosen call fails without reaching the files below; the others of
  // its kind still do.
  struct Case {
    const char* op;
    std::function<int(Files&)> call;
  } cases[] = {
      {"read", [&](Files& f) { return f.Read("N", out); }},
      {"peek", [&](Files& f) { return f.Peek("N", stamp, 0, 1, out); }},
      {"peek", [&](Files& f) { return f.PeekOpened("N", stamp, 0, 1, out); }},
      {"replace", [](Files& f) { return f.Replace("N", "x"); }},
      {"write", [](Files& f) { return f.Write("N", "x"); }},
      {"append", [](Files& f) { return f.Append("N", "x"); }},
      {"remove", [](Files& f) { return f.Remove("N"); }},
      {"rename", [](Files& f) { return f.Rename("N", "M"); }},
      {"mkdir", [](Files& f) { return f.MakeDirectory("N"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    CallRecorder inner;
    testing::FailingFiles failing(inner, c.op, "N", ENOSPC, 2);
    EXPECT_NE(c.call(failing), ENOSPC);
    EXPECT_EQ(c.call(failing), ENOSPC);
    EXPECT_TRUE(failing.failed());
    EXPECT_NE(c.call(failing), ENOSPC);
    EXPECT_EQ(inner.calls.size(), 2u);
  }
}

}  // namespace
}  // namespace mossgate
