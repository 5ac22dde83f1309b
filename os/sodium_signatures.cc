/*
 * Makes, stores and uses Ed25519 keys through libsodium, keeping only the seed on disk and
 * deriving the full secret key from it at each read. Every public call goes through Start first,
 * so the library is ready before any of its primitives is used. Making a key writes the file
 * completely before it hands out the public key, and reading one checks the opened file itself
 * before its content. The secret that reading returns is what signing expects.
 */
#include "os/sodium_signatures.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace mossgate {

namespace {

constexpr size_t kSeedHex = 2 * crypto_sign_SEEDBYTES;

// Takes both letter cases, though keys are written in lower case: 'b' and 'B' give 11. Anything
// else gives -1.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// The static makes sodium_init run once per process, even with several threads. A result of 1,
// already started, counts as success.
void SodiumSignatures::Start() {
  // Only on the first use: starting the library picks an implementation
  // of each of its primitives, which costs every door that signs nothing
  // a tenth of a megabyte of memory.
  static const bool started = sodium_init() >= 0;
  if (!started) {
    std::fputs("mossgate: libsodium cannot start\n", stderr);
    std::exit(1);
  }
}

int SodiumSignatures::MakeKeyPair(const std::string& path, std::string& public_key) {
  Start();
  unsigned char seed[crypto_sign_SEEDBYTES];
  unsigned char pk[crypto_sign_PUBLICKEYBYTES];
  unsigned char sk[crypto_sign_SECRETKEYBYTES];
  randombytes_buf(seed, sizeof seed);
  // The pair follows entirely from the seed, so the seed alone is enough to store.
  crypto_sign_seed_keypair(pk, sk, seed);
  std::string text;
  static const char kDigits[] = "0123456789abcdef";
  for (unsigned char b : seed) {
    // The high half comes first: 0xa7 becomes "a7", which ReadSecretKey turns back as 10 * 16 + 7.
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  text += '\n';
  sodium_memzero(seed, sizeof seed);
  sodium_memzero(sk, sizeof sk);

  // A new file only, never through a link, and never readable by others
  // whatever the umask says.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  int err = 0;
  if (::fchmod(fd, 0600) != 0) err = errno;
  size_t done = 0;
  // A write may take only part of the text, so it goes on from done; an interrupted one is simply
  // repeated.
  while (err == 0 && done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      err = errno;
    else
      done += static_cast<size_t>(n);
  }
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  sodium_memzero(text.data(), text.size());
  // A half-written file would make the next attempt fail with EEXIST, so it is removed. The
  // caller's public_key is untouched on this path.
  if (err != 0) {
    ::unlink(path.c_str());
    return err;
  }
  public_key.assign(reinterpret_cast<const char*>(pk), sizeof pk);
  return 0;
}

KeyFile SodiumSignatures::ReadSecretKey(const std::string& path, std::string& secret, int& error) {
  Start();
  error = 0;
  // A link fails with ELOOP and is reported as damaged. O_NONBLOCK keeps a pipe with no writer
  // from hanging the open; the file type check below then turns it away.
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    if (error == ENOENT) return KeyFile::kMissing;
    return error == ELOOP ? KeyFile::kDamaged : KeyFile::kFailed;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    error = errno;
    ::close(fd);
    return KeyFile::kFailed;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return KeyFile::kDamaged;
  }
  // No permission bit may be set for group or others: 0640 leaves 040 and is refused, 0400 leaves
  // 0. The file must also belong to the effective user.
  if ((st.st_mode & 077) != 0 || st.st_uid != ::geteuid()) {
    ::close(fd);
    return KeyFile::kOpenToOthers;
  }
  // Room for the 64 digits and a CR LF, 66 bytes.
  char buf[kSeedHex + 2];
  ssize_t n;
  do {
    n = ::read(fd, buf, sizeof buf);
  } while (n < 0 && errno == EINTR);
  if (n < 0) error = errno;
  ::close(fd);
  if (n < 0) return KeyFile::kFailed;
  size_t len = static_cast<size_t>(n);
  while (len > kSeedHex && (buf[len - 1] == '\n' || buf[len - 1] == '\r')) --len;
  if (len != kSeedHex) return KeyFile::kDamaged;
  unsigned char seed[crypto_sign_SEEDBYTES];
  for (size_t i = 0; i < sizeof seed; ++i) {
    int hi = HexValue(buf[2 * i]), lo = HexValue(buf[2 * i + 1]);
    if (hi < 0 || lo < 0) return KeyFile::kDamaged;
    seed[i] = static_cast<unsigned char>(hi * 16 + lo);
  }
  sodium_memzero(buf, sizeof buf);
  unsigned char pk[crypto_sign_PUBLICKEYBYTES];
  unsigned char sk[crypto_sign_SECRETKEYBYTES];
  crypto_sign_seed_keypair(pk, sk, seed);
  sodium_memzero(seed, sizeof seed);
  secret.assign(reinterpret_cast<const char*>(sk), sizeof sk);
  sodium_memzero(sk, sizeof sk);
  return KeyFile::kRead;
}

std::string SodiumSignatures::Sign(std::string_view message, const std::string& secret) {
  Start();
  std::string sig(crypto_sign_BYTES, '\0');
  // libsodium reads a fixed number of bytes through the pointer, so a secret of another size gives
  // an empty signature instead.
  if (secret.size() != crypto_sign_SECRETKEYBYTES) return std::string();
  crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                       reinterpret_cast<const unsigned char*>(secret.data()));
  return sig;
}

bool SodiumSignatures::Verify(std::string_view message, std::string_view signature,
                              std::string_view public_key) {
  Start();
  // The lengths are checked here because the library call takes neither of them.
  if (signature.size() != crypto_sign_BYTES || public_key.size() != crypto_sign_PUBLICKEYBYTES) return false;
  return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                     reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                                     reinterpret_cast<const unsigned char*>(public_key.data())) == 0;
}

}  // namespace mossgate
