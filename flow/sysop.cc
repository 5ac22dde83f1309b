/*
 * Carries out the commands a sysop runs on a game folder: setting one up, starting a new galaxy,
 * listing and removing players, checking the files and running the league. All of it goes through
 * the SysopPlatform handed in: findings go to out, errors to err, and the command's result is an
 * exit status of 0 or 1. A reset or a removal asks its question first, then takes the game lock,
 * gathers its changes in one FileChanges and commits them together; what was read for the question
 * is not what gets written. The player list and the folder check want the lock too, but go on
 * without it when a session holds it. The folder check hands one Report through its steps, and the
 * faults counted there decide its exit status.
 */
#include "flow/sysop.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include "base/text.h"
#include "days/maintenance.h"
#include "days/winner.h"
#include "door/caller_charset.h"
#include "door/config.h"
#include "door/door.h"
#include "door/drop_file.h"
#include "empire/messages.h"
#include "empire/store.h"
#include "flow/main_program.h"
#include "league/exchange.h"
#include "league/league_file.h"
#include "league/league_state.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/game_lock.h"
#include "platform/program_exit.h"
#include "platform/signatures.h"
#include "scores/rankings.h"
#include "state/file_changes.h"
#include "state/game_state.h"
#include "state/last_played.h"
#include "state/node_registry.h"
#include "state/slots.h"

namespace mossgate {

namespace {

// The files of one game: what a reset replaces and a backup keeps.
const char* const kGameParts[] = {kGameFile, kCloakFile, kMessageFile, kLastPlayedFile};

// error is an errno value, as the file and lock calls used here return it. The text is copied into
// a string at once, because strerror may use the same buffer again at its next call.
std::string Reason(int error) { return std::strerror(error); }

// A text that fills its column still gets one blank, so two columns cannot run together: "ok" at
// width 6 gets four blanks, while a 13-character name at width 13 comes out 14 long and pushes the
// rest of its line along by one.
std::string Padded(const std::string& text, size_t width) {
  return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

// What the sysop's terminal shows on one line.
constexpr size_t kReportWidth = 80;

// text broken at blanks into lines of at most kReportWidth, each after the
// first indented by indent; a word longer than a line stays whole.
std::string Wrapped(const std::string& text, size_t indent) {
  // line gathers words until the next one would not fit; out holds the finished lines. An empty
  // out therefore marks the first line, the one without an indent.
  std::string out, line;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(start, end - start);
    size_t lead = out.empty() ? 0 : indent;
    // The 1 is the blank before the word. With an indent of 19, a line of 55 characters still
    // takes a word of 5 (19 + 55 + 1 + 5 = 80), but a word of 6 starts a new line. An empty line
    // takes a word of any length, which is what keeps a long one whole.
    if (!line.empty() && lead + line.size() + 1 + word.size() > kReportWidth) {
      out += std::string(lead, ' ') + line + "\n";
      line.clear();
    }
    // Two blanks in a row give an empty word, which adds just its blank. So the columns Padded
    // made inside text keep their width; only blanks where a line starts are lost.
    line += (line.empty() ? "" : " ") + word;
    start = end + 1;
  }
  // The last line has not been written by the loop. It is added even when text is empty, so the
  // result ends in a newline in every case.
  out += std::string(out.empty() ? 0 : indent, ' ') + line + "\n";
  return out;
}

// A game operation that ends the program on a file failure (the door's own
// rule) ends the command instead, with the reason.
template <typename F>
int Guarded(SysopPlatform& p, const std::string& what, F f) {
  // When nothing is thrown, the value f returns is the exit status. Only these two exceptions are
  // turned into a message and a 1; another kind passes through to the caller.
  try {
    return f();
  } catch (const ProgramExit& e) {
    // The status a ProgramExit carries is read as an errno value here.
    p.err("mossgate: " + what + ": " + Reason(e.status) + "\n");
    return 1;
  } catch (const DamagedGameFile& e) {
    p.err(std::string("mossgate: ") + kGameFile + " is damaged: " + Reason(e.error) + "\n");
    return 1;
  }
}

// kHeld: this command has the lock. kBusy: another still had it when the wait ran out. kFailed:
// the lock could not be tried at all, and TakeLock has already said why.
enum class Lock { kHeld, kBusy, kFailed };

// Takes the game lock, waiting while a session holds it.
Lock TakeLock(SysopPlatform& p) {
  // waited counts the milliseconds slept. The lock is tried before the limit is looked at, so a
  // limit of 0 still gives one try, and the last sleep is followed by a try: a limit of 300 would
  // mean four tries and three sleeps.
  for (int waited = 0;; waited += 100) {
    int err = p.lock.TryLock();
    if (err == 0) return Lock::kHeld;
    // EWOULDBLOCK says that another process holds the lock, which waiting can cure. Any other
    // error would be the same after the wait, so it ends the command at once.
    if (err != EWOULDBLOCK) {
      p.err("mossgate: cannot take the game lock MOSSGATE.LCK: " + Reason(err) + "\n");
      return Lock::kFailed;
    }
    // No message here: the two callers take a busy lock differently, one as a refusal and one as a
    // remark, and each words it for itself.
    if (waited >= kSysopLockWaitMs) return Lock::kBusy;
    p.clock.DelayMs(100);
  }
}

// Every command but init runs in a game folder; without one it would only
// leave a lock file behind.
bool InGameFolder(SysopPlatform& p) {
  if (p.files.Exists(kConfigFile)) return true;
  p.err(std::string("mossgate: this folder holds no game (no ") + kConfigFile +
        "); run the command in the game folder, or set one up with: mossgate init DIR\n");
  return false;
}

// For a command that changes the game: the lock, or a word why not.
bool LockForChange(SysopPlatform& p) {
  if (!InGameFolder(p)) return false;
  // A busy lock is a refusal here, because what the session holds in memory and what this command
  // would write could overwrite each other. For kFailed the reason is already on err.
  switch (TakeLock(p)) {
    case Lock::kHeld: return true;
    case Lock::kBusy:
      p.err(
          "mossgate: a session is playing in this folder (MOSSGATE.LCK is held); nothing was changed. "
          "Try again when it has ended.\n");
      return false;
    case Lock::kFailed: return false;
  }
  return false;
}

// For a command that only reads: the lock when it can be had, and then a
// save that a crash cut short is completed first; else the files are read
// as the session last saved them.
bool LockForReading(SysopPlatform& p) {
  if (!InGameFolder(p)) return false;
  switch (TakeLock(p)) {
    case Lock::kHeld:
      // With the lock held no session is in the middle of a save, so a journal found now belongs
      // to one that was cut short. It has to be dealt with before the caller reads the files, or
      // the caller could see some of them old and some new.
      return Guarded(p, "cannot complete the save that was cut short", [&] {
               switch (CompleteInterruptedChanges(p.files)) {
                 case JournalFound::kNone: break;
                 case JournalFound::kCompleted:
                   p.out(std::string("A save that was cut short (") + kJournalFile +
                         ") has been completed.\n");
                   break;
                 case JournalFound::kDropped:
                   p.out(std::string(kJournalFile) +
                         " was not a whole save and was dropped; no file was changed.\n");
                   break;
               }
               // Guarded expects an exit status. All three outcomes above are fine for a reader
               // and give 0; only an exception makes it 1 and this function false.
               return 0;
             }) == 0;
    // The caller gets true without holding the lock, so whatever runs after LockForReading must
    // not write game files. A journal is left alone in this case, as the session may still be at
    // work on it.
    case Lock::kBusy: p.out("A session is playing now: this is the game as it last saved it.\n"); return true;
    case Lock::kFailed: return false;
  }
  return false;
}

// The stored game; false (and a word) when there is none or it is damaged.
bool ReadGame(SysopPlatform& p, GameState& g) {
  // g is filled from the game record alone and only on success; on false it keeps what it held.
  // That is enough to show names and count sectors, but a caller that means to save g must load it
  // with LoadGame, since the cloak days are in another file.
  GameRecord record;
  int error = 0;
  if (!ReadGameRecord(p.files, record, error)) {
    // A failed read with error still 0 means that there is no game file. That is normal before the
    // first session, so the word goes to out and not to err. EIO is how a file too short for a
    // record is reported.
    if (error != 0) {
      p.err(std::string("mossgate: ") + kGameFile + " cannot be read: " +
            (error == EIO ? std::string("shorter than a game record") : Reason(error)) + "\n");
    } else {
      p.out(std::string("No game yet: the first session creates ") + kGameFile + ".\n");
    }
    return false;
  }
  record.ToState(g);
  return true;
}

// The whole file passes through memory. When the read fails, the target is not touched; either way
// the result is an errno value, 0 for success.
int CopyFile(Files& files, const std::string& from, const std::string& to) {
  std::string data;
  int err = files.Read(from, data);
  return err != 0 ? err : files.Replace(to, data);
}

}  // namespace

// Works in three steps: find a skeleton, make the folders down to dir, then copy what dir does not
// have yet. It needs no lock, since a folder that already holds a configuration is turned away
// before anything is written.
int InitGameFolder(SysopPlatform& p, const std::vector<std::string>& skeletons, const std::string& dir) {
  std::string skeleton;
  for (const std::string& s : skeletons) {
    // The first folder in the list that has a configuration wins. Once skeleton is set, the later
    // ones are not even looked at.
    if (skeleton.empty() && p.files.Exists(s + "/" + kConfigFile)) skeleton = s;
  }
  if (skeleton.empty()) {
    std::string looked;
    for (const std::string& s : skeletons) looked += " " + s;
    p.err("mossgate: cannot find the game skeleton; looked in" + looked + "\n");
    return 1;
  }
  // A game folder is one with a configuration, as for every other command;
  // a game file without one is kept, as every file already there is.
  if (p.files.Exists(dir + "/" + kConfigFile)) {
    p.err("mossgate: " + dir + " already holds a game (" + kConfigFile + "); nothing was changed\n");
    return 1;
  }
  // The folder and the folders it is in.
  int err = 0;
  // Each round makes the path up to the next slash, so "games/moss" makes "games" and then
  // "games/moss". The search starts at 1 to pass over the leading slash of an absolute path.
  for (size_t end = dir.find('/', 1); err == 0; end = dir.find('/', end + 1)) {
    std::string path = dir.substr(0, end);
    // A doubled or closing slash gives a path that ends in one, such as "a/" from "a//b". It names
    // a folder already dealt with in an earlier round, so it is skipped.
    if (!path.empty() && path.back() != '/') {
      err = p.files.MakeDirectory(path);
      // A folder that is already there counts as made; that is how init can set up a game in an
      // existing folder.
      if (err == EEXIST) err = 0;
    }
    // The last round has npos as its end, and substr then took the whole of dir. The loop must
    // stop here: npos + 1 is 0, and the next search would begin again at the front.
    if (end == std::string::npos) break;
  }
  if (err != 0) {
    p.err("mossgate: cannot create " + dir + ": " + Reason(err) + "\n");
    return 1;
  }
  // Collects only the files written by this run, each after a blank, so that Wrapped can break the
  // list between names. Files that were kept are not listed.
  std::string copied;
  for (const std::string& name : p.files.List(skeleton + "/")) {
    std::string target = dir + "/" + name;
    if (p.files.Exists(target)) continue;  // the sysop's own, kept
    err = CopyFile(p.files, skeleton + "/" + name, target);
    if (err != 0) {
      p.err("mossgate: cannot copy " + name + " into " + dir + ": " + Reason(err) + "\n");
      return 1;
    }
    copied += " " + name;
  }
  // The command to try comes on a line of its own, to be copied whole.
  p.out(Wrapped("A new game folder is ready in " + dir + " (from " + skeleton + "):" + copied, 0) +
        Wrapped("Next: write your BBS's name, your name, the drop file, the bulletins and the drop-file type "
                "into " +
                    dir + "/" + kConfigFile + " (one per line), then try a local game:",
                0) +
        "    cd " + dir + " && mossgate L\n");
  return 0;
}

namespace {

// On the sysop's terminal a command that changes the game asks first,
// before it takes the lock: nobody waits for the answer.
bool Confirmed(SysopPlatform& p, const std::string& question) {
  // Without a confirm function there is nobody to ask, and the command goes ahead as if the answer
  // were yes.
  if (!p.confirm) return true;
  // Broken for the terminal, the answer typed after the last line.
  std::string asked = Wrapped(question, 0);
  // Overwrites the newline that Wrapped puts at the end, even after an empty text, so there is a
  // character to replace in every case.
  asked.back() = ' ';
  if (p.confirm(asked)) return true;
  p.out("Nothing was changed.\n");
  return false;
}

}  // namespace

// The order matters: question, lock, backup, new game. Up to the commit near the end the game's
// own files are only read, so a stop at an earlier step leaves the old game as it was.
int ResetGame(SysopPlatform& p, bool backup) {
  if (p.confirm) {
    if (!InGameFolder(p)) return 1;
    GameState now;
    int players = 0;
    // A missing or damaged game does not stop the reset; it is counted as 0 players, after
    // ReadGame has said what it found. So a new galaxy can also be started over a file that no
    // session can use.
    if (ReadGame(p, now)) {
      // Slots count from 1, and one without a user name is free.
      for (int i = 1; i <= MaxPlayers; ++i) players += now.player(i).UserName.empty() ? 0 : 1;
    }
    std::string question =
        "A new galaxy: the game of " + CountOf(players, "player", "players") + " (" + kGameFile + ", " +
        kCloakFile + "), the messages (" + kMessageFile + ") and the days last played (" + kLastPlayedFile +
        ") go" + (backup ? ", into a backup folder first." : ", with no backup (--backup keeps one).") +
        " Start a new game? (y/N)";
    // A refusal gives 1, so that a script can tell it from a reset that was done.
    if (!Confirmed(p, question)) return 1;
  }
  if (!LockForChange(p)) return 1;
  std::string kept;
  if (backup) {
    std::string base = "backup-" + DateText(p.clock.Today());
    std::string folder = base;
    int err = 0;
    // The folder is made in the loop's own test, so err belongs to the name that folder holds when
    // the loop ends. If the day's folder exists, "-2", "-3" and so on are tried up to "-999", and
    // an earlier backup is not written over. Any error but EEXIST ends the search at once.
    for (int n = 2; (err = p.files.MakeDirectory(folder)) == EEXIST && n < 1000; ++n) {
      folder = base + "-" + std::to_string(n);
    }
    if (err != 0) {
      p.err("mossgate: cannot create the backup folder " + folder + ": " + Reason(err) +
            "; nothing was changed\n");
      return 1;
    }
    for (const char* name : kGameParts) {
      // Not every game has all four files; one without mail, for instance, may have no message
      // file. What is not there needs no copy.
      if (!p.files.Exists(name)) continue;
      err = CopyFile(p.files, name, folder + "/" + name);
      // One copy that fails ends the command. Going on would replace a game whose backup is not
      // complete.
      if (err != 0) {
        p.err(std::string("mossgate: cannot back up ") + name + ": " + Reason(err) +
              "; nothing was changed\n");
        return 1;
      }
    }
    kept = " The old game is in " + folder + "/.";
  }
  return Guarded(p, "cannot write the new game", [&] {
    GameFiles env{p.files, p.clock, p.random, {}};
    GameState fresh;
    // The old game's cloak days and mail must not reach the new one's
    // players: all of it changes together.
    FileChanges changes;
    // FreshGame fills fresh as well as giving the record, so this must come before the next line,
    // which takes the cloak days from fresh.
    changes.Replace(kGameFile, RecordBytes(FreshGame(env, fresh)));
    changes.Replace(kCloakFile, CloakBytes(fresh));
    for (const char* name : {kMessageFile, kLastPlayedFile}) {
      if (p.files.Exists(name)) changes.Remove(name);
    }
    // Up to here the changes were only gathered. This is the first write to the game's files.
    changes.Commit(p.files);
    // The temporary message file is no part of the game and is cleared after the commit. ENOENT
    // means that it went between the two calls, which is as good as removed.
    int err = p.files.Exists(kMessageTemp) ? p.files.Remove(kMessageTemp) : 0;
    if (err != 0 && err != ENOENT) FatalIoError(err, kMessageTemp);
    p.out(Wrapped("A new game has begun." + kept + " The configuration, the texts and " + kHistoryFile +
                      " are as they were; the bulletins follow at the end of the next session.",
                  0));
    return 0;
  });
}

int PrintPlayers(SysopPlatform& p) {
  if (!LockForReading(p)) return 1;
  GameState g;
  // ReadGame gives false both for no game and for one it cannot read. The file's presence tells
  // them apart: no game yet is a fair answer to the command and gives 0, an unreadable one gives
  // 1.
  if (!ReadGame(p, g)) return p.files.Exists(kGameFile) ? 1 : 0;
  Scores scores = ComputeScores(g);
  std::map<std::string, std::string> played = ReadLastPlayed(p.files);
  if (scores.N == 0) {
    p.out("No players yet.\n");
    return 0;
  }
  std::vector<RankedRow> rows = RankingOrder(scores);
  // The starting widths are those of the headings "Name" and "Alias", so short names cannot make a
  // column narrower than its title.
  size_t name_width = 4, alias_width = 5;
  for (const RankedRow& row : rows) {
    name_width = std::max(name_width, g.player(row.player).UserName.size());
    alias_width = std::max(alias_width, g.player(row.player).Alias.size());
  }
  // One line a player on 80 columns; names too long for that put the name
  // on a line of its own, above the alias and the figures.
  const std::string figures = "     Score  Sectors  Last played";
  // The width of "Rank  " in the heading and of the "%4d  " that prints a rank; the three must be
  // changed together.
  const size_t kRankWidth = 6;
  // The heading of the figures is 32 characters, so the widest name and the widest alias may come
  // to 40 together: 6 + 20 + 1 + 20 + 1 + 32 is just 80. One more and the whole list, not just the
  // long row, uses two lines a player.
  bool one_line = kRankWidth + name_width + 1 + alias_width + 1 + figures.size() <= kReportWidth;
  std::string out =
      one_line ? "Rank  " + Padded("Name", name_width + 1) : "Rank  Name\n" + std::string(kRankWidth, ' ');
  out += Padded("Alias", alias_width + 1) + figures + "\n";
  for (const RankedRow& row : rows) {
    const Player& pl = g.player(row.player);
    int32_t score = scores.Score[row.player];
    char numbers[64];
    // A score below 0 stands for a dead player. The field widths follow the heading: 10 for Score,
    // 7 for Sectors and two blanks after each, which puts the date under "Last played".
    std::snprintf(numbers, sizeof numbers, "%10s  %7d  ", score < 0 ? "Dead" : std::to_string(score).c_str(),
                  scores.SectorCount[row.player]);
    // The days last played are kept by user name, not by slot. A player with no entry there gets a
    // "-".
    auto when = played.find(pl.UserName);
    char rank[8];
    std::snprintf(rank, sizeof rank, "%4d  ", row.position);
    // In the two-line form the name ends its line, and the next one is indented by the rank's
    // width, so that the alias stands under the heading "Alias".
    out += rank + (one_line ? Padded(pl.UserName, name_width + 1)
                            : pl.UserName + "\n" + std::string(kRankWidth, ' '));
    out += Padded(pl.Alias, alias_width + 1) + numbers +
           (when != played.end() ? when->second : std::string("-")) + "\n";
  }
  p.out(out);
  return 0;
}

namespace {

// The slot of the player of that name or alias, in any case; 0 (and a
// word) when there is none.
int FindPlayer(SysopPlatform& p, const GameState& g, const std::string& name) {
  // Only the wanted text is put in capitals; the stored names and aliases are compared as they
  // are, so a match depends on their being stored in capitals.
  std::string wanted = UpperCase(name);
  int found = 0;
  // All names are tried before any alias. If slot 1 has the alias REX and the player in slot 4 is
  // named REX, asking for "rex" finds slot 4. Within one pass the lowest slot wins.
  for (int i = 1; i <= MaxPlayers && found == 0; ++i) {
    if (!g.player(i).UserName.empty() && g.player(i).UserName == wanted) found = i;
  }
  for (int i = 1; i <= MaxPlayers && found == 0; ++i) {
    // The user name is tested here too, so that whatever alias a free slot holds cannot match.
    if (!g.player(i).UserName.empty() && g.player(i).Alias == wanted) found = i;
  }
  if (found == 0) p.err("mossgate: no player is named " + wanted + " (see: mossgate players)\n");
  return found;
}

}  // namespace

// When it asks first, the game is read and the player looked up twice: once for the wording of the
// question, and once under the lock for the change itself.
int RemovePlayer(SysopPlatform& p, const std::string& name) {
  GameState g;
  if (p.confirm) {
    if (!InGameFolder(p) || !ReadGame(p, g)) return 1;
    int slot = FindPlayer(p, g, name);
    if (slot == 0) return 1;
    int sectors = 0;
    // This count is only for the question. The number told at the end comes from ClearSlot, which
    // works on the game as it is under the lock.
    for (int x = 1; x <= MapWidth; ++x) {
      for (int y = 1; y <= MapHeight; ++y) sectors += g.sector(x, y).Owner == slot ? 1 : 0;
    }
    const Player& who = g.player(slot);
    if (!Confirmed(p, "Remove " + who.UserName + " (" + who.Alias + "): the slot is freed, " +
                          CountOf(sectors, "sector becomes", "sectors become") +
                          " neutral, alliances with the player end and the messages to and from the player "
                          "go. Remove? (y/N)")) {
      return 1;
    }
  }
  if (!LockForChange(p)) return 1;
  // A session may have played on while the question stood on the screen. Writing back the g read
  // before it would undo that play.
  if (!ReadGame(p, g)) return 1;
  // The slot is looked up by name again, because the player may have gone meanwhile and the old
  // slot number might now be free or belong to another.
  int found = FindPlayer(p, g, name);
  if (found == 0) return 1;
  return Guarded(p, "cannot save the game", [&] {
    GameFiles env{p.files, p.clock, p.random, {}};
    // The cloak days live in their own file.
    LoadGame(env, g);
    const Player& gone = g.player(found);
    // gone refers into g, so the text for the message has to be made before ClearSlot empties that
    // slot.
    std::string who = gone.UserName + " (" + gone.Alias + ")";
    int sectors = ClearSlot(g, found);
    // Nodes in shared play read the stored game again when its change counter has moved. Without
    // this count a node could play on with the removed player still in its copy. It must come
    // before AddGame, which takes the game as g holds it at that moment.
    CountChange(g);
    FileChanges changes;
    AddGame(changes, g);
    // Mail is addressed by slot number, so letters left behind would reach the next player to get
    // this slot. They go in the same commit as the slot itself.
    DropMailOfSlots(p.files, {found}, changes);
    changes.Commit(p.files);
    p.out(
        Wrapped("Removed " + who + "; " + CountOf(sectors, "sector is", "sectors are") + " neutral now.", 0));
    return 0;
  });
}

namespace {

// Prints each finding as it comes and counts the faults. Only Fault moves the count, so notes
// alone leave the folder in order. It keeps a reference to the platform, which must outlive it.
class Report {
 public:
  explicit Report(SysopPlatform& p) : p_(p) {}
  void Ok(const std::string& file, const std::string& what) { Line("ok", file, what); }
  void Note(const std::string& file, const std::string& what) { Line("note", file, what); }
  void Fault(const std::string& file, const std::string& what) {
    ++faults_;
    Line("FAULT", file, what);
  }
  int faults() const { return faults_; }

 private:
  void Line(const std::string& tag, const std::string& file, const std::string& what) {
    // The two columns take 6 + 13 = 19 characters, the same as the indent, so a finding that runs
    // on continues under its own text. The columns and the indent must change together. A file
    // name of 13 characters or more shifts the first line only.
    p_.out(Wrapped(Padded(tag, 6) + Padded(file, 13) + what, 19));
  }
  SysopPlatform& p_;
  int faults_ = 0;
};

// The stored values the game relies on, with what is wrong with each.
std::vector<std::string> RecordFaults(const GameRecord& r) {
  // Works on the record as it is stored, so that a bad value is named with the number that is in
  // the file.
  std::vector<std::string> faults;
  auto fault = [&](const std::string& what) { faults.push_back(what); };
  if (r.LastDay() < 1 || r.LastDay() > 31)
    fault("the day of the last maintenance is " + std::to_string(r.LastDay()));
  for (int p = 1; p <= MaxPlayers; ++p) {
    std::string who = "player " + std::to_string(p);
    for (int base : {GameRecord::kUserName, GameRecord::kAlias}) {
      // A name field takes kNameMax + 1 bytes, the first of them its length. A length above
      // kNameMax would reach past the field. This is tested before free slots are passed over, as
      // the length itself decides whether a name can be read.
      int len = r.GetU8(GameRecord::PlayerOffset(base, p, kNameMax + 1));
      if (len > kNameMax) fault(who + ": a name of " + std::to_string(len) + " characters");
    }
    if (r.UserName(p).empty()) continue;
    if (r.Alias(p).empty()) fault(who + " (" + r.UserName(p) + ") has no alias");
    // An ally may be stored as a negative number. The sign is taken off before the test, so -3 is
    // checked as player 3; PlayerNumber gives 0 for a number that is no player's.
    int ally = r.Ally(p);
    if (ally != NoAlly && PlayerNumber(ally < 0 ? -ally : ally) == 0)
      fault(who + ": ally " + std::to_string(ally));
    if (r.Alive(p) > 1) fault(who + ": alive is " + std::to_string(r.Alive(p)));
    if (r.Fighters(p) < 0) fault(who + ": " + std::to_string(r.Fighters(p)) + " fighters");
    if (r.Credits(p) < 0) fault(who + ": " + std::to_string(r.Credits(p)) + " credits");
    if (r.TurnsLeft(p) < 0) fault(who + ": " + std::to_string(r.TurnsLeft(p)) + " turns left");
    // The place of the fleet is held against a living player only; a dead one may have any
    // coordinates without a fault.
    if (r.Alive(p) != 0 && !OnMap(r.FleetX(p), r.FleetY(p))) {
      fault(who + ": the fleet is off the map at " + std::to_string(r.FleetX(p)) + "," +
            std::to_string(r.FleetY(p)));
    }
  }
  for (int x = 1; x <= MapWidth; ++x) {
    for (int y = 1; y <= MapHeight; ++y) {
      std::string where = "sector " + std::to_string(x) + "," + std::to_string(y);
      int32_t owner = r.Owner(x, y);
      // An owner of 0 is a sector that belongs to nobody, and is no fault.
      if (owner != 0 && PlayerNumber(owner) == 0) fault(where + ": owner " + std::to_string(owner));
      for (int32_t v : {r.SectorFighters(x, y), r.StockCredits(x, y), r.StockFighters(x, y),
                        r.CreditRate(x, y), r.FighterRate(x, y)}) {
        // The first negative amount ends the look at this sector, so a sector with five bad values
        // makes one fault and not five.
        if (v < 0) {
          fault(where + ": a negative amount (" + std::to_string(v) + ")");
          break;
        }
      }
    }
  }
  return faults;
}

void CheckConfig(SysopPlatform& p, Report& report) {
  DoorConfig config;
  // Without the configuration there is nothing for the later tests to look at, so this fault ends
  // the step. The other checks of the folder still run.
  if (int err = ReadDoorConfig(p.files, kConfigFile, config); err != 0) {
    report.Fault(kConfigFile, "cannot be read (" + Reason(err) + "): the door stops with exit status 1");
    return;
  }
  const std::string& type = config.drop_file_type;
  // Asked before the table of types is searched, because a line that leaves the choice to the
  // file's name need not name a known type.
  if (config.TypeFromName()) {
    report.Note(kConfigFile,
                "line 6 leaves the drop-file type to the name of the drop file given with -D PATH");
  } else if (FindDropFileType(type) != nullptr) {
    report.Ok(kConfigFile, "drop-file type " + type + ", drop file " +
                               (config.drop_file.empty() ? std::string("(none)") : config.drop_file));
  } else {
    report.Fault(kConfigFile,
                 "line 6 names the drop-file type '" + type + "'; the door knows " + DropFileTypeNames());
  }
  if (config.drop_file.empty()) {
    report.Note(kConfigFile, "line 3 names no drop file: every door session needs -D PATH");
  } else if (!p.files.Exists(config.drop_file)) {
    report.Note(config.drop_file, "not there now (the BBS writes it for each call)");
  }
  if (config.plain_bulletin.empty() && config.ansi_bulletin.empty())
    report.Note(kConfigFile, "lines 4 and 5 name no bulletin: none is written");
  // Only the single-play word turns shared play off. A blank line is the usual way to have it on
  // and is ok; other text has the same effect but gets a note, since it may be a misspelt word.
  if (!config.Shared()) {
    report.Ok(kConfigFile, std::string("line 7 ") + kSinglePlayWord + ": one caller at a time");
  } else if (config.play.find_first_not_of(' ') == std::string::npos) {
    report.Ok(kConfigFile, "shared play: several nodes play at once (line 7 empty)");
  } else {
    report.Note(kConfigFile, "line 7 '" + config.play + "' is not " + kSinglePlayWord +
                                 ": several nodes play at once (shared play)");
  }
  if (config.charset.find_first_not_of(' ') == std::string::npos) return;
  if (ParseCallerCharset(config.charset)) {
    report.Ok(kConfigFile,
              "line 8 " + config.charset + ": the character set of callers whose host names none");
  } else {
    report.Note(kConfigFile, "line 8 '" + config.charset +
                                 "' is not CP437, UTF8 or AUTO: callers get CP437 where the host names none");
  }
}

// The registry of the nodes that play: who is on, and the lines that the
// next node will clear.
void CheckNodes(SysopPlatform& p, Report& report) {
  std::string data;
  int err = p.files.Read(kNodeFile, data);
  // No registry file means that no node has left a line, which is no fault.
  if (err == ENOENT) return;
  if (err != 0) {
    report.Fault(kNodeFile, "cannot be read (" + Reason(err) +
                                "): no node can tell who plays, nor turn away a second session");
    return;
  }
  // The file is read once as text and once as entries. The entries tell who plays; the text tells
  // how many lines there were. 5 lines that are not empty against 3 entries leave 2 that were not
  // understood.
  std::vector<NodeEntry> nodes = ReadNodes(p.files);
  size_t lines = 0;
  for (const std::string& line : SplitLines(data)) lines += line.empty() ? 0 : 1;
  std::string playing, gone;
  int on = 0, off = 0;
  for (const NodeEntry& e : nodes) {
    std::string who = "node " + std::to_string(e.node) + " " + e.name + " since " + e.since;
    // Without a process table an entry cannot be shown to have ended, so it is listed as playing.
    // It also means that the branch below can use p.processes without a test.
    if (p.processes == nullptr || NodeRuns(*p.processes, e)) {
      playing += (on++ == 0 ? "" : ", ") + who;
    } else {
      // A number that runs although NodeRuns said no belongs to some other process that was given
      // it later. Saying so keeps the sysop from ending the wrong process.
      gone += (off++ == 0 ? "" : ", ") + who + " (process " + std::to_string(e.process) +
              (p.processes->Running(e.process) ? ", its number another's now)" : ")");
    }
  }
  report.Ok(kNodeFile,
            on == 0 ? std::string("no node plays now")
                    : std::to_string(on) + (on == 1 ? " node plays now: " : " nodes play now: ") + playing);
  if (off > 0)
    report.Note(kNodeFile, "ended without a goodbye, cleared by the next node that starts: " + gone);
  // The comparison also guards the subtraction: both sides are unsigned, and a negative difference
  // would come out as a huge number.
  if (lines > nodes.size())
    report.Note(kNodeFile, CountOf(static_cast<int64_t>(lines - nodes.size()), "line", "lines") +
                               " not understood, dropped by the next node that starts");
}

// A missing turns file is a fault like any other read error, unlike a missing game or node file,
// because each session wants it.
void CheckTurns(SysopPlatform& p, Report& report) {
  std::string data;
  int err = p.files.Read(kTurnsFile, data);
  if (err != 0) {
    report.Fault(kTurnsFile,
                 "cannot be read (" + Reason(err) + "): each session logs it and gives 200 turns");
    return;
  }
  // written is the number in the file and turns is what the door makes of it. They differ when the
  // number does not fit: of 70000 only the low 16 bits count, which gives 70000 - 65536 = 4464
  // turns.
  TurnsLine line = ReadTurnsLine(data);
  if (line.fell_back) {
    report.Fault(kTurnsFile, "the first line is not a number of turns from 1 to 32767: the game gives 200");
  } else if (line.turns == line.written && line.turns >= 1) {
    // Both conditions are needed: a 0 in the file is taken as written, but with 0 turns nobody can
    // move.
    report.Ok(kTurnsFile, CountOf(line.turns, "turn", "turns") + " a day");
  } else {
    report.Fault(kTurnsFile, "the first line says " + std::to_string(line.written) + ": the door gives " +
                                 CountOf(line.turns, "turn", "turns") + " a day" +
                                 (line.turns != line.written ? " (the low 16 bits of the number)" : "") +
                                 (line.turns < 1 ? ", and no fleet can move" : ""));
  }
}

void CheckGame(SysopPlatform& p, Report& report) {
  std::string data;
  int err = p.files.Read(kGameFile, data);
  if (err == ENOENT) {
    report.Note(kGameFile, "not created yet: the first session creates it");
    return;
  }
  // The door stops on such a file and leaves it as it is.
  const std::string restore =
      ": no session starts; copy a backup over it (cp backup-YYYY-MM-DD/MOSSGATE.* .) or remove it for a new "
      "galaxy";
  if (err != 0) {
    report.Fault(kGameFile, "cannot be read (" + Reason(err) + ")" + restore);
    return;
  }
  // A short file ends the check, as there is no whole record to look at. A longer one is a fault
  // too, but a record can still be read from it, so its values are checked and no backup is called
  // for.
  if (data.size() != static_cast<size_t>(kRecordSize)) {
    bool short_of_a_game = data.size() < static_cast<size_t>(kRecordSize);
    report.Fault(kGameFile, std::to_string(data.size()) + " bytes; a game is " + std::to_string(kRecordSize) +
                                (short_of_a_game ? restore : ""));
    if (short_of_a_game) return;
  }
  GameRecord record;
  ReadGameRecord(p.files, record, err);
  std::vector<std::string> faults = RecordFaults(record);
  constexpr size_t kShown = 10;
  // Ten lines at most, so that a ruined file does not fill the screen. The line about the rest is
  // itself a fault: 25 bad values print 10 lines and "and 15 more", and add 11 to the count.
  for (size_t i = 0; i < faults.size() && i < kShown; ++i) report.Fault(kGameFile, faults[i]);
  if (faults.size() > kShown)
    report.Fault(kGameFile, "and " + std::to_string(faults.size() - kShown) + " more");
  if (faults.empty()) {
    int players = 0;
    for (int i = 1; i <= MaxPlayers; ++i) players += record.UserName(i).empty() ? 0 : 1;
    report.Ok(kGameFile, CountOf(players, "player", "players"));
  }

  std::string clk;
  // Reached only when there is a game of at least full size, so a new folder that has neither file
  // gets no fault for the cloak file.
  err = p.files.Read(kCloakFile, clk);
  if (err != 0) {
    report.Fault(kCloakFile, "cannot be read (" + Reason(err) + "): the next session writes it afresh");
  } else if (clk.size() != static_cast<size_t>(kCloakFileSize)) {
    report.Fault(kCloakFile,
                 std::to_string(clk.size()) + " bytes; it holds " + std::to_string(kCloakFileSize));
  } else {
    bool in_range = true;
    // The cast matters where char is signed: a byte of 200 would read as -56 there and pass for a
    // number in range.
    for (char c : clk) in_range = in_range && static_cast<uint8_t>(c) <= CloakDuration;
    if (in_range) {
      report.Ok(kCloakFile, "in range");
    } else {
      report.Fault(kCloakFile, "days of cloaking above " + std::to_string(CloakDuration));
    }
  }
}

// Every file the door writes: a link in the place of one stops the door's
// writes to it; a copy beside one is what a process killed in the middle
// of a replace left.
std::vector<std::string> WrittenFiles(SysopPlatform& p) {
  // A failed read of the configuration is for CheckConfig to report. The list is made all the
  // same, since the game's own files do not depend on it.
  DoorConfig config;
  (void)ReadDoorConfig(p.files, kConfigFile, config);
  std::vector<std::string> written = FilesReplacedWhole(config.plain_bulletin, config.ansi_bulletin);
  // The error log and the lock file are not replaced whole, so the list above does not have them;
  // a link in their place matters just as much.
  written.push_back(kErrorLog);
  written.push_back(kLockFile);
  return written;
}

// copies: those found before the check took the lock (and with it removed
// those of the game's own files).
void CheckLinksAndCopies(SysopPlatform& p, Report& report, const std::vector<std::string>& copies) {
  for (const std::string& name : WrittenFiles(p)) {
    if (p.files.IsLink(name)) {
      report.Fault(name,
                   "a symbolic link: the door writes nothing through it, and a session that must "
                   "write it ends; put the file itself in its place");
    }
  }
  for (const std::string& copy : copies) {
    // copies was filled earlier, so a name in it may be gone by now. Whether the file is still
    // there decides which of the two endings is true.
    report.Note(copy, std::string("a copy left by a process that ended in the middle of a save; ") +
                          (p.files.Exists(copy) ? "the next session removes it" : "removed"));
  }
}

// Files the door reads when they are there; each must then be readable.
void CheckReadable(SysopPlatform& p, Report& report, const std::string& name, bool needed,
                   const std::string& why) {
  std::string data;
  int err = p.files.Read(name, data);
  // Only plain absence is forgiven, and only for a file that is not needed. One that is there but
  // cannot be read is a fault in both cases.
  if (err == ENOENT && !needed) return;
  if (err != 0) {
    report.Fault(name, "cannot be read (" + Reason(err) + ")" + why);
  } else {
    report.Ok(name, CountOf(static_cast<int64_t>(data.size()), "byte", "bytes"));
  }
}

// The league file, when there is one: in order, with a key only its owner
// can read, folders that are there and a state the door can read.
void CheckLeague(SysopPlatform& p, Report& report) {
  League league;
  std::vector<std::string> faults;
  // Having no league is fine and prints nothing. A faulty league file ends the step, because the
  // key, the folders and the address tested below come from it.
  switch (ReadLeague(p.files, league, faults)) {
    case LeagueRead::kNone: return;
    case LeagueRead::kFaulty:
      for (const std::string& f : faults) report.Fault(kLeagueFile, f);
      return;
    case LeagueRead::kRead: break;
  }
  report.Ok(kLeagueFile, "league " + league.id + " (" + league.name + "), this board " +
                             league.address.Text() + ", " + std::to_string(league.members.size()) +
                             " other members");
  if (p.signatures != nullptr) {
    // The key is read just for the verdict on its file; no line of the report shows it.
    std::string secret;
    int err = 0;
    switch (p.signatures->ReadSecretKey(league.secret_key, secret, err)) {
      case KeyFile::kRead: report.Ok(league.secret_key, "the secret key, readable by its owner alone"); break;
      case KeyFile::kMissing:
        report.Fault(league.secret_key, "the secret key is missing: mossgate league keygen makes one");
        break;
      case KeyFile::kOpenToOthers:
        report.Fault(league.secret_key, "others than its owner can read the secret key: the door refuses it");
        break;
      case KeyFile::kDamaged: report.Fault(league.secret_key, "not a secret key file"); break;
      case KeyFile::kFailed: report.Fault(league.secret_key, "cannot be read: " + Reason(err)); break;
    }
  }
  for (const std::string& dir : {league.outbound, league.inbound}) {
    if (!p.files.Exists(dir)) report.Fault(kLeagueFile, "the folder " + dir + " is not there");
  }
  LeagueState state;
  int err = 0;
  switch (ReadLeagueState(p.files, state, err)) {
    case StateRead::kRead:
    // No state yet is as good as one that was read: a board that has just joined has none.
    case StateRead::kNone: break;
    case StateRead::kDamaged: report.Fault(kLeagueStateFile, "damaged: no packet is sent or taken"); break;
    case StateRead::kFailed: report.Fault(kLeagueStateFile, "cannot be read: " + Reason(err)); break;
  }
}

}  // namespace

int CheckGameFolder(SysopPlatform& p) {
  Report report(p);
  // Tested here, ahead of the same test inside LockForReading, so that a missing configuration
  // shows up as a fault in the report and not as an error on err.
  if (!p.files.Exists(kConfigFile)) {
    report.Fault(kConfigFile, "missing: this is no game folder (mossgate init DIR sets one up)");
    p.out("1 fault.\n");
    return 1;
  }
  // This has to come before the lock is taken: completing a cut-short save may remove copies, and
  // the sysop would then not hear of them.
  std::vector<std::string> copies = FindLeftoverCopies(p.files, WrittenFiles(p));
  if (!LockForReading(p)) return 1;
  CheckConfig(p, report);
  CheckTurns(p, report);
  CheckGame(p, report);
  CheckNodes(p, report);
  CheckLinksAndCopies(p, report, copies);
  const std::string logged = ": the door logs it each time it is wanted";
  CheckReadable(p, report, "MOSSGATE.ANS", true, logged);
  CheckReadable(p, report, "MOSSGATE.ASC", true, logged);
  CheckReadable(p, report, "MOSSGATE.DOC", true, logged);
  CheckReadable(p, report, kMessageFile, false, "");
  CheckReadable(p, report, kHistoryFile, false, "");
  CheckLeague(p, report);
  std::string log;
  // An empty log is passed over, which also makes sure that there is a last line to show. Old
  // entries are a note and not a fault, since they tell of sessions that are past.
  if (p.files.Read(kErrorLog, log) == 0 && !log.empty()) {
    std::vector<std::string> lines = SplitLines(log);
    report.Note(kErrorLog,
                CountOf(static_cast<int64_t>(lines.size()), "line", "lines") + "; the last: " + lines.back());
  }
  int faults = report.faults();
  p.out(faults == 0 ? std::string("The game folder is in order.\n")
                    : std::to_string(faults) + (faults == 1 ? " fault.\n" : " faults.\n"));
  return faults == 0 ? 0 : 1;
}

}  // namespace mossgate

namespace mossgate {

namespace {

// The league file in order, or the faults on err.
bool ReadLeagueFor(SysopPlatform& p, League& league) {
  std::vector<std::string> faults;
  // CheckLeague takes a missing league file as no fault; here the sysop asked for something of the
  // league, so it is an error.
  switch (ReadLeague(p.files, league, faults)) {
    case LeagueRead::kRead: return true;
    case LeagueRead::kNone:
      p.err(std::string("mossgate: this board plays no league: there is no ") + kLeagueFile +
            " (see Join a league in the README)\n");
      return false;
    case LeagueRead::kFaulty:
      for (const std::string& f : faults) p.err(std::string("mossgate: ") + kLeagueFile + ": " + f + "\n");
      return false;
  }
  return false;
}

int PrintReport(SysopPlatform& p, const LeagueReport& report) {
  // failed picks the stream for all the lines, so a run that failed halfway also puts the lines
  // about what did work on err.
  for (const std::string& line : report.lines) (report.failed ? p.err : p.out)(line + "\n");
  return report.failed ? 1 : 0;
}

int LeagueKeygen(SysopPlatform& p) {
  League league;
  std::vector<std::string> faults;
  // Only the key's path is needed: a new league file may still lack members.
  if (ReadLeague(p.files, league, faults) == LeagueRead::kNone || league.secret_key.empty()) {
    p.err(std::string("mossgate: write ") + kLeagueFile + " first: its key line says where the key goes\n");
    return 1;
  }
  std::string public_key;
  // MakeKeyPair writes the secret key to its file and hands back only the public one. EEXIST means
  // that a file is there already, and the command stops without touching it.
  int err = p.signatures->MakeKeyPair(league.secret_key, public_key);
  if (err == EEXIST) {
    p.err("mossgate: " + league.secret_key +
          " is there already; a key is never replaced. Remove it first "
          "to make a new one (the members then need the new line).\n");
    return 1;
  }
  if (err != 0) {
    p.err("mossgate: cannot write " + league.secret_key + ": " + Reason(err) + "\n");
    return 1;
  }
  p.out("The secret key is in " + league.secret_key +
        " (readable by you alone). Give the other members this line "
        "for their " +
        kLeagueFile + ":\n\n");
  // A league file that still has faults may lack the address or the board's name; a zone of 0
  // stands for no address. The line then has words in capitals for the sysop to fill in. Only the
  // public key goes into it.
  p.out("member " + (league.address.zone != 0 ? league.address.Text() : std::string("ZONE:NET/NODE")) +
        " direct " + HexText(public_key) + " " +
        (league.board.empty() ? std::string("BOARD NAME") : league.board) + "\n");
  return 0;
}

int LeagueStatus(SysopPlatform& p, const League& league) {
  LeagueState state;
  int err = 0;
  StateRead read = ReadLeagueState(p.files, state, err);
  // A board without a state file yet is no error. It goes on with the empty state, which reads as
  // no packet sent and none taken.
  if (read == StateRead::kDamaged || read == StateRead::kFailed) {
    p.err(std::string("mossgate: ") + kLeagueStateFile +
          (read == StateRead::kDamaged ? " is damaged" : " cannot be read: " + Reason(err)) + "\n");
    return 1;
  }
  p.out("League " + league.id + " (" + league.name + "), this board " + league.address.Text() + " " +
        league.board + ": " +
        (state.sent == 0 ? std::string("no packet sent yet")
                         : "packet " + std::to_string(state.sent) + " sent last") +
        ", " + CountOf(static_cast<int64_t>(state.outbox.size()), "letter", "letters") + " waiting to go, " +
        std::to_string(state.inbox.size()) + " come for commanders here\n");
  for (const LeagueMember& m : league.members) {
    std::string route = m.hub ? "via " + m.hub->Text() : std::string("direct");
    // Null until a packet from that member has been taken, so a new member shows up in the list
    // before its first packet.
    const BoardStandings* b = state.Board(m.address);
    std::string last =
        b == nullptr ? std::string("no packet taken yet")
                     : "packet " + std::to_string(b->sequence) + " of " + DateText(b->date) + ", " +
                           CountOf(static_cast<int64_t>(b->standings.size()), "commander", "commanders");
    p.out("  " + Padded(m.address.Text(), 14) + Padded(m.board, 36) + Padded(route, 18) + last + "\n");
  }
  std::string log;
  (void)p.files.Read(kLeagueLogFile, log);
  // The log's lines are picked by the word "refused" with a blank on each side, so this depends on
  // how those lines are worded. A log that cannot be read leaves nothing to search and counts as
  // none refused.
  std::vector<std::string> refused;
  for (const std::string& line : SplitLines(log)) {
    if (line.find(" refused ") != std::string::npos) refused.push_back(line);
  }
  if (refused.empty()) {
    p.out("No packet refused.\n");
  } else {
    // The text below says 20 in words of its own and must be changed with this number.
    constexpr size_t kShown = 20;
    p.out("Refused packets (" + std::to_string(refused.size()) +
          (refused.size() > kShown ? ", the last 20" : "") + "):\n");
    // Shows the end of the list, oldest first: of 25 lines it starts at index 5 and prints 20. The
    // test before the subtraction is needed because the sizes are unsigned, and 3 - 20 would wrap
    // to a huge start.
    for (size_t i = refused.size() > kShown ? refused.size() - kShown : 0; i < refused.size(); ++i)
      p.out("  " + refused[i] + "\n");
  }
  return 0;
}

}  // namespace

// The order follows what each command needs: keygen works with a league file that still has
// faults, status needs it in order but no lock, and receive and send need both.
int LeagueCommand(SysopPlatform& p, const std::string& what) {
  if (!InGameFolder(p)) return 1;
  // Tested once for all the league commands; the code below and LeagueKeygen use the pointer
  // without asking again.
  if (p.signatures == nullptr) {
    p.err("mossgate: no signatures here\n");
    return 1;
  }
  if (what == "keygen") return LeagueKeygen(p);
  League league;
  if (!ReadLeagueFor(p, league)) return 1;
  if (what == "status") return LeagueStatus(p, league);
  if (!LockForChange(p)) return 1;
  LeagueEnv env{p.files, *p.signatures, p.clock};
  // Packets are taken without the stored game, so a damaged game file does not stop this command,
  // while it does stop a send.
  if (what == "receive") return PrintReport(p, ReceivePackets(env, league));
  GameState g;
  // No game yet is allowed, and g then goes out as it was constructed. A game that is there but
  // cannot be read ends the command, or the other boards would be told of an empty one.
  if (p.files.Exists(kGameFile) && !ReadGame(p, g)) return 1;
  // Whatever word is none of those above ends up here as a send, so the caller must have checked
  // the word first.
  return PrintReport(p, SendPacket(env, league, g));
}

}  // namespace mossgate
