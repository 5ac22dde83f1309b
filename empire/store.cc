/*
 * Sells fighters and cloaking devices for credits. The rules work on a Player alone and check
 * everything before they write, so a refusal leaves the player unchanged. The dialogues print the
 * offer, read an answer and run the matching rule inside Session::Commit, whose result picks the
 * closing message.
 */
#include "empire/store.h"

#include <string>

#include "base/saturate.h"
#include "empire/empire.h"
#include "session/lines.h"

namespace mossgate {

int32_t DrawFighterPrice(RandomSource& random) { return 100 - random.Random(10); }

// Integer division drops the remainder and rounds toward zero: 950 / 95 is 10, 94 / 95 is 0 and
// -500 / 91 is -5.
int32_t FightersAffordable(const Player& p, int32_t price) { return p.Credits / price; }

bool PayForFighters(Player& p, int32_t n, int32_t price) {
  // Comparing n with the quotient keeps a huge n from being multiplied before it is refused. With
  // -500 credits at 91 the limit is -5, so even 0 is refused.
  if (n < 0 || n > FightersAffordable(p, price)) return false;
  p.Fighters = SatAdd(p.Fighters, n);
  p.Credits = SatSub(p.Credits, SatMul(n, price));
  return true;
}

bool PayForCloak(Player& p) {
  // Exactly 1000 credits are enough; 999 fail here, before either field changes.
  if (CloakPrice > p.Credits) return false;
  p.Credits = SatSub(p.Credits, CloakPrice);
  p.CloakDays = CloakDuration;
  return true;
}

void Store(Session& s) {
  Door& d = s.door;
  d.DoorNewLines(3);
  d.DoorColor(kYellow);
  d.DoorWriteLn("Welcome to the Inter-Galactic Store.");
  d.DoorWriteLn("We currently have several items in stock, those being");
  d.DoorColor(kLightGreen);
  d.DoorWriteLn("1. Fighters");
  d.DoorWriteLn("2. Cloaking Devices");
  d.DoorColor(kLightBlue);
  d.DoorNewLines(1);
  d.DoorWrite("Which do you wish to purchase: ");
  // An empty line or any other character matches neither branch, and the menu ends without a
  // message.
  std::string item = d.DoorReadLineMax(1);
  if (item == "1") {
    BuyFighters(s);
  } else if (item == "2") {
    BuyCloak(s);
  }
}

void BuyFighters(Session& s) {
  Door& d = s.door;
  const Player& p = s.me();
  d.DoorNewLines(2);
  WriteFigureLine(d, kYellow, "You have ", kWhite, p.Fighters, " Fighters");
  WriteFigureLine(d, "You have ", kLightGreen, p.Credits, kYellow, " Credits");
  d.DoorNewLines(1);
  WriteFigureLine(d, "The Fighters are ", kLightCyan, s.FighterPrice, kYellow, " credits each");
  d.DoorNewLines(2);
  WriteFigureLine(d, "You can buy ", kLightMagenta, FightersAffordable(p, s.FighterPrice), kYellow,
                  " Fighters");
  d.DoorNewLines(1);
  d.DoorWrite("Enter number to buy: ");
  d.DoorColor(kWhite);
  int32_t n = ParseNumber(d.DoorReadLine());
  // The rule runs on c.me() after the answer has come in, so it tests the credits at that moment
  // and not the figures printed above.
  if (!s.Commit(
          [&](GameChange& c) { return c.me().Alive != 0 && PayForFighters(c.me(), n, s.FighterPrice); })) {
    d.DoorWriteLn("Sorry, you cannot do that!");
  } else if (n > 0) {
    WriteFigureLine(d, kYellow, "You just bought ", kLightCyan, n, " Fighters!");
  }
  d.DoorNewLines(2);
}

void BuyCloak(Session& s) {
  Door& d = s.door;
  d.DoorNewLines(2);
  WriteFigureLine(d, kYellow, "Cloaking Devices are ", kLightGreen, CloakPrice, " credits.");
  d.DoorWriteLn("They last for one week, or until the map is all controlled.");
  d.DoorWrite("Do you wish to purchase one? ");
  d.DoorColor(kLightCyan);
  if (!IsYes(d.DoorReadLineMax(1))) return;
  // The credits are first checked here, so a caller who is short still sees the offer and is
  // refused only after a yes.
  if (!s.Commit([](GameChange& c) { return c.me().Alive != 0 && PayForCloak(c.me()); })) {
    d.DoorWriteLn("\a\aYou don't have enough credits!!");
    return;
  }
  d.DoorNewLines(2);
  d.DoorWriteLn("You just bought a Cloaking Device!");
  d.DoorNewLines(2);
}

}  // namespace mossgate
