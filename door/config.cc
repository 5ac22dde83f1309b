/*
 * Reads configuration files by line number: ReadDoorConfig has ReadConfigLines cut the file to
 * eight lines and stores them as written. Words are trimmed and put in capitals only when
 * TypeFromName or Shared compares them.
 */
#include "door/config.h"

#include "door/door.h"
#include "platform/files.h"

namespace mossgate {

int ReadConfigLines(Files& files, const std::string& name, size_t count, std::vector<std::string>& lines) {
  std::string data;
  if (int err = files.Read(name, data); err != 0) return err;
  lines = SplitTextLines(data);
  // Drops lines past count and adds empty ones, so a caller may index every line below count.
  lines.resize(count);
  return 0;
}

std::string ConfigWord(std::string_view line) {
  std::string word = UpperCase(line);
  word.erase(0, word.find_first_not_of(' '));
  // For a word of blanks only, npos + 1 wraps to 0, which is harmless on the emptied string.
  word.erase(word.find_last_not_of(' ') + 1);
  return word;
}

bool DoorConfig::TypeFromName() const {
  std::string word = ConfigWord(drop_file_type);
  return word.empty() || word == "AUTO";
}

bool DoorConfig::Shared() const { return ConfigWord(play) != kSinglePlayWord; }

int ReadDoorConfig(Files& files, const std::string& name, DoorConfig& config) {
  std::vector<std::string> lines;
  if (int err = ReadConfigLines(files, name, 8, lines); err != 0) return err;
  config.bbs_name = lines[0];
  config.sysop_name = lines[1];
  config.drop_file = lines[2];
  config.plain_bulletin = lines[3];
  config.ansi_bulletin = lines[4];
  config.drop_file_type = lines[5];
  config.play = lines[6];
  config.charset = lines[7];
  return 0;
}

}  // namespace mossgate
