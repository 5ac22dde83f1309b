// Every input in the fuzz corpus, seeds and past findings alike, through
// the entry it was found with: a fault once found stays found.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "fuzz/fuzz_targets.h"

namespace mossgate::fuzz {
namespace {

namespace fs = std::filesystem;

const fs::path kCorpus = fs::path(MOSSGATE_SOURCE_DIR) / "fuzz" / "corpus";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The set starts with each folder's name and every target strikes out its own, so what is left at
// the end has no target.
TEST(FuzzCorpus, EveryTargetHasSeedsAndEveryFolderATarget) {
  std::set<std::string> folders;
  for (const fs::directory_entry& e : fs::directory_iterator(kCorpus)) {
    if (e.is_directory()) folders.insert(e.path().filename().string());
  }
  for (const FuzzTarget& t : FuzzTargets()) {
    EXPECT_TRUE(folders.erase(t.name) == 1) << "no corpus for " << t.name;
    EXPECT_FALSE(fs::is_empty(kCorpus / t.name)) << t.name;
  }
  // The message is evaluated only when the expectation fails, and then the set has a first element
  // to name.
  EXPECT_TRUE(folders.empty()) << "a corpus without a target: " << *folders.begin();
}

TEST(FuzzCorpus, EveryInputKeepsItsProperties) {
  for (const FuzzTarget& t : FuzzTargets()) {
    // Walking a missing folder would throw; the test above already reports it.
    if (!fs::is_directory(kCorpus / t.name)) continue;
    for (const fs::directory_entry& e : fs::directory_iterator(kCorpus / t.name)) {
      std::string data = ReadFile(e.path());
      SCOPED_TRACE(e.path().string());
      // The libFuzzer binary turns away anything longer than max_len, so a longer file here could
      // not be tried there.
      EXPECT_LE(data.size(), t.max_len);
      EXPECT_EQ(t.run(data), "");
    }
  }
}

}  // namespace
}  // namespace mossgate::fuzz
