// A game directory as a sysop sets it up, and the local game started in it.
#pragma once

#include <string>

#include "pty_session.h"
#include "temp_dir.h"

namespace mossgate::e2e {

// MOSSGATE.CFG for a GAP door named bbs_name, and 200 turns a day.
inline void InstallConfig(const TempDir& dir, const std::string& bbs_name) {
  dir.Write("MOSSGATE.CFG", bbs_name + "\r\nSysop\r\nDOOR.SYS\r\nHISCORE.TXT\r\nHISCORE.ANS\r\nGAP\r\n");
  dir.Write("MOSSGATE.TRN", "200\r\n");
}

// `mossgate L` in the directory.
inline ProgramOptions LocalGame(const TempDir& dir) {
  ProgramOptions o;
  o.binary = MOSSGATE_BINARY;
  o.args = {"L"};
  o.working_dir = dir.path();
  return o;
}

}  // namespace mossgate::e2e
