// A game directory as a sysop sets it up, and the local game started in it.
#pragma once

#include <string>

#include "pty_session.h"
#include "temp_dir.h"

namespace mossgate::e2e {

// Line 7 of MOSSGATE.CFG that turns shared play off.
inline const char kOneNodeAtATime[] = "SINGLE";

// MOSSGATE.CFG for a GAP door named bbs_name, and 200 turns a day; play is
// line 7 (none: shared play, as by default).
inline void InstallConfig(const TempDir& dir, const std::string& bbs_name, const std::string& play = "") {
  dir.Write("MOSSGATE.CFG", bbs_name + "\r\nSysop\r\nDOOR.SYS\r\nHISCORE.TXT\r\nHISCORE.ANS\r\nGAP\r\n" +
                                (play.empty() ? "" : play + "\r\n"));
  dir.Write("MOSSGATE.TRN", "200\r\n");
}

// The caller's DOOR.SYS as a host writes it for a node on standard I/O
// (COM0:, 45 minutes, ANSI, LF line ends), in the game folder or at path.
inline void WriteStdioDoorSys(const TempDir& dir, const std::string& name,
                              const std::string& path = "DOOR.SYS") {
  std::string out;
  for (int line = 1; line <= 21; ++line) {
    const char* l = "x";
    if (line == 1) l = "COM0:";
    if (line == 19) l = "45";
    if (line == 20) l = "GR";
    out += line == 10 ? name : std::string(l);
    out += "\n";
  }
  dir.Write(path, out);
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
