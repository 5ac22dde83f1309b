// The signatures seam over libsodium's Ed25519. The secret key file holds
// the key's 32-byte seed as 64 hex digits and a line end.
#pragma once

#include "platform/signatures.h"

namespace mossgate {

class SodiumSignatures : public Signatures {
 public:
  // Each call ends the program when libsodium cannot start (no source of
  // randomness).
  int MakeKeyPair(const std::string& path, std::string& public_key) override;
  KeyFile ReadSecretKey(const std::string& path, std::string& secret, int& error) override;
  std::string Sign(std::string_view message, const std::string& secret) override;
  bool Verify(std::string_view message, std::string_view signature, std::string_view public_key) override;

 private:
  static void Start();
};

}  // namespace mossgate
