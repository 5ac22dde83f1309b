/*
 * Lists candidate folders, those found from the running binary's path ahead of the configured one.
 */
#include "os/skeleton_dir.h"

#include <climits>
#include <cstdlib>
#include <string>

#ifndef MOSSGATE_DATADIR
#define MOSSGATE_DATADIR "/usr/local/share/mossgate"
#endif

namespace mossgate {

std::vector<std::string> SkeletonDirs() {
  std::vector<std::string> dirs;
  char exe[PATH_MAX];
  if (realpath("/proc/self/exe", exe) != nullptr) {
    std::string bin(exe);
    // From /opt/x/bin/mossgate this leaves /opt/x/bin, so the candidates become
    // /opt/x/share/mossgate and /opt/x/bin/share/mossgate.
    bin = bin.substr(0, bin.rfind('/'));
    // PREFIX/bin/mossgate, and build/mossgate with build/share/mossgate.
    dirs.push_back(bin.substr(0, bin.rfind('/')) + "/share/mossgate");
    dirs.push_back(bin + "/share/mossgate");
  }
  dirs.push_back(MOSSGATE_DATADIR);
  return dirs;
}

}  // namespace mossgate
