// The configuration files of a game folder: plain text read by line number,
// CR LF or LF line ends, a missing line read as empty. MOSSGATE.CFG is the
// door's; other files of this kind read their lines the same way.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace mossgate {

class Files;

inline const char* const kConfigFile = "MOSSGATE.CFG";

// Line 7 of MOSSGATE.CFG: this word there, in any case and between blanks,
// turns shared play off, so that one caller at a time plays.
inline const char* const kSinglePlayWord = "SINGLE";

// A word of a configuration line as the door compares it: in capitals,
// without the blanks around it (sysops type "door32" and "Single ").
std::string ConfigWord(std::string_view line);

// The first count lines of a configuration file, missing ones empty. The
// read's error number (0 when read); lines is untouched on an error.
[[nodiscard]] int ReadConfigLines(Files& files, const std::string& name, size_t count,
                                  std::vector<std::string>& lines);

// MOSSGATE.CFG, a field a line. Every line may be missing or empty; what
// the door makes of an empty one is beside it.
struct DoorConfig {
  std::string bbs_name;    // 1: shown on the title screen and at the goodbye
  std::string sysop_name;  // 2: shown on the title screen
  // 3: the drop file the BBS writes; -D PATH on the command line wins.
  // Empty: every door session needs -D PATH.
  std::string drop_file;
  std::string plain_bulletin;  // 4: empty writes no plain bulletin
  std::string ansi_bulletin;   // 5: empty writes no ANSI bulletin
  // 6: the drop-file type as written (any case); empty or AUTO takes the
  // type of the name given with -D PATH.
  std::string drop_file_type;
  // 7: as written: kSinglePlayWord for one caller at a time, anything else
  // (a missing line too) for shared play.
  std::string play;
  // 8: optional: the character set of callers' terminals where the host
  // names none (CP437, UTF8 or AUTO); empty or another word: CP437.
  std::string charset;

  // Line 6 leaves the type to the drop file's name.
  bool TypeFromName() const;
  // Line 7 leaves shared play on.
  bool Shared() const;
};

// Reads MOSSGATE.CFG (or the file of that layout named); the read's error
// number. On an error config keeps its defaults: every line empty.
[[nodiscard]] int ReadDoorConfig(Files& files, const std::string& name, DoorConfig& config);

}  // namespace mossgate
