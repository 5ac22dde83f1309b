/*
 * Keeps the date each player last played in a small text file, rewritten as a whole on each
 * record. RecordLastPlayed reads the old dates, sets today's and writes back only names still in
 * the game.
 */
#include "state/last_played.h"

#include <cstdio>
#include <set>

#include "base/text.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace mossgate {

std::map<std::string, std::string> ReadLastPlayed(Files& files) {
  std::map<std::string, std::string> dates;
  std::string data;
  if (files.Read(kLastPlayedFile, data) != 0) return dates;
  for (const std::string& line : SplitLines(data)) {
    size_t space = line.find(' ');
    // The first space ends the date, so names may contain spaces. Lines without a name are
    // skipped.
    if (space == std::string::npos || space + 1 >= line.size()) continue;
    dates[line.substr(space + 1)] = line.substr(0, space);
  }
  return dates;
}

int RecordLastPlayed(Files& files, const GameState& g, const std::string& name, const Date& today) {
  std::map<std::string, std::string> dates = ReadLastPlayed(files);
  char date[16];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", today.year % 10000, today.month % 100, today.day % 100);
  dates[name] = date;
  std::set<std::string> names;
  for (int p = 1; p <= MaxPlayers; ++p) names.insert(g.player(p).UserName);
  std::string out;
  for (const auto& [who, when] : dates) {
    // Free slots put an empty name into the set, so that is excluded separately.
    if (names.count(who) != 0 && !who.empty()) out += when + " " + who + "\r\n";
  }
  return files.Replace(kLastPlayedFile, out);
}

}  // namespace mossgate
