/*
 * Lets a player claim the sector the fleet stands in. Refusals come first, then the holder and
 * strength are shown, and a yes leads into the attack dialogue. The sector is handed over in a
 * commit of its own, which needs it empty of defenders and still held as it was when the question
 * was asked.
 */
#include <string>

#include "conquest/combat.h"
#include "conquest/conquest.h"
#include "session/lines.h"

namespace mossgate {

void OccupySector(Session& s) {
  Door& d = s.door;
  const Player& me = s.me();
  d.DoorNewLines(2);
  const Sector* here = FleetSector(s.game, s.CurrentPlayer);
  if (here == nullptr) return;
  int owner = OwnerNumber(*here);
  // The order decides which refusal is heard: a fleet without fighters is told so even in its own
  // sector. The test for Ally 0 further down keeps neutral owner 0 from passing as an ally.
  if (me.Fighters < 1) {
    d.DoorWriteLn("Come on!  You don`t have any fighters to attack with!");
  } else if (owner == s.CurrentPlayer) {
    d.DoorWriteLn("You have controll of this sector already!");
  } else if (owner == me.Ally && me.Ally != 0) {
    d.DoorWriteLn("You Cannot Occupy your Allys Sector!");
  } else {
    d.DoorColor(kWhite);
    if (owner == 0) {
      WriteFigureLine(d, "This is a Neutral Sector with ", kLightCyan, here->SectorFighters, kWhite,
                      " Fighters");
    } else {
      WriteFigureLine(d, kYellow, "You have ", kLightGreen, me.Fighters, " Fighters.");
      d.DoorColor(kLightCyan);
      d.DoorWrite("This Sector is occupied by ");
      d.DoorColor(kYellow);
      d.DoorWrite(s.game.player(owner).Alias);
      WriteFigureLine(d, kLightCyan, " with ", kWhite, here->SectorFighters, " Fighters");
    }
    d.DoorWrite("Do you want to Occupy this sector? ");
    if (IsYes(d.DoorReadLine())) {
      // The sector is fought for while it is held as it was when asked.
      auto still_held = [&] {
        int now = OwnerNumber(*here);
        return me.Alive != 0 && here == FleetSector(s.game, s.CurrentPlayer) && now == owner &&
               now != s.CurrentPlayer && !(now == me.Ally && me.Ally != 0);
      };
      std::string answer =
          AttackDialogue(s, Defenders{0, me.FleetX, me.FleetY}, AttackVariant::kOccupySector, still_held);
      if ((answer.empty() || answer[0] != 'R') && me.Fighters == 0) WriteOutOfFighters(d);
      // Taken before the news, so a session that ends on it keeps the sector.
      bool taken = s.Commit([&](GameChange& c) {
        // Tested again inside the commit, since the owner or the defenders may have changed after
        // the dialogue ended. The player's own fighters are not asked for, so a fleet that spent
        // its last one still wins.
        if (here->SectorFighters != 0 || !still_held()) return false;
        FleetSector(c.game(), s.CurrentPlayer)->Owner = static_cast<int8_t>(s.CurrentPlayer);
        return true;
      });
      if (taken) {
        d.DoorNewLines(1);
        d.DoorWriteLn("Congratuations, you just got controll of the sector!");
        s.Save();
      }
    }
  }
  d.DoorNewLines(2);
}

}  // namespace mossgate
