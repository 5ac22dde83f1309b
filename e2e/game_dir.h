// A game directory as a sysop sets it up, and the local game started in it.
#pragma once

#include <string>

#include "pty_session.h"
#include "temp_dir.h"

namespace mossgate::e2e {

// Line 7 of MOSSGATE.CFG that turns shared play off.
inline const char kOneNodeAtATime[] = "SINGLE";

// What a test's game folder starts with beside the configuration.
enum class Intro {
  kShipped,  // the intro screens and instructions that ship in game/
  kWelcome,  // one line of welcome as both intro screens
  kNone,     // no screens at all
};

// A game folder as a sysop sets it up; each test names what it needs.
struct GameSetup {
  std::string bbs = "MossGate Test BBS";
  std::string drop_file = "DOOR.SYS";  // line 3
  std::string bulletins = "HISCORE";   // lines 4 and 5: its .TXT and .ANS
  std::string type = "GAP";            // line 6
  std::string play = "";               // line 7; none: shared play, as by default
  int turns = 200;                     // MOSSGATE.TRN
  Intro intro = Intro::kShipped;
};

// Writes MOSSGATE.CFG, MOSSGATE.TRN and the intro screens into dir.
inline void InstallGame(const TempDir& dir, const GameSetup& g = {}) {
  dir.Write("MOSSGATE.CFG", g.bbs + "\r\nSysop\r\n" + g.drop_file + "\r\n" + g.bulletins + ".TXT\r\n" +
                                g.bulletins + ".ANS\r\n" + g.type + "\r\n" +
                                (g.play.empty() ? "" : g.play + "\r\n"));
  dir.Write("MOSSGATE.TRN", std::to_string(g.turns) + "\r\n");
  switch (g.intro) {
    case Intro::kShipped: dir.InstallShippedTexts(); break;
    case Intro::kWelcome:
      for (const char* name : {"MOSSGATE.ANS", "MOSSGATE.ASC"}) dir.Write(name, "Welcome, commander.\r\n");
      break;
    case Intro::kNone: break;
  }
}

// The configuration and turns alone, for a GAP door named bbs_name.
inline void InstallConfig(const TempDir& dir, const std::string& bbs_name, const std::string& play = "") {
  InstallGame(dir, {.bbs = bbs_name, .play = play, .intro = Intro::kNone});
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
