/*
 * Turns a move key into a one-sector step and applies it to the fleet at the cost of one turn. The
 * direction is settled before the commit, while the fleet's existence, the map edge and the new
 * position are settled inside it. After a step, the new sector decides whether a fight with its
 * defenders follows.
 */
#include "conquest/movement.h"

#include <string>

#include "conquest/combat.h"
#include "conquest/conquest.h"

namespace mossgate {

std::optional<Step> StepOf(int key) {
  switch (key) {
    case 'N':
    case 'U':
    case '8': return Step{0, 1};
    case 'S':
    case 'D':
    case '2': return Step{0, -1};
    case 'E':
    case 'R':
    case '6': return Step{1, 0};
    case 'W':
    case 'L':
    case '4': return Step{-1, 0};
    default: return std::nullopt;
  }
}

void StepBack(Player& fleet, int move_key) {
  std::optional<Step> came = StepOf(move_key);
  if (!came) return;
  // Subtracting the step undoes it: a fleet at 10,9 that came by '8' (0, +1) returns to 10,8. The
  // spent turn is not given back.
  int x = fleet.FleetX - came->dx;
  int y = fleet.FleetY - came->dy;
  if (!OnMap(x, y)) return;
  fleet.FleetX = static_cast<int8_t>(x);
  fleet.FleetY = static_cast<int8_t>(y);
}

void MoveFleet(Session& s, int key) {
  Door& d = s.door;
  const Player& me = s.me();
  d.DoorNewLines(2);
  if (me.TurnsLeft < 1) {
    d.DoorWriteLn("You are all out of turns!");
    d.DoorNewLines(2);
    d.DoorPause();
    return;
  }
  int move_key = 0;
  if (key == 0) {
    d.DoorColor(kCyan);
    d.DoorWrite("Move: ");
    d.DoorColor(kLightCyan);
    d.DoorWrite(s.ExpertMode ? "(N, E, S, W): " : "([N]orth, [E]ast, [S]outh, [W]est):  ");
    d.DoorColor(kWhite);
    std::string answer = UpperCase(d.DoorReadLine());
    if (!answer.empty()) move_key = static_cast<unsigned char>(answer[0]);
  } else if (key == 2 || key == 4 || key == 6 || key == 8) {
    // Turns the number 8 into the character '8', which StepOf knows; any other non-zero key leaves
    // move_key 0 and so gives no step.
    move_key = '0' + key;
  }
  std::optional<Step> step = StepOf(move_key);
  if (!step) return;
  enum class Moved { kGone, kOffMap, kMoved };
  Moved moved = s.Commit([&](GameChange& c) {
    Player& fleet = c.me();
    // Destroyed by another node while the direction was asked.
    if (fleet.Alive == 0) return Moved::kGone;
    int x = fleet.FleetX + step->dx;
    int y = fleet.FleetY + step->dy;
    if (!OnMap(x, y)) return Moved::kOffMap;
    fleet.FleetX = static_cast<int8_t>(x);
    fleet.FleetY = static_cast<int8_t>(y);
    fleet.TurnsLeft = static_cast<int16_t>(fleet.TurnsLeft - 1);
    return Moved::kMoved;
  });
  if (moved == Moved::kGone) return;
  if (moved == Moved::kOffMap) {
    d.DoorNewLines(2);
    d.DoorWriteLn("Sorry, but you cannot move there.");
    return;
  }
  // Set only once the step is made, so a refused move keeps the earlier key.
  s.LastMoveKey = move_key;

  const Sector& there = s.game.sector(me.FleetX, me.FleetY);
  int owner = OwnerNumber(there);
  if (owner != 0 && owner != s.CurrentPlayer && owner != me.Ally && there.SectorFighters > 0) {
    EnterDefendedSector(s);
  }
}

}  // namespace mossgate
