#include "empire/empire.h"

namespace mossgate {

void ShowStatus(Session& s) {
  Door& d = s.door;
  const Player& p = s.me();
  d.DoorNewLines(2);
  d.DoorColor(kLightCyan);
  d.DoorWrite(" Name of Commander: ");
  d.DoorColor(kYellow);
  d.DoorWriteLn(p.Alias);
  d.DoorColor(kLightCyan);
  d.DoorWrite(" Fighters in Main Fleet: ");
  d.DoorColor(kLightGreen);
  d.DoorWriteNumLn(p.Fighters);
  d.DoorColor(kLightCyan);
  d.DoorWrite(" Cloaking Device: ");
  d.DoorColor(kLightGreen);
  d.DoorWriteNum(p.CloakDays);
  d.DoorColor(kLightCyan);
  d.DoorWriteLn(" More Days");
  d.DoorWrite(" Credits: ");
  d.DoorColor(kYellow);
  d.DoorWriteNumLn(p.Credits);
  d.DoorColor(kLightCyan);
  d.DoorWrite(" Ally: ");
  d.DoorColor(kYellow);
  // No ally, a proposal (negative) and numbers outside the slots: nobody.
  int ally = PlayerNumber(p.Ally);
  d.DoorWriteLn(ally == 0 ? std::string("NONE") : s.game.player(ally).Alias);
  d.DoorColor(kLightCyan);
  d.DoorWrite(" Time Left: ");
  d.DoorColor(kYellow);
  d.DoorWriteNumLn(d.MinutesLeft);
  d.DoorColor(kLightCyan);
  d.DoorWrite(" Turns Left: ");
  d.DoorColor(kYellow);
  d.DoorWriteNumLn(p.TurnsLeft);
  d.DoorNewLines(2);
}

}  // namespace mossgate
