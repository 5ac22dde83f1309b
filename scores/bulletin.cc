#include "scores/bulletin.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "base/control_bytes.h"
#include "platform/files.h"
#include "scores/rankings.h"

namespace mossgate {

namespace {

const std::string kCsi = {kEsc, '['};
const std::string kEnd = "\r\n";
const std::string kRule(57, '\xC4');
const char kVertical = '\xB3';

std::string Blanks(int n) { return n > 0 ? std::string(static_cast<size_t>(n), ' ') : std::string(); }

std::string Right(int n) { return kCsi + std::to_string(n) + "C"; }

std::string PlainHeader() {
  std::string out;
  out += '\xDA' + kRule + '\xBF' + kEnd;
  out += kVertical + Blanks(20) + "M O S S  G A T E" + Blanks(21) + kVertical + kEnd;
  out += kVertical + Blanks(22) + "HIGH  SCORES" + Blanks(23) + kVertical + kEnd;
  out += kVertical + std::string(" #   PLAYER NAME") + Blanks(24) + "SCORE" + Blanks(4) + "SECTORS " +
         kVertical + kEnd;
  out += '\xC0' + kRule + '\xD9' + kEnd;
  return out;
}

std::string AnsiHeader() {
  std::string out;
  out += kCsi + "0;31m" + '\xDA' + kRule + '\xBF' + kEnd;
  out += kVertical + Right(20) + kCsi + "1;37;44mM O S S  G A T E" + kCsi + "0;31m" + Right(21) + kVertical +
         kEnd;
  out +=
      kVertical + Right(22) + kCsi + "1;37;44mHIGH  SCORES" + kCsi + "0;31m" + Right(23) + kVertical + kEnd;
  out += kVertical + std::string(" ") + kCsi + "1;33m#   PLAYER NAME" + Right(24) + "SCORE" + Right(4) +
         "SECTORS " + kCsi + "0;31m" + kVertical + kEnd;
  out += '\xC0' + kRule + '\xD9' + kCsi + "1m" + kEnd;
  return out;
}

// Replaced whole, so that a full disk leaves the last bulletin as it was;
// written in place where the folder takes no new file but the bulletin may
// be written (a BBS folder the door may not create files in).
int WriteBulletin(Files& files, const std::string& path, const std::string& data) {
  int err = files.Replace(path, data);
  if (err == EACCES || err == EPERM) err = files.Write(path, data);
  return err;
}

}  // namespace

void WriteBulletins(Files& files, Door& d, const GameState& g, const std::string& ansi_path,
                    const std::string& plain_path) {
  std::string plain = PlainHeader();
  std::string ansi = AnsiHeader();
  Scores scores = ComputeScores(g);
  for (const RankedRow& row : RankingOrder(scores)) {
    const Player& p = g.player(row.player);
    int32_t score = scores.Score[static_cast<size_t>(row.player)];
    std::string score_text = score == -1 ? "Dead" : std::to_string(score);
    std::string sectors = std::to_string(scores.SectorCount[static_cast<size_t>(row.player)]);
    std::string pos = std::to_string(row.position);
    int alias_gap = 35 - static_cast<int>(p.Alias.size());
    int score_gap = 11 - static_cast<int>(score_text.size());

    plain += std::string(row.position <= 9 ? "  " : " ") + pos + ".  " + p.Alias + Blanks(alias_gap) +
             score_text + Blanks(score_gap) + sectors + kEnd;
    ansi += " " + kCsi + "32m" + (row.position <= 9 ? " " : "") + pos + kCsi + "36m.  " + kCsi + "37m" +
            p.Alias + Right(alias_gap) + kCsi + "34m" + score_text + Right(score_gap) + kCsi + "36m" +
            sectors + kEnd;
  }

  // The plain file first, then the ANSI one; after a failure nothing more is
  // written. An empty path in the configuration asks for no file.
  std::string failed;
  int err = 0;
  if (!plain_path.empty() && (err = WriteBulletin(files, plain_path, plain)) != 0) failed = plain_path;
  if (failed.empty() && !ansi_path.empty() && (err = WriteBulletin(files, ansi_path, ansi)) != 0) {
    failed = ansi_path;
  }
  if (failed.empty()) return;
  d.AppendErrorLog("ERROR: " + std::to_string(static_cast<int>(LogCode::kBulletin)) +
                   "  INVOLVING: CREATING HIGH SCORES BULLETIN");
  // The log line says nothing of which file or why.
  if (d.platform().tell_sysop) {
    d.platform().tell_sysop("mossgate: cannot write the bulletin " + failed + ": " + std::strerror(err));
  }
}

}  // namespace mossgate
