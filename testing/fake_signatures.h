// Signatures in memory: a key pair is a public key that is its own secret,
// and a signature a keyed hash of the message. Good enough to tell a packet
// signed by one key from one signed by another, which is all the game's
// tests ask; the real Ed25519 is tested in os/ and end to end.
#pragma once

#include <cerrno>
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "platform/signatures.h"

namespace mossgate::testing {

class FakeSignatures : public Signatures {
 public:
  std::map<std::string, std::string> key_files;  // path -> secret
  std::set<std::string> open_to_others;          // key files others can read

  // The public key of the n-th key made (and of Key(n) itself).
  static std::string Key(int n) {
    std::string key(kPublicKeySize, 'k');
    key[0] = static_cast<char>(n);
    key[1] = static_cast<char>(n >> 8);
    return key;
  }

  int MakeKeyPair(const std::string& path, std::string& public_key) override {
    if (key_files.count(path) != 0) return EEXIST;
    public_key = Key(++made_);
    key_files[path] = public_key;
    return 0;
  }
  KeyFile ReadSecretKey(const std::string& path, std::string& secret, int& error) override {
    error = 0;
    auto it = key_files.find(path);
    if (it == key_files.end()) return KeyFile::kMissing;
    if (open_to_others.count(path) != 0) return KeyFile::kOpenToOthers;
    secret = it->second;
    return KeyFile::kRead;
  }
  std::string Sign(std::string_view message, const std::string& secret) override {
    std::string sig;
    for (uint64_t salt = 0; sig.size() < kSignatureSize; ++salt) {
      uint64_t h = 1469598103934665603ull ^ salt;
      for (char c : secret) h = (h ^ static_cast<uint8_t>(c)) * 1099511628211ull;
      for (char c : message) h = (h ^ static_cast<uint8_t>(c)) * 1099511628211ull;
      for (int i = 0; i < 8; ++i) sig += static_cast<char>(h >> (8 * i));
    }
    return sig;
  }
  bool Verify(std::string_view message, std::string_view signature, std::string_view public_key) override {
    return signature == Sign(message, std::string(public_key));
  }

 private:
  int made_ = 0;
};

}  // namespace mossgate::testing
