/*
 * Decodes DOOR32.SYS and settles which drop file a session reads. The program parameters may
 * replace the configured path, and a name that is not found is looked up again without regard to
 * case.
 */
#include "door/door32.h"

#include <cerrno>

#include "base/saturate.h"
#include "door/door.h"
#include "platform/files.h"

namespace mossgate {

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

}  // namespace

Door32Values ParseDoor32(const std::string& data) {
  std::vector<std::string> lines = SplitTextLines(data);
  // Pads a short file with empty lines, so the fixed indexes below exist.
  lines.resize(11);
  Door32Values v;
  v.comm_type = ParseNumber(lines[0]);
  v.handle = ParseNumber(lines[1]);
  v.name = lines[5];
  v.minutes = Saturate16(ParseNumber(lines[8]));
  v.ansi = ParseNumber(lines[9]) >= 1 ? 1 : 0;
  return v;
}

int ReadDropFileAnyCase(Files& files, const std::string& path, std::string& out) {
  int err = files.Read(path, out);
  // Only a missing file starts the search; any other error is returned as it is.
  if (err != ENOENT) return err;
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  for (const std::string& entry : files.List(dir)) {
    // The first match in List's order is read. dir keeps its slash, so the two parts simply join.
    if (entry != base && SameIgnoringCase(entry, base)) return files.Read(dir + entry, out);
  }
  return err;
}

std::string DropFileFor(const std::vector<std::string>& args, const std::string& configured) {
  if (args.size() >= 2 && args[0] == "-D") return args[1];
  return configured;
}

bool LocalParameter(const std::vector<std::string>& args) {
  std::string p = args.empty() ? std::string() : args[0];
  // "/L" becomes "L", and a lone "/" becomes empty and so not local.
  if (!p.empty() && p[0] == '/') p = p.size() > 1 ? p.substr(1, 1) : std::string();
  return !p.empty() && (p[0] == 'L' || p[0] == 'l');
}

}  // namespace mossgate
