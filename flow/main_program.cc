#include "flow/main_program.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "conquest/conquest.h"
#include "days/maintenance.h"
#include "days/winner.h"
#include "door/door32.h"
#include "empire/empire.h"
#include "empire/messages.h"
#include "empire/store.h"
#include "flow/league_play.h"
#include "flow/login.h"
#include "flow/main_menu.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/game_lock.h"
#include "platform/program_exit.h"
#include "platform/random.h"
#include "platform/serial_port.h"
#include "scores/bulletin.h"
#include "session/news.h"
#include "session/nodes.h"
#include "state/last_played.h"

namespace mossgate {

// Must come after the random generator is seeded, since the fighter price is drawn here, once for
// the whole session.
void SessionSetup(Session& s) {
  s.door.LastTimeMinute = s.platform.clock.Minute();
  s.QuitFlag = false;
  s.ExpertMode = false;
  s.FighterPrice = DrawFighterPrice(s.platform.random);
}

void ShowTitle(Session& s) {
  Door& d = s.door;
  d.DoorClearScreen();
  d.DoorNewLines(2);
  d.DoorCenterColor("M O S S  G A T E", kWhite, kBlue);
  d.DoorNewLines(2);
  d.DoorColor(kLightCyan);
  d.DoorCenter("Version " MOSSGATE_VERSION);
  d.DoorNewLines(3);
  d.DoorCenter("A game of conquest among the stars");
  d.DoorNewLines(1);
  d.DoorCenter("for up to 99 commanders in one galaxy");
  d.DoorNewLines(1);
  d.DoorCenter("Written for Linux BBS doors by the MossGate team");
  d.DoorNewLines(3);
  d.DoorCenter(d.BbsName);
  d.DoorNewLines(2);
  d.DoorCenter("SysOp: " + d.SysopName);
  d.DoorNewLines(3);
  d.DoorColor(kLightCyan);
  d.DoorNewLines(2);
}

namespace {

// Days move forward only: a date before the last maintenance's runs
// nothing, and is said once a session.
bool MaintenanceDueToday(Session& s, const GameState& g, const Date& today) {
  if (DateWentBack(g, today) && !s.date_back_logged) {
    s.date_back_logged = true;
    char line[96];
    Date last = MaintenanceDate(g);
    std::snprintf(line, sizeof line,
                  "the date %04d-%02d-%02d is before the last maintenance's %04d-%02d-%02d",
                  today.year % 10000, today.month % 100, today.day % 100, last.year % 10000, last.month % 100,
                  last.day % 100);
    s.door.DoorLogError(LogCode::kDateWentBack, line);
  }
  return MaintenanceDue(g, today);
}

}  // namespace

bool DailyCheck(Session& s) {
  if (s.shared) return SharedDailyCheck(s);
  Date today = s.platform.clock.Today();
  bool ran = false;
  // The session holds the game throughout: what the maintenance tells
  // keeps nobody waiting.
  s.CommitForNode([&](GameChange& c) {
    if (MaintenanceDueToday(s, c.game(), today)) {
      ran = true;
      s.door.DoorWrite("Running Daily Maintenance Program");
      DailyMaintenance(s.game_files, c.game(), s.door, s.TurnsPerDay);
      WinnerCheck(s.game_files, c.game(), s.door);
      s.door.DoorNewLines(1);
    }
    LoadGame(s.game_files, c.game());
  });
  return ran;
}

bool SharedDailyCheck(Session& s) {
  Date today = s.platform.clock.Today();
  if (!MaintenanceDueToday(s, s.game, today)) return false;
  Door& d = s.door;
  // Whoever holds the game now may be bringing it up to date.
  if (s.platform.game_lock->TryLock() == EWOULDBLOCK) s.TellWaiting();
  struct Outcome {
    bool ran = false;
    MaintenanceNews days;
    std::optional<std::string> winner;
  };
  Outcome done = s.CommitForNode([&](GameChange& c) {
    Outcome o;
    GameState& g = c.game();
    if (!MaintenanceDue(g, today)) return o;
    o.ran = true;
    // Stored with the game in one step, as every command is: the game goes
    // on from the record the maintenance (or the reset) leaves.
    FileChanges& changes = c.pending();
    o.days = RunDailyMaintenance(s.game_files, g, s.TurnsPerDay, changes);
    o.winner = DeclareWinner(s.game_files, g, changes);
    GameFromBytes(*changes.Content(kGameFile), CloakBytes(g), g);
    return o;
  });
  if (!done.ran) return false;
  d.DoorWrite("Running Daily Maintenance Program");
  TellMaintenance(d, done.days);
  if (done.winner) TellWinner(d, *done.winner);
  d.DoorNewLines(1);
  return true;
}

namespace {

// A null lock means the platform has none, and there is nothing to release.
void ReleaseGame(Session& s) {
  if (s.platform.game_lock != nullptr) s.platform.game_lock->Unlock();
}

// Another node's session holds the game. This caller still gets a door
// session and a plain answer; nothing is loaded, saved or written, so
// the other session's play stays whole.
[[noreturn]] void RefuseBusyGame(Session& s) {
  Door& d = s.door;
  // Both hooks are emptied before the door starts, so that ending this session can neither save a
  // game that was never loaded nor write bulletins from it.
  d.save_game = nullptr;
  d.write_bulletins = nullptr;
  d.MinutesLeft = 0;
  d.DoorStart(kDoorName, kConfigFile);
  SendBack(s, kGameInUse, kTryAgainLater);
}

// For the sysop's list of players; the session goes on without it.
void NoteLastPlayed(Session& s) {
  if (s.CurrentPlayer != 0 && s.me().UserName == s.LoginName &&
      RecordLastPlayed(s.platform.files, s.game, s.me().UserName, s.platform.clock.Today()) != 0) {
    s.door.DoorLogError(LogCode::kLastPlayed, kLastPlayedFile);
  }
}

}  // namespace

void CatchUp(Session& s) {
  if (!s.shared) return;
  // Keys that were all there at the last look were typed before anything
  // since could be seen: the menu they lead to shows what that look found,
  // which is as late as they are, and so is a command typed ahead after
  // it. The first key that came later brings a look of its own.
  bool typed_ahead = s.last_look && s.door.ReadOnlyWhatArrivedBy(*s.last_look);
  if (typed_ahead) {
    s.input_at_look = s.last_look;
  } else {
    s.input_at_look = s.last_look = s.door.MarkInput();
    s.Refresh();
  }
  if (SharedDailyCheck(s)) LeagueAtStart(s, true);
  EndIfGone(s);
  TellNews(s);
  if (!typed_ahead && MailFromOthersWaiting(s)) {
    while (ScanMessages(s)) {
    }
  }
}

namespace {

void RunSession(Session& s) {
  Door& d = s.door;
  // Before anything is created: a door started in a folder that is no
  // game's leaves nothing there but its log line.
  DoorConfig config;
  d.DoorReadConfig(kConfigFile, config);
  s.shared = s.platform.game_lock != nullptr && config.Shared();
  if (s.platform.game_lock != nullptr && !s.shared) {
    int err = s.platform.game_lock->TryLock();
    if (err == EWOULDBLOCK) RefuseBusyGame(s);
    if (err != 0) FatalIoError(err);
  }
  d.save_game = [&s] {
    s.Save();
    FinishMailScan(s);
    s.CommitForNode([&s](GameChange&) {
      NoteLastPlayed(s);
      LeaveNodes(s);
    });
  };
  d.write_bulletins = [&s](const std::string& ansi, const std::string& plain) {
    // The league's from its state as it is under the lock, with the game's.
    s.CommitForNode([&](GameChange&) {
      WriteBulletins(s.platform.files, s.door, s.game, ansi, plain);
      WriteLeagueBulletins(s, ansi, plain);
    });
  };
  d.release_game = [&s] {
    if (!s.shared) ReleaseGame(s);
  };

  auto load = [&] {
    s.LoadShared();
    // Every replace is made under the lock: a copy found then was left by
    // a process that died in the middle of one.
    s.CommitForNode([&](GameChange&) {
      RemoveLeftoverCopies(s.platform.files, FilesReplacedWhole(config.plain_bulletin, config.ansi_bulletin));
    });
  };
  // A node that finds the game held waits for it once the caller's line
  // is open, so that he hears why nothing happens.
  bool load_first = !s.shared || s.platform.game_lock->TryLock() != EWOULDBLOCK;
  if (load_first) load();
  s.LoginName.clear();
  d.MinutesLeft = 0;
  s.TurnsPerDay = ReadTurnsFile(s.platform.files, d);
  s.platform.random.Seed(s.platform.clock.Ticks());
  SessionSetup(s);
  d.DoorStart(kDoorName, kConfigFile);
  if (!load_first) load();
  s.LoginName = d.CallerName.substr(0, kNameMax);
  ShowTitle(s);
  LeagueAtStart(s, DailyCheck(s));
  int player = Login(s);
  d.DoorStatusLine();
  s.PlayAs(player);
  if (!JoinNodesWaiting(s)) TurnAwaySecondSession(s);
  d.DoorColor(kBlack);
  while (ScanMessages(s)) {
  }
  while (ScanLeagueMail(s)) {
  }
  ShowProposals(s);
  do {
    CatchUp(s);
    ShowMainMenu(s);
    DispatchCommand(s);
  } while (!s.QuitFlag);
  d.DoorNewLines(2);
  d.DoorExit();
}

}  // namespace

namespace {
int EndOnDamagedGame(Session& s, int error);
}  // namespace

int RunProgram(Platform& platform) {
  Session s(platform);
  return RunProgram(s);
}

int RunProgram(Session& s) {
  Platform& platform = s.platform;
  try {
    RunSession(s);
  } catch (const ProgramExit& e) {
    if (!e.failed_file.empty()) s.door.ReportFileFailure(e.status, e.failed_file);
    // A fatal stop still hands the line back as the BBS left it; the game
    // is free before the line drains.
    ReleaseGame(s);
    s.door.CloseLine();
    platform.console.Show(s.door.screen());
    return e.status;
  } catch (const DamagedGameFile& e) {
    return EndOnDamagedGame(s, e.error);
  }
  return 0;
}

namespace {

// Never overwrite a file that may hold a game: the session stops with the
// file as it is, and says why to the caller, the sysop and the log.
int EndOnDamagedGame(Session& s, int error) {
  Door& d = s.door;
  Platform& platform = s.platform;
  int status = error != 0 ? error : 1;
  // Nothing is stored on the way out, and no other node waits meanwhile.
  ReleaseGame(s);
  d.save_game = nullptr;
  d.write_bulletins = nullptr;
  d.release_game = nullptr;
  try {
    d.DoorLogError(LogCode::kDamagedGame, kGameFile);
  } catch (const ProgramExit& fatal) {
    status = fatal.status;
  }
  try {
    // A caller whose line is not open yet is let in to hear it.
    if (d.DoorName.empty() && !LocalParameter(platform.args)) {
      d.MinutesLeft = 0;
      d.DoorStart(kDoorName, kConfigFile);
    }
    if (!d.LocalMode) d.DoorSendRaw(std::string("\r\n") + kDamagedGameCaller + "\r\n");
  } catch (const ProgramExit&) {
    // No caller to tell (no drop file, or gone): the status stays the game's.
  }
  d.screen().Write(
      "\r\nMOSSGATE.DAT is empty, shorter than a game record or cannot be read.\r\n"
      "The game cannot start; the file has been left as it is.\r\n");
  d.CloseLine();
  platform.console.Show(d.screen());
  return status;
}

}  // namespace

}  // namespace mossgate
