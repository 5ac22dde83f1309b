/*
 * Gives each test its own directory on disk: the constructor creates it, the file methods work on
 * names below it, and the destructor deletes the tree.
 */
#include "temp_dir.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace mossgate::e2e {

TempDir::TempDir() {
  std::string tmpl = "/tmp/mossgate-e2e-XXXXXX";
  // mkdtemp replaces the X's in place, so tmpl holds the real path only after this call.
  if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload reports failure without throwing filesystem errors out of the
  // destructor.
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::Write(const std::string& name, const std::string& data) const {
  std::ofstream out(PathOf(name), std::ios::binary | std::ios::trunc);
  out << data;
  if (!out) throw std::runtime_error("cannot write " + PathOf(name));
}

std::string TempDir::Read(const std::string& name) const {
  std::ifstream in(PathOf(name), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool TempDir::Exists(const std::string& name) const { return std::filesystem::exists(PathOf(name)); }

void TempDir::InstallShippedTexts() const {
  for (const char* name : {"MOSSGATE.ANS", "MOSSGATE.ASC", "MOSSGATE.DOC"}) {
    std::ifstream in(std::string(MOSSGATE_SOURCE_DIR) + "/game/" + name, std::ios::binary);
    std::ostringstream data;
    data << in.rdbuf();
    // An absent or empty source stops the test here.
    if (!in || data.str().empty()) throw std::runtime_error(std::string("missing shipped file ") + name);
    Write(name, data.str());
  }
}

}  // namespace mossgate::e2e
