#include "flow/main_menu.h"

#include <cstdlib>
#include <string>

#include "conquest/conquest.h"
#include "empire/empire.h"
#include "flow/league_play.h"
#include "flow/main_program.h"
#include "scores/rankings.h"
#include "session/lines.h"
#include "session/menu.h"
#include "session/nodes.h"

namespace mossgate {

void DispatchCommand(Session& s) {
  Door& d = s.door;
  std::string line = d.DoorReadCommand();
  // The command is played on the game as it is now: on a new day's, and
  // not at all for a commander another node has destroyed. A command
  // typed ahead, all of it there before the look before the menu, is
  // played on what that look found, which is as late as its keys.
  if (s.shared) {
    if (!s.input_at_look || !d.ReadOnlyWhatArrivedBy(*s.input_at_look)) s.Refresh();
    s.input_at_look.reset();
    SharedDailyCheck(s);
    EndIfGone(s);
  }
  char key = line.empty() ? '\0' : UpperCase(line.substr(0, 1))[0];
  switch (key) {
    case 'A': AllyMenu(s); break;
    case kLeagueKey:
      if (!s.league.empty()) ShowLeague(s);
      break;
    case 'B': Store(s); break;
    case 'D': DefendSector(s); break;
    case 'E': EnterMessage(s); break;
    case 'F': FightOtherShip(s); break;
    case 'G':
      d.DoorColor(kWhite);
      d.AnsiGraphics = d.AnsiGraphics == 0 ? 1 : 0;
      break;
    case 'I': InfoOnSectors(s); break;
    case 'L': SectorMenu(s); break;
    case 'M': MoveFleet(s, 0); break;
    case 'N': NextSectors(s); break;
    case 'O': OccupySector(s); break;
    case 'Q': ConfirmQuit(s); break;
    case 'R': ShowRankings(d, s.game); break;
    case 'S': ShowStatus(s); break;
    case 'T': TakeFighters(s); break;
    // Not on the menu, so that one caller alone sees the menu of old.
    case 'U':
      if (s.shared) ShowWhoIsOnline(s);
      break;
    case 'V': ViewMap(s); break;
    case 'W': ShowWinners(s); break;
    case 'X': s.ExpertMode = !s.ExpertMode; break;
    case '?': ShowHelp(s); break;
    case '2':
    case '4':
    case '6':
    case '8': MoveFleet(s, key - '0'); break;
    default: break;
  }
  d.DoorNewLines(1);
}

namespace {

const MenuItem kMainMenu[] = {
    {"[", "A", "]lly Menu", 9, kLightBlue},
    {"[", "B", "]uy Items", 9},
    {"[", "D", "]efend Sector", 5},
    {"[", "E", "]nter a Message", kEndsLine},
    {"[", "F", "]ight Other Ship  [", 0},
    {"", "G", "]raphic Toggle", 4},
    {"[", "I", "]nfo on Sectors   [", 0},
    {"", "L", "]and on Sector", kEndsLine, kLightBlue},
    {"[", "M", "]ove", 14},
    {"[", "N", "]ext Sectors", 6},
    {"[", "O", "]ccupy Sector", 5},
    {"[", "Q", "]uit Game", kEndsLine},
    {"[", "R", "]ank Players", 6},
    {"[", "S", "]tatus of Empire  [", 0},
    {"", "T", "]ake Fighters", 5},
    {"[", "V", "]iew Map", kEndsLine},
    {"[", "W", "]inning Players   [", 0},
    {"", "X", "]pert Mode", 8},
    {"[", "?", "]Help", 13},
    {"[", "2,4,6,8", "] Movement", kEndsLine},
};

}  // namespace

void ShowMainMenu(Session& s) {
  Door& d = s.door;
  if (!s.ExpertMode) {
    WriteMenu(d, "MOSS GATE MAIN MENU", kMainMenu);
    WriteLeagueMenuLine(s);
  }
  SectorReport(s);
  d.DoorNewLines(1);
  d.DoorColor(kCyan);
  d.DoorWrite("Sector: ");
  d.DoorColor(kLightCyan);
  WriteCoordinates(d, s.me().FleetX, s.me().FleetY);
  WritePromptTail(d);
}

// The commander was destroyed, or its slot emptied, by another node while
// this one played: the caller hears it as at a login, and the session ends.
void EndIfGone(Session& s) {
  const Player& me = s.me();
  Door& d = s.door;
  if (me.UserName != s.LoginName || !s.CommanderHere()) EndForLostCommander(d);
  if (me.Alive != 0) return;
  int killer = PlayerNumber(std::abs(int{me.FleetX}));
  d.DoorNewLines(2);
  d.DoorColor(kLightCyan);
  d.DoorWrite(" You have been killed by ");
  d.DoorColor(kWhite);
  d.DoorWriteLn(killer != 0 ? s.game.player(killer).Alias : std::string());
  d.DoorNewLines(2);
  d.DoorExit();
}

void ConfirmQuit(Session& s) {
  Door& d = s.door;
  d.DoorNewLines(2);
  d.DoorColor(kYellow);
  d.DoorWrite("Are you sure you want to quit? ");
  d.DoorColor(kWhite);
  std::string answer = d.DoorReadLine();
  s.QuitFlag = IsYes(answer);
}

void ShowHelp(Session& s) {
  s.door.DoorColor(kWhite);
  s.door.DoorShowTextFile("MOSSGATE.DOC");
}

void ShowWinners(Session& s) {
  s.door.DoorClearScreen();
  s.door.DoorShowTextFile("MOSSGATE.HST");
  s.door.DoorPause();
}

}  // namespace mossgate
