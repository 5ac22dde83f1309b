/*
 * Prints the current player's status as coloured label and figure lines, reading the session and
 * changing none of the player's fields.
 */
#include "empire/empire.h"
#include "session/lines.h"

namespace mossgate {

void ShowStatus(Session& s) {
  Door& d = s.door;
  const Player& p = s.me();
  d.DoorNewLines(2);
  d.DoorColor(kLightCyan);
  d.DoorWrite(" Name of Commander: ");
  d.DoorColor(kYellow);
  d.DoorWriteLn(p.Alias);
  WriteFigureLine(d, kLightCyan, " Fighters in Main Fleet: ", kLightGreen, p.Fighters);
  WriteFigureLine(d, kLightCyan, " Cloaking Device: ", kLightGreen, p.CloakDays, " More Days");
  // No label colour is passed: the label runs on in the cyan that " More Days" ended with, so the
  // order of these lines matters.
  WriteFigureLine(d, " Credits: ", kYellow, p.Credits);
  d.DoorColor(kLightCyan);
  d.DoorWrite(" Ally: ");
  d.DoorColor(kYellow);
  // No ally, a proposal (negative) and numbers outside the slots: nobody.
  int ally = PlayerNumber(p.Ally);
  // Zero is sorted out before player() is asked for a slot.
  d.DoorWriteLn(ally == 0 ? std::string("NONE") : s.game.player(ally).Alias);
  WriteFigureLine(d, kLightCyan, " Time Left: ", kYellow, d.MinutesLeft);
  WriteFigureLine(d, kLightCyan, " Turns Left: ", kYellow, p.TurnsLeft);
  d.DoorNewLines(2);
}

}  // namespace mossgate
