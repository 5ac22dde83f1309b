/*
 * Runs the key functions against real files in a temporary directory, from making a key through
 * reading it to signing and verifying. The refusals are provoked by changing the mode, the path or
 * the content of a good key file.
 */
#include "os/sodium_signatures.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace mossgate {
namespace {

// Each test gets its own new directory, so no key exists at path_ until the test makes one. The
// destructor removes the key and the link before the directory, which must be empty to go.
class SodiumKeys : public ::testing::Test {
 protected:
  SodiumKeys() {
    char tmpl[] = "/tmp/mossgate-keys-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    path_ = dir_ + "/board.key";
  }
  ~SodiumKeys() override {
    ::unlink(path_.c_str());
    ::unlink((dir_ + "/link.key").c_str());
    ::rmdir(dir_.c_str());
  }
  std::string dir_, path_;
  SodiumSignatures sodium_;
};

TEST_F(SodiumKeys, AKeyMadeSignsAndOnlyItsOwnPublicKeyVerifies) {
  std::string pub, other_pub, secret;
  ASSERT_EQ(sodium_.MakeKeyPair(path_, pub), 0);
  EXPECT_EQ(pub.size(), kPublicKeySize);
  struct stat st {};
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  int err = 0;
  ASSERT_EQ(sodium_.ReadSecretKey(path_, secret, err), KeyFile::kRead);
  std::string sig = sodium_.Sign("standings", secret);
  EXPECT_EQ(sig.size(), kSignatureSize);
  EXPECT_TRUE(sodium_.Verify("standings", sig, pub));
  EXPECT_FALSE(sodium_.Verify("standingz", sig, pub));
  ::unlink(path_.c_str());
  // The old file had to be unlinked first, since making a key refuses an existing path.
  ASSERT_EQ(sodium_.MakeKeyPair(path_, other_pub), 0);
  EXPECT_FALSE(sodium_.Verify("standings", sig, other_pub));
  // A key is never replaced.
  EXPECT_EQ(sodium_.MakeKeyPair(path_, pub), EEXIST);
}

TEST_F(SodiumKeys, RefusesAKeyOthersCanReadALinkOrNoKey) {
  std::string pub, secret;
  int err = 0;
  EXPECT_EQ(sodium_.ReadSecretKey(path_, secret, err), KeyFile::kMissing);
  ASSERT_EQ(sodium_.MakeKeyPair(path_, pub), 0);
  // One bit for group or others is enough to refuse, whether it lets them read or write.
  for (mode_t mode : {0640, 0604, 0620}) {
    ::chmod(path_.c_str(), mode);
    EXPECT_EQ(sodium_.ReadSecretKey(path_, secret, err), KeyFile::kOpenToOthers) << std::oct << mode;
  }
  ::chmod(path_.c_str(), 0400);
  EXPECT_EQ(sodium_.ReadSecretKey(path_, secret, err), KeyFile::kRead);
  std::string link = dir_ + "/link.key";
  ASSERT_EQ(::symlink(path_.c_str(), link.c_str()), 0);
  EXPECT_EQ(sodium_.ReadSecretKey(link, secret, err), KeyFile::kDamaged);
  // The link itself counts as an existing file, so its target is not touched.
  EXPECT_EQ(sodium_.MakeKeyPair(link, pub), EEXIST);
  ::chmod(path_.c_str(), 0600);
  // Truncating keeps the mode and owner, so the read gets past those checks and fails on the
  // length, 8 instead of 64.
  int fd = ::open(path_.c_str(), O_WRONLY | O_TRUNC);
  ASSERT_EQ(::write(fd, "not hex\n", 8), 8);
  ::close(fd);
  EXPECT_EQ(sodium_.ReadSecretKey(path_, secret, err), KeyFile::kDamaged);
}

}  // namespace
}  // namespace mossgate
