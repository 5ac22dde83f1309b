// Signatures seam: the league's packets are signed with each board's own
// Ed25519 key, and the board's secret key lives in a file that only its
// owner may read. Behind a seam so that the game's tests sign in memory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mossgate {

constexpr size_t kPublicKeySize = 32;
constexpr size_t kSignatureSize = 64;

enum class KeyFile {
  kRead,
  kMissing,
  // Readable or writable by others than its owner, or not owned by the
  // user the door runs as: a key others can read signs for anyone.
  kOpenToOthers,
  // Not a regular file (a link, a folder), or not a key of the right size.
  kDamaged,
  kFailed,  // any other failure; see the error number
};

class Signatures {
 public:
  virtual ~Signatures() = default;
  // Makes a new key pair, writes the secret key to path (a new file that
  // only its owner can read; an existing one is never replaced: EEXIST)
  // and gives the public key (kPublicKeySize bytes). The error number.
  virtual int MakeKeyPair(const std::string& path, std::string& public_key) = 0;
  // Reads the secret key at path into secret; error: the error number
  // behind kFailed.
  virtual KeyFile ReadSecretKey(const std::string& path, std::string& secret, int& error) = 0;
  // The signature (kSignatureSize bytes) of message by secret.
  virtual std::string Sign(std::string_view message, const std::string& secret) = 0;
  // Whether signature is public_key's over message.
  virtual bool Verify(std::string_view message, std::string_view signature, std::string_view public_key) = 0;
};

}  // namespace mossgate
