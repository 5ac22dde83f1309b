#include "conquest/combat.h"

#include <algorithm>
#include <optional>

#include "conquest/conquest.h"
#include "conquest/movement.h"
#include "session/lines.h"

namespace mossgate {

namespace {

char First(const std::string& answer) { return answer.empty() ? '\0' : answer[0]; }

// Both strengths. The plain variant writes in the colour in force; the
// others set a colour before every piece.
void WriteStrengths(Door& d, int32_t own, int32_t theirs, AttackVariant variant) {
  PcColor text = kWhite, own_colour = kLightMagenta, their_colour = kLightMagenta;
  if (variant == AttackVariant::kOccupySector) {
    own_colour = kLightCyan;
    their_colour = kLightBlue;
  }
  bool coloured = variant != AttackVariant::kFightOtherShip;
  auto colour = [&](PcColor c) {
    if (coloured) d.DoorColor(c);
  };
  colour(text);
  d.DoorWrite("You have ");
  colour(own_colour);
  d.DoorWriteNum(own);
  colour(text);
  d.DoorWriteLn(" Fighters");
  colour(text);
  d.DoorWrite("Your Opponent has ");
  colour(their_colour);
  d.DoorWriteNum(theirs);
  colour(text);
  d.DoorWriteLn(" Fighters");
}

// Asks until the answer lies in the variant's range; an empty line is all.
int32_t AskCommitment(Session& s, AttackVariant variant) {
  Door& d = s.door;
  const Player& me = s.me();
  // The sector's own attack asks without the blank at the end.
  bool blank = variant != AttackVariant::kEnterDefendedSector;
  int32_t least = variant == AttackVariant::kOccupySector ? 1 : 0;
  // A damaged negative fleet counts as none, so 0 stays a valid answer and
  // the question can always be left.
  int32_t most = me.Fighters < 0 ? 0 : me.Fighters;
  for (;;) {
    d.DoorWrite(blank ? "How many Fighters do you want to attack with: [CR = ALL] "
                      : "How many Fighters do you want to attack with: [CR = ALL]");
    std::string line = d.DoorReadLine();
    int32_t n = line.empty() || line == EmptyInput ? most : ParseNumber(line);
    if (n >= least && n <= most) return n;
  }
}

}  // namespace

void WriteOutOfFighters(Door& d) {
  d.DoorNewLines(1);
  d.DoorColor(kYellow);
  d.DoorWriteLn("I am sorry, but you are all out of fighters.");
}

std::string AttackDialogue(Session& s, const Defenders& defenders, AttackVariant variant,
                           const std::function<bool()>& still) {
  Door& d = s.door;
  const Player& me = s.me();
  std::string answer;
  for (;;) {
    d.DoorNewLines(1);
    WriteStrengths(d, me.Fighters, defenders.In(s.game), variant);
    d.DoorNewLines(1);
    d.DoorColor(kLightCyan);
    d.DoorWrite(" A]ttack,  R]etreat :");
    answer = d.DoorReadLine();
    if (First(answer) == 'A') {
      int32_t committed = AskCommitment(s, variant);
      d.DoorNewLines(1);
      d.DoorWrite("Attack in progress");
      // Only the losses leave the fleet, before anything more is written.
      std::optional<AttackLosses> fought = s.Commit([&](GameChange& c) -> std::optional<AttackLosses> {
        if ((still && !still()) || committed > std::max(me.Fighters, 0)) return std::nullopt;
        return Attack(s.platform.random, c.me().Fighters, committed, defenders.In(c.game()));
      });
      if (!fought) {
        d.DoorNewLines(1);
        d.DoorWriteLn(variant == AttackVariant::kFightOtherShip ? kNoOneToFight : kCannotDoThat);
        answer = std::string(1, 'R');
        break;
      }
      AttackLosses lost = *fought;
      d.DoorNewLines(1);
      WriteFigureLine(d, kLightCyan, "You lost ", kYellow, lost.attackers, " Fighters");
      WriteFigureLine(d, kLightBlue, "Your Opponent lost ", kYellow, lost.defenders, " Fighters");
      d.DoorColor(kYellow);
    }
    if (First(answer) == 'R' || me.Fighters == 0 || defenders.In(s.game) == 0) break;
  }
  d.DoorNewLines(1);
  return answer;
}

void FightOtherShip(Session& s) {
  Door& d = s.door;
  const Player& me = s.me();
  d.DoorNewLines(2);
  int opponent = 0;
  int last_declined = 0;
  for (int i = 1; i <= MaxPlayers && opponent == 0; ++i) {
    const Player& p = s.game.player(i);
    if (i == s.CurrentPlayer || p.FleetX != me.FleetX || p.FleetY != me.FleetY) continue;
    d.DoorColor(kWhite);
    d.DoorWrite("Do you want to Attack ");
    d.DoorColor(kLightMagenta);
    d.DoorWrite(p.Alias);
    d.DoorColor(kWhite);
    d.DoorWrite(" ? ");
    if (IsYes(d.DoorReadLine())) {
      opponent = i;
    } else {
      last_declined = i;
    }
  }
  if (opponent == 0) {
    // Declining player 99 ends the scan with nothing more to say.
    if (last_declined != MaxPlayers) d.DoorWrite(kNoOneToFight);
    d.DoorNewLines(2);
    return;
  }
  const Player& them = s.game.player(opponent);
  // The opponent may have moved on, or gone, since the question.
  auto still_here = [&] {
    return me.Alive != 0 && them.Alive != 0 && them.FleetX == me.FleetX && them.FleetY == me.FleetY;
  };
  std::string answer = AttackDialogue(s, Defenders{opponent}, AttackVariant::kFightOtherShip, still_here);
  if (First(answer) != 'R' && me.Fighters == 0) WriteOutOfFighters(d);
  if (them.Fighters == 0) DestroyOpponent(s, opponent);
  d.DoorNewLines(2);
}

void DestroyOpponent(Session& s, int opponent) {
  Door& d = s.door;
  // Everything changes hands before the first line is written, so a session
  // that ends on the way saves the whole defeat.
  std::optional<int32_t> taken = s.Commit([&](GameChange& c) -> std::optional<int32_t> {
    // Another node may have destroyed it first, or reinforced it.
    const Player& them = c.game().player(opponent);
    if (c.me().Alive == 0 || them.Alive == 0 || them.Fighters != 0) return std::nullopt;
    return HandOverEmpire(c.game(), s.CurrentPlayer, opponent);
  });
  if (!taken) return;
  int32_t loot = *taken;
  d.DoorNewLines(1);
  d.DoorWriteLn("Congratuations, you just Destroyed your Opponent");
  WriteFigureLine(d, kWhite, "You Recovered ", kLightMagenta, loot, " Credits");
  d.DoorWriteLn("You also get all of your opponents Sectors!");
  s.Save();
}

void EnterDefendedSector(Session& s) {
  Door& d = s.door;
  const Player& me = s.me();
  const Sector* here = FleetSector(s.game, s.CurrentPlayer);
  if (here == nullptr) return;
  int holder = OwnerNumber(*here);
  d.DoorNewLines(2);
  d.DoorColor(kLightRed);
  d.DoorWrite(" You are being Attacked by ");
  d.DoorColor(kRed);
  d.DoorWrite((holder != 0 ? s.game.player(holder).Alias : std::string()) + "'S");
  d.DoorColor(kLightRed);
  d.DoorWriteLn(" fighers!");
  int x = me.FleetX, y = me.FleetY;
  // The fight goes on while the fleet is there and the sector still hostile.
  auto still_hostile = [&] {
    int owner = OwnerNumber(*here);
    return me.Alive != 0 && me.FleetX == x && me.FleetY == y && owner != 0 && owner != s.CurrentPlayer &&
           owner != me.Ally;
  };
  std::string answer =
      AttackDialogue(s, Defenders{0, x, y}, AttackVariant::kEnterDefendedSector, still_hostile);
  bool retreat = First(answer) == 'R';
  bool beaten = !retreat && me.Fighters == 0;
  // The outcome is in the game before it is told, as everywhere in a fight.
  bool won = s.Commit([&](GameChange& c) {
    if (me.Alive == 0 || me.FleetX != x || me.FleetY != y) return false;
    if (retreat || beaten || here->SectorFighters != 0 || !still_hostile()) {
      StepBack(c.me(), s.LastMoveKey);
      return false;
    }
    c.game().sector(x, y).Owner = static_cast<int8_t>(s.CurrentPlayer);
    return true;
  });
  if (beaten) WriteOutOfFighters(d);
  if (won) {
    d.DoorNewLines(1);
    d.DoorWriteLn("Congradulations, you just Wiped out the Fighters");
    s.Save();
  }
  d.DoorPause();
}

}  // namespace mossgate
