/*
 * Ties a session to the league of boards: exchanges packets at the start, shows the standings,
 * carries letters between commanders and writes the league's bulletins. LeagueAtStart has to run
 * first, since it sets s.league, and the other entry points do nothing while that name is empty.
 * Screens are drawn from a copy of the league state. A change reads the state again inside a
 * commit, because that copy may be old by the time the caller has answered.
 */
#include "flow/league_play.h"

#include "door/palette.h"
#include "empire/messages.h"
#include "league/exchange.h"
#include "league/standings.h"
#include "platform/files.h"
#include "platform/signatures.h"

namespace mossgate {

namespace {

// Upper limits for the rows ShowLeague draws; the bulletins are handed the whole table.
constexpr size_t kScreenCommanders = 12;
constexpr size_t kScreenBoards = 5;
constexpr size_t kScreenWinners = 3;

// The league file in order; false (and nothing shown) otherwise: the sysop
// learns of a faulty one from mossgate check and the league's log.
bool ReadSessionLeague(Session& s, League& league) {
  // Without signatures there is no league, even if its file is good. EnvOf relies on this test.
  if (s.platform.signatures == nullptr) return false;
  std::vector<std::string> faults;
  return ReadLeague(s.platform.files, league, faults) == LeagueRead::kRead;
}

// Dereferences the signatures pointer, so call it only after ReadSessionLeague has returned true.
LeagueEnv EnvOf(Session& s) { return LeagueEnv{s.platform.files, *s.platform.signatures, s.platform.clock}; }

// Drops the result of the read, so a caller cannot tell a failed read from an empty state. Use it
// for showing and for early checks, never as the base of a state that is written back.
LeagueState StateOf(Session& s) {
  LeagueState state;
  int err = 0;
  (void)ReadLeagueState(s.platform.files, state, err);
  return state;
}

// Letters to one commander of a board, and in all, that wait to go.
bool RoomToSend(const LeagueState& state, const std::string& to, const FtnAddress& board) {
  // A mailbox is the alias and the board together, so the same alias on another board is counted
  // apart. Both limits are strict because the new letter is not yet in the outbox: with
  // kMailboxSize - 1 waiting there is room for one more, with kMailboxSize there is none.
  int mine = 0;
  for (const LeagueLetter& l : state.outbox) mine += l.to == to && l.to_board == board ? 1 : 0;
  return mine < kMailboxSize && state.outbox.size() < static_cast<size_t>(kMessageFileSize);
}

void EnterLeagueMessage(Session& s, const League& league) {
  Door& d = s.door;
  d.DoorNewLines(2);
  for (size_t i = 0; i < league.members.size(); ++i) {
    d.DoorColor(kLightGreen);
    d.DoorWriteNum(static_cast<int32_t>(i + 1));
    d.DoorColor(kYellow);
    d.DoorWriteLn(".  " + league.members[i].board);
  }
  d.DoorNewLines(1);
  d.DoorWrite("Enter # of the board to send to: ");
  int32_t n = ParseNumber(d.DoorGetLine());
  // Numbers on the screen start at 1: with three boards, 1 to 3 pass and become indexes 0 to 2.
  // Without the test for n < 1, a 0 would pass the size test and index before the first member.
  if (n < 1 || static_cast<size_t>(n) > league.members.size()) {
    d.DoorNewLines(2);
    d.DoorWriteLn("Sorry, but that is not a choice.");
    return;
  }
  const LeagueMember& board = league.members[static_cast<size_t>(n - 1)];
  d.DoorNewLines(1);
  d.DoorWrite("Enter the alias of the commander on " + board.board + ": ");
  std::string to = d.DoorGetLine().substr(0, kAliasMax);
  // An empty line and one of blanks both give npos. Whether the other board has such a commander
  // is not checked here.
  if (to.find_first_not_of(' ') == std::string::npos || to == EmptyInput) {
    d.DoorNewLines(2);
    d.DoorWriteLn("Sorry, but that is not a choice.");
    return;
  }
  // Asked before the editor opens, so that nobody types a letter there is no room for. The check
  // inside the commit is the one that decides.
  if (!RoomToSend(StateOf(s), to, board.address)) {
    d.DoorNewLines(2);
    d.DoorWriteLn(kMessageFileFull);
    return;
  }
  std::optional<MessageLines> typed = EditMessage(s);
  if (!typed) return;
  LeagueLetter letter{s.me().Alias, to, board.address, {}};
  for (int i = 0; i < typed->count; ++i) {
    if (typed->lines[static_cast<size_t>(i)] != EmptyInput)
      letter.lines.push_back(typed->lines[static_cast<size_t>(i)]);
  }
  // Reads the state anew, as other letters may have been stored during the typing. A damaged or
  // failed read must stop here, or the write would replace the waiting letters with this one
  // alone. Commit, unlike CommitForNode, stores nothing for a session that has lost its commander.
  bool stored = s.Commit([&](GameChange&) {
    LeagueState state;
    int err = 0;
    StateRead read = ReadLeagueState(s.platform.files, state, err);
    if (read == StateRead::kDamaged || read == StateRead::kFailed || !RoomToSend(state, to, board.address))
      return false;
    state.outbox.push_back(letter);
    return WriteLeagueState(s.platform.files, state) == 0;
  });
  d.DoorWriteLn(stored ? "Message Saved... it goes with the next league packet."
                       : "Sorry, your message cannot be stored now.");
}

}  // namespace

// Sends only on a new day but receives at every start, sending first. A failed report goes to the
// league's log and stops neither the receiving nor the session. When the league cannot be read,
// s.league is left as it was.
void LeagueAtStart(Session& s, bool new_day) {
  League league;
  if (!ReadSessionLeague(s, league)) return;
  s.league = league.name;
  s.CommitForNode([&](GameChange& c) {
    LeagueEnv env = EnvOf(s);
    if (new_day) {
      LeagueReport sent = SendPacket(env, league, c.game());
      if (sent.failed) (void)AddToLeagueLog(s.platform.files, sent.lines);
    }
    LeagueReport taken = ReceivePackets(env, league);
    if (taken.failed) (void)AddToLeagueLog(s.platform.files, taken.lines);
  });
}

void WriteLeagueMenuLine(Session& s) {
  if (s.league.empty()) return;
  Door& d = s.door;
  d.DoorColor(kYellow);
  d.DoorWrite("[");
  d.DoorColor(kLightGreen);
  d.DoorWrite(std::string(1, kLeagueKey));
  d.DoorColor(kYellow);
  d.DoorWriteLn("]ross-BBS League: " + s.league);
}

void ShowLeague(Session& s) {
  League league;
  if (s.league.empty() || !ReadSessionLeague(s, league)) return;
  Door& d = s.door;
  LeagueTable t = MakeLeagueTable(league, StateOf(s), s.game);
  d.DoorClearScreen();
  d.DoorColor(kLightCyan);
  d.DoorCenter("LEAGUE: " + league.name);
  d.DoorNewLines(2);
  d.DoorColor(kYellow);
  d.DoorWriteLn(" #   Commander                           Board                  Score Sectors");
  for (size_t i = 0; i < t.commanders.size() && i < kScreenCommanders; ++i) {
    const LeagueRow& r = t.commanders[i];
    d.DoorColor(kLightCyan);
    d.DoorWrite(LeagueNumber(static_cast<int32_t>(i + 1), 2) + ".  ");
    d.DoorColor(kWhite);
    d.DoorWrite(LeagueColumn(r.commander.alias, 36));
    d.DoorColor(kLightGreen);
    d.DoorWrite(LeagueColumn(r.board, 20));
    d.DoorColor(kWhite);
    // "   Dead" is seven characters, the width asked for the score, so the sectors stay in their
    // column.
    d.DoorWriteLn((r.commander.destroyed ? std::string("   Dead") : LeagueNumber(r.commander.score, 7)) +
                  LeagueNumber(r.commander.sectors, 8));
  }
  d.DoorNewLines(1);
  d.DoorColor(kYellow);
  d.DoorWriteLn(" Boards by their best commanders");
  for (size_t i = 0; i < t.boards.size() && i < kScreenBoards; ++i) {
    d.DoorColor(kLightCyan);
    d.DoorWrite(LeagueNumber(static_cast<int32_t>(i + 1), 2) + ".  ");
    d.DoorColor(kLightGreen);
    d.DoorWrite(LeagueColumn(t.boards[i].board, 36));
    d.DoorColor(kWhite);
    d.DoorWriteLn(LeagueNumber(t.boards[i].best, 7) + "  " + t.boards[i].commander);
  }
  for (size_t i = 0; i < t.winners.size() && i < kScreenWinners; ++i) {
    d.DoorColor(kLightGreen);
    d.DoorWrite(" " + t.winners[i].first + ": ");
    d.DoorColor(kWhite);
    d.DoorWriteLn(t.winners[i].second);
  }
  d.DoorNewLines(1);
  d.DoorColor(kYellow);
  d.DoorWrite("[M]ail a commander of another board, or <ENTER> to go back: ");
  std::string answer = d.DoorReadLine();
  if (!answer.empty() && answer[0] == 'M') EnterLeagueMessage(s, league);
}

// Shows the first letter to this alias and returns true only if it was then deleted and the state
// stored. A caller repeating until false thus sees two letters in two calls, and a failed write
// ends the loop instead of showing the same letter again.
bool ScanLeagueMail(Session& s) {
  if (s.league.empty()) return false;
  League league;
  if (!ReadSessionLeague(s, league)) return false;
  LeagueState state = StateOf(s);
  const std::string& alias = s.me().Alias;
  auto it = std::find_if(state.inbox.begin(), state.inbox.end(),
                         [&](const ArrivedLetter& a) { return a.letter.to == alias; });
  if (it == state.inbox.end()) return false;
  ArrivedLetter shown = *it;
  const LeagueMember* from = league.Member(shown.from_board);
  Door& d = s.door;
  d.DoorNewLines(2);
  d.DoorColor(kYellow);
  d.DoorWrite("League Message From ");
  d.DoorColor(kLightRed);
  d.DoorWrite(shown.letter.from);
  d.DoorColor(kYellow);
  d.DoorWrite(" of ");
  d.DoorColor(kLightGreen);
  // A board no longer among the members has no name to show, so its address stands in.
  d.DoorWriteLn(from != nullptr ? from->board : shown.from_board.Text());
  d.DoorColor(kLightGreen);
  d.DoorWriteLn(std::string(73, '-'));
  d.DoorColor(kYellow);
  for (const std::string& line : shown.letter.lines) d.DoorWriteLn(line);
  d.DoorNewLines(1);
  d.DoorPause();
  // Deleted once shown, from the state as it is now.
  return s.CommitForNode([&](GameChange&) {
    LeagueState now;
    int err = 0;
    if (ReadLeagueState(s.platform.files, now, err) != StateRead::kRead) return false;
    for (auto l = now.inbox.begin(); l != now.inbox.end(); ++l) {
      // Found again by content, not position, since the inbox may have changed during the pause.
      // Of two identical letters only one goes; the return must follow the erase, which
      // invalidates the iterator.
      if (l->letter == shown.letter && l->from_board == shown.from_board) {
        now.inbox.erase(l);
        return WriteLeagueState(s.platform.files, now) == 0;
      }
    }
    return false;
  });
}

void WriteLeagueBulletins(Session& s, const std::string& ansi_path, const std::string& plain_path) {
  League league;
  if (s.league.empty() || !ReadSessionLeague(s, league)) return;
  LeagueTable t = MakeLeagueTable(league, StateOf(s), s.game);
  for (auto [path, ansi] :
       {std::pair{LeagueBulletinPath(ansi_path), true}, {LeagueBulletinPath(plain_path), false}}) {
    // An empty path means this bulletin is not wanted. A failed write is logged and the loop goes
    // on, so one bad path does not cost the other bulletin.
    if (path.empty()) continue;
    std::string text = ansi ? LeagueAnsiBulletin(league, t) : LeaguePlainBulletin(league, t);
    if (int err = s.platform.files.Replace(path, text); err != 0)
      s.door.DoorLogError(LogCode::kFileFailure, path);
  }
}

}  // namespace mossgate
