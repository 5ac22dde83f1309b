#include "flow/main_menu.h"

#include "conquest/conquest.h"
#include "empire/empire.h"
#include "state/rankings.h"

namespace mossgate {

void DispatchCommand(Session& s) {
  Door& d = s.door;
  std::string line = d.DoorReadCommand();
  char key = line.empty() ? '\0' : UpperCase(line.substr(0, 1))[0];
  switch (key) {
    case 'A': AllyMenu(s); break;
    case 'B': Store(s); break;
    case 'D': DefendSector(s); break;
    case 'E': EnterMessage(s); break;
    case 'F': FightOtherShip(s); break;
    case 'G':
      d.DoorColor(15, 0);
      d.AnsiGraphics = d.AnsiGraphics == 0 ? 1 : 0;
      break;
    case 'I': InfoOnSectors(s); break;
    case 'L': SectorMenu(s); break;
    case 'M': MoveFleet(s, 0); break;
    case 'N': NextSectors(s); break;
    case 'O': OccupySector(s); break;
    case 'Q': ConfirmQuit(s); break;
    case 'R': ShowRankings(s); break;
    case 'S': ShowStatus(s); break;
    case 'T': TakeFighters(s); break;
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

// Not built yet: the login and main-menu work fills these in.
void ShowMainMenu(Session&) {}
void ConfirmQuit(Session& s) { s.QuitFlag = true; }
void WritePromptTail(Session&) {}
void ShowHelp(Session&) {}
void ShowWinners(Session&) {}

}  // namespace mossgate
