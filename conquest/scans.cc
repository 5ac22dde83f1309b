// What the player learns of single sectors: the report on the fleet's own
// sector before every main-menu prompt, and the paid report on any sector.
#include <string>

#include "conquest/conquest.h"
#include "session/lines.h"

namespace mossgate {

namespace {

constexpr int32_t kInfoPrice = 10;

bool CloakedAny(const GameState& g) {
  for (int i = 1; i <= MaxPlayers; ++i) {
    if (g.player(i).CloakDays != 0) return true;
  }
  return false;
}

void WriteTooPoor(Door& d) {
  d.DoorColor(kYellow);
  d.DoorWriteLn("Sorry, you dont have enough Credits to Get Info on Sectors.");
  d.DoorNewLines(1);
}

// Asks until the answer is 0 or lies in 1 to most; 0 means give up.
int AskCoordinate(Door& d, const char* prompt, int most) {
  for (;;) {
    d.DoorColor(kYellow);
    d.DoorWrite(prompt);
    d.DoorColor(kWhite);
    int32_t v = ParseNumber(d.DoorReadLine());
    d.DoorNewLines(1);
    if (v == 0) return 0;
    if (v >= 1 && v <= most) return v;
  }
}

}  // namespace

void SectorReport(Session& s) {
  Door& d = s.door;
  const GameState& g = s.game;
  const Player& me = s.me();
  const Sector* here = FleetSector(s.game, s.CurrentPlayer);
  if (here == nullptr) return;
  // Cloaks last until the whole map is controlled.
  if (s.MapAllControlled && CloakedAny(g)) {
    s.CommitForNode([](GameChange& c) {
      for (int i = 1; i <= MaxPlayers; ++i) c.game().player(i).CloakDays = 0;
    });
  }
  int owner = OwnerNumber(*here);
  d.DoorNewLines(1);
  d.DoorColor(kWhite);
  if (owner == 0) {
    d.DoorWrite("Sector not Occupied    ");
  } else {
    d.DoorWrite("Sector Occupied by ");
    d.DoorColor(kLightMagenta);
    d.DoorWrite(g.player(owner).Alias + "   ");
  }
  WriteFigureLine(d, kWhite, "There are ", kLightMagenta, here->SectorFighters, " Fighters in this Sector");
  // Read once: the writes below could change them, as far as the compiler
  // knows, and the look goes through every slot before each menu.
  const int self = s.CurrentPlayer;
  const int fleet_x = me.FleetX;
  const int fleet_y = me.FleetY;
  for (int i = 1; i <= MaxPlayers; ++i) {
    const Player& p = g.player(i);
    if (p.FleetX != fleet_x || p.FleetY != fleet_y || i == self) continue;
    if (p.Alias.empty() || p.CloakDays != 0) continue;
    d.DoorWrite("Other Ships in this Sector: ");
    d.DoorColor(kLightMagenta);
    d.DoorWrite(p.Alias);
    d.DoorWrite(" ");
    WriteFigureLine(d, kWhite, "With ", kLightCyan, p.Fighters, " Fighters");
  }
}

namespace {

// The coordinate questions, the price question and the report; false when
// the player gave up at a coordinate, which ends the command at once.
bool BuyReport(Session& s) {
  Door& d = s.door;
  int x = AskCoordinate(d, "Enter the X Coordinate: ", MapWidth);
  if (x == 0) return false;
  int y = AskCoordinate(d, "Enter the Y Coordinate: ", MapHeight);
  if (y == 0) return false;
  d.DoorColor(kYellow);
  d.DoorWrite("This will cost you 10 Credits, are you sure that you still want to do it?");
  if (!IsYes(d.DoorReadLine())) return true;
  // Paid on the game as stored now, where another node may have left
  // less than the price.
  bool paid = s.Commit([](GameChange& c) {
    Player& me = c.me();
    if (me.Alive == 0 || me.Credits < kInfoPrice) return false;
    me.Credits -= kInfoPrice;
    return true;
  });
  if (!paid) {
    d.DoorNewLines(2);
    WriteTooPoor(d);
    return true;
  }
  const Sector& sector = s.game.sector(x, y);
  int owner = OwnerNumber(sector);
  d.DoorNewLines(2);
  d.DoorColor(kWhite);
  d.DoorWrite("Info on Sector ");
  WriteCoordinates(d, x, y);
  d.DoorNewLines(1);
  WriteFigureLine(d, kYellow, "Producing ", kLightGreen, sector.CreditRate, " Credits a Day");
  WriteFigureLine(d, "Producing ", kLightGreen, sector.FighterRate, kYellow, " Fighters a Day");
  if (owner == 0) {
    d.DoorWriteLn("Sector is not Occupied");
  } else {
    d.DoorWrite("Sector is Occupied by: ");
    d.DoorColor(kLightGreen);
    d.DoorWriteLn(s.game.player(owner).Alias);
  }
  WriteFigureLine(d, kYellow, "Fighters in sector: ", kLightGreen, sector.SectorFighters);
  return true;
}

}  // namespace

void InfoOnSectors(Session& s) {
  Door& d = s.door;
  d.DoorNewLines(2);
  if (s.me().Credits < kInfoPrice) {
    WriteTooPoor(d);
  } else if (!BuyReport(s)) {
    return;
  }
  d.DoorNewLines(2);
}

}  // namespace mossgate
