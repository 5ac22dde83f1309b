#include "empire/empire.h"

namespace mossgate {

void ShowStatus(Session& s) {
  Door& d = s.door;
  const Player& p = s.me();
  d.DoorNewLines(2);
  d.DoorColor(11, 0);
  d.DoorWrite(" Name of Commander: ");
  d.DoorColor(14, 0);
  d.DoorWriteLn(p.Alias);
  d.DoorColor(11, 0);
  d.DoorWrite(" Fighters in Main Fleet: ");
  d.DoorColor(10, 0);
  d.DoorWriteNumLn(p.Fighters);
  d.DoorColor(11, 0);
  d.DoorWrite(" Cloaking Device: ");
  d.DoorColor(10, 0);
  d.DoorWriteNum(p.CloakDays);
  d.DoorColor(11, 0);
  d.DoorWriteLn(" More Days");
  d.DoorWrite(" Credits: ");
  d.DoorColor(14, 0);
  d.DoorWriteNumLn(p.Credits);
  d.DoorColor(11, 0);
  d.DoorWrite(" Ally: ");
  d.DoorColor(14, 0);
  // No ally, a proposal (negative) and numbers outside the slots: nobody.
  int ally = PlayerNumber(p.Ally);
  d.DoorWriteLn(ally == 0 ? std::string("NONE") : s.game.player(ally).Alias);
  d.DoorColor(11, 0);
  d.DoorWrite(" Time Left: ");
  d.DoorColor(14, 0);
  d.DoorWriteNumLn(d.MinutesLeft);
  d.DoorColor(11, 0);
  d.DoorWrite(" Turns Left: ");
  d.DoorColor(14, 0);
  d.DoorWriteNumLn(p.TurnsLeft);
  d.DoorNewLines(2);
}

}  // namespace mossgate
