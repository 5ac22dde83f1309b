/*
 * Turns the league state into one text and back, and keeps the rolling league log. LeagueStateText
 * and ParseLeagueState mirror each other: a magic line, a line or block per record, and a closing
 * "end", with commander and letter lines in the form that packets use. The parser fills a state of
 * its own and hands it over at the end, so a refused text leaves the caller's state as it was.
 */
#include "league/league_state.h"

#include <cerrno>
#include <charconv>

#include "platform/files.h"

namespace mossgate {

namespace {

constexpr std::string_view kMagic = "MOSSGATE LEAGUE STATE 1";
constexpr std::string_view kEnd = "end";

// True when the whole of s is one number that fits T; an overflow or a trailing character refuses
// it. Leading zeros pass, which the "01" of a month needs.
template <typename T>
bool Whole(std::string_view s, T& v) {
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return !s.empty() && ec == std::errc() && ptr == s.data() + s.size();
}

bool ParseDateWord(std::string_view s, Date& d) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
  return Whole(s.substr(0, 4), d.year) && Whole(s.substr(5, 2), d.month) && Whole(s.substr(8, 2), d.day);
}

}  // namespace

BoardStandings* LeagueState::Board(const FtnAddress& a) {
  for (BoardStandings& b : boards) {
    if (b.address == a) return &b;
  }
  return nullptr;
}

// 0 for a board with no entry yet. ReadPacket refuses a sequence at or below the last one, so such
// a board can start at 1.
uint32_t LeagueState::LastSequence(const FtnAddress& a) const {
  for (const BoardStandings& b : boards) {
    if (b.address == a) return b.sequence;
  }
  return 0;
}

std::string LeagueStateText(const LeagueState& s) {
  std::string out(kMagic);
  out += "\nsent " + std::to_string(s.sent) + " " + std::to_string(s.history_sent) + "\n";
  for (const BoardStandings& b : s.boards) {
    out += "board " + b.address.Text() + " " + std::to_string(b.sequence) + " " + DateText(b.date) + "\n";
    for (const Standing& c : b.standings) out += CommanderLine(c);
  }
  for (const LeagueWinner& w : s.winners) out += "winner " + w.board.Text() + " " + w.text + "\n";
  for (const ArrivedLetter& a : s.inbox) out += "inbox\n" + LetterText(a.letter, a.from_board);
  for (const LeagueLetter& l : s.outbox) out += "outbox\n" + LetterText(l, l.to_board);
  out += kEnd;
  out += "\n";
  return out;
}

bool ParseLeagueState(std::string_view text, LeagueState& state) {
  LeagueState s;
  std::vector<std::string_view> lines = TextLines(text);
  // The closing "end" shows that the text was not cut off at a line end.
  if (lines.size() < 3 || lines.front() != kMagic || lines.back() != kEnd) return false;
  BoardStandings* board = nullptr;
  for (size_t i = 1; i + 1 < lines.size(); ++i) {
    std::string_view rest;
    if (SplitWord(lines[i], "sent", rest)) {
      std::vector<std::string_view> w = Pieces(rest, ' ');
      if (w.size() != 2 || !Whole(w[0], s.sent) || !Whole(w[1], s.history_sent)) return false;
    } else if (SplitWord(lines[i], "board", rest)) {
      std::vector<std::string_view> w = Pieces(rest, ' ');
      BoardStandings b;
      std::optional<FtnAddress> a = w.size() == 3 ? ParseFtnAddress(w[0]) : std::nullopt;
      // A second entry for an address refuses the file, since Board and LastSequence stop at the
      // first match.
      if (!a || !Whole(w[1], b.sequence) || !ParseDateWord(w[2], b.date) || s.Board(*a) != nullptr)
        return false;
      b.address = *a;
      s.boards.push_back(std::move(b));
      // push_back may move the vector's elements, so the pointer is taken anew after each one; the
      // commander lines that follow go to this board.
      board = &s.boards.back();
    } else if (SplitWord(lines[i], "commander", rest)) {
      Standing c;
      if (board == nullptr || !ParseCommander(rest, c)) return false;
      board->standings.push_back(std::move(c));
    } else if (SplitWord(lines[i], "winner", rest)) {
      size_t blank = rest.find(' ');
      std::optional<FtnAddress> a = ParseFtnAddress(rest.substr(0, blank));
      if (!a || blank == std::string_view::npos) return false;
      s.winners.push_back({*a, std::string(rest.substr(blank + 1))});
    } else if (lines[i] == "inbox" || lines[i] == "outbox") {
      bool in = lines[i] == "inbox";
      // Steps from the marker to the letter's header line, which must lie before the closing
      // "end".
      if (++i + 1 >= lines.size()) return false;
      LeagueLetter l;
      FtnAddress a;
      if (!ParseLetter(lines, i, l, a)) return false;
      if (in) {
        s.inbox.push_back({a, std::move(l)});
      } else {
        l.to_board = a;
        s.outbox.push_back(std::move(l));
      }
    } else {
      return false;
    }
  }
  state = std::move(s);
  return true;
}

StateRead ReadLeagueState(Files& files, LeagueState& state, int& error) {
  std::string text;
  error = files.Read(kLeagueStateFile, text);
  if (error == ENOENT) {
    error = 0;
    state = LeagueState();
    return StateRead::kNone;
  }
  if (error != 0) return StateRead::kFailed;
  return ParseLeagueState(text, state) ? StateRead::kRead : StateRead::kDamaged;
}

int WriteLeagueState(Files& files, const LeagueState& state) {
  return files.Replace(kLeagueStateFile, LeagueStateText(state));
}

int AddToLeagueLog(Files& files, const std::vector<std::string>& lines) {
  if (lines.empty()) return 0;
  std::string old;
  int err = files.Read(kLeagueLogFile, old);
  if (err != 0 && err != ENOENT) return err;
  std::vector<std::string_view> kept = TextLines(old);
  size_t total = kept.size() + lines.size();
  // With 499 lines kept and 3 new ones the total is 502, so the 2 oldest go. With 10 kept and 600
  // new, drop is 110: no old line stays and the new ones start at index 100.
  size_t drop = total > kLeagueLogLines ? total - kLeagueLogLines : 0;
  std::string out;
  for (size_t i = drop; i < kept.size(); ++i) out += std::string(kept[i]) + "\n";
  for (size_t i = drop > kept.size() ? drop - kept.size() : 0; i < lines.size(); ++i) out += lines[i] + "\n";
  return files.Replace(kLeagueLogFile, out);
}

}  // namespace mossgate
