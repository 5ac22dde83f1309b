#include "scores/bulletin.h"

#include <string>

#include "platform/files.h"
#include "scores/rankings.h"

namespace mossgate {

namespace {

const std::string kEsc = "\x1b";
const std::string kEnd = "\r\n";
const std::string kRule(57, '\xC4');
const char kVertical = '\xB3';

std::string Blanks(int n) { return n > 0 ? std::string(static_cast<size_t>(n), ' ') : std::string(); }

std::string Right(int n) { return kEsc + "[" + std::to_string(n) + "C"; }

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
  out += kEsc + "[0;31m" + '\xDA' + kRule + '\xBF' + kEnd;
  out += kVertical + Right(20) + kEsc + "[1;37;44mM O S S  G A T E" + kEsc + "[0;31m" + Right(21) +
         kVertical + kEnd;
  out +=
      kVertical + Right(22) + kEsc + "[1;37;44mHIGH  SCORES" + kEsc + "[0;31m" + Right(23) + kVertical + kEnd;
  out += kVertical + std::string(" ") + kEsc + "[1;33m#   PLAYER NAME" + Right(24) + "SCORE" + Right(4) +
         "SECTORS " + kEsc + "[0;31m" + kVertical + kEnd;
  out += '\xC0' + kRule + '\xD9' + kEsc + "[1m" + kEnd;
  return out;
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
    ansi += " " + kEsc + "[32m" + (row.position <= 9 ? " " : "") + pos + kEsc + "[36m.  " + kEsc + "[37m" +
            p.Alias + Right(alias_gap) + kEsc + "[34m" + score_text + Right(score_gap) + kEsc + "[36m" +
            sectors + kEnd;
  }

  // The plain file first, then the ANSI one; after a failure nothing more is
  // written. An empty path in the configuration asks for no file.
  bool failed = false;
  if (!plain_path.empty()) failed = files.Write(plain_path, plain) != 0;
  if (!failed && !ansi_path.empty()) failed = files.Write(ansi_path, ansi) != 0;
  if (failed) d.AppendErrorLog("ERROR: 20  INVOLVING: CREATING HIGH SCORES BULLETIN");
}

}  // namespace mossgate
