// Where the installed door keeps the files a new game folder starts from.
#pragma once

#include <string>
#include <vector>

namespace mossgate {

// The folders to look in, in order: share/mossgate beside the binary's own
// prefix (an install anywhere, or a build tree), then the folder the build
// was configured to install to.
std::vector<std::string> SkeletonDirs();

}  // namespace mossgate
