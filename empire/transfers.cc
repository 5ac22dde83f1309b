// Main-menu T and D: fighters between the fleet and the defence of the
// sector it stands on, the caller's own or the partner's; and the rules of
// every transfer.
#include "empire/transfers.h"

#include <string>

#include "base/saturate.h"
#include "empire/empire.h"
#include "empire/empire_common.h"
#include "session/lines.h"

namespace mossgate {

bool PickUpFighters(Player& p, Sector& sector, int32_t n) {
  // A negative n has to be refused because it would move fighters the other way.
  if (n < 0 || n > sector.SectorFighters) return false;
  // A fleet near the int32_t maximum stops there while the sector still loses all of n: a fleet 1
  // below the maximum taking 5 gains 1, and the sector goes down by 5.
  p.Fighters = SatAdd(p.Fighters, n);
  sector.SectorFighters = SatSub(sector.SectorFighters, n);
  return true;
}

bool StationFighters(Player& p, Sector& sector, int32_t n) {
  if (n < 0 || n > p.Fighters) return false;
  p.Fighters = SatSub(p.Fighters, n);
  sector.SectorFighters = SatAdd(sector.SectorFighters, n);
  return true;
}

bool SendToPartner(int32_t& mine, int32_t& theirs, int32_t n) {
  // 0 is always a way out, even for a holding below 0.
  if (n != 0 && (n < 0 || n > mine)) return false;
  mine = SatSub(mine, n);
  theirs = SatAdd(theirs, n);
  return true;
}

namespace {

enum class Direction { kTake, kDefend };

// Runs both dialogues, which differ in wording, colours and the rule applied. The fleet's sector
// must exist and belong to the caller or the partner before any number is asked for.
void MoveFighters(Session& s, Direction direction) {
  Door& d = s.door;
  bool take = direction == Direction::kTake;
  PcColor text = take ? kYellow : kWhite;
  PcColor figure = take ? kLightGreen : kLightMagenta;

  d.DoorNewLines(2);
  const Sector* sector = FleetSector(s.game, s.CurrentPlayer);
  if (sector == nullptr || !OwnsOrAllied(s.game, s.CurrentPlayer, *sector)) {
    d.DoorWriteLn("I`m sorry, but you must first [O]ccupy the Sector first.");
    return;
  }
  const Player& p = s.me();
  WriteFigureLine(d, text, "There are ", figure, sector->SectorFighters, " Fighters on this sector now.");
  WriteFigureLine(d, "You have ", figure, p.Fighters, text,
                  take ? " Fighters in your fleet." : " Fighters in your Fleet.");
  d.DoorWrite(take ? "Enter number of fighters to take from sector: "
                   : "Enter number of fighters to defend sector: ");
  d.DoorColor(kWhite);
  int32_t n = ParseNumber(d.DoorReadLine());

  bool moved = s.Commit([&](GameChange& c) {
    // The right to the sector is tested again because the prompt has waited for input since the
    // first test. It must come before the lookup below, whose pointer is dereferenced without a
    // null check.
    if (!StillMayUseSector(s)) return false;
    Player& fleet = c.me();
    // Looked up again through the change's own game, since the pointer found before the prompt is
    // const and cannot be written through.
    Sector& here = *FleetSector(c.game(), s.CurrentPlayer);
    return take ? PickUpFighters(fleet, here, n) : StationFighters(fleet, here, n);
  });
  if (!moved) {
    d.DoorWriteLn(kCannotDoThat);
    return;
  }
  // A count of 0 is a successful move and is reported as such. When taking, the number appears in
  // the white already set for the answer; when defending, it gets its own colour first.
  if (take) {
    d.DoorWriteNum(n);
    d.DoorColor(kYellow);
    d.DoorWriteLn(" Fighters Pick Up!");
  } else {
    d.DoorColor(kLightMagenta);
    d.DoorWriteNum(n);
    d.DoorColor(kWhite);
    d.DoorWriteLn(" Fighters Transferred!");
    d.DoorNewLines(1);
  }
}

}  // namespace

void TakeFighters(Session& s) { MoveFighters(s, Direction::kTake); }

void DefendSector(Session& s) { MoveFighters(s, Direction::kDefend); }

}  // namespace mossgate
