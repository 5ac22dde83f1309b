#include "empire/sector_menu.h"

#include <string>

#include "empire/empire.h"
#include "empire/empire_common.h"
#include "session/menu.h"

namespace mossgate {

namespace {

// What the fighter and the credit increase differ in.
struct RateResource {
  int32_t Player::*amount;
  int32_t Sector::*rate;
  int lines_before;
  const char* held;       // after the amount
  const char* cost_text;  // between "10" and "1"
  int amount_colour;      // 0: the text's colour
  int dot_colour;
  int text_colour;  // the maximum's line, the question and the refusal
  const char* done;
};

const RateResource kFighterRate = {&Player::Fighters,
                                   &Sector::FighterRate,
                                   1,
                                   " Fighters with you.",
                                   " fighters to Increase the Production by ",
                                   13,
                                   15,
                                   15,
                                   "  Fighter Production Increased by : "};

const RateResource kCreditRate = {&Player::Credits,
                                  &Sector::CreditRate,
                                  2,
                                  " Credits with you.",
                                  " Credits to Increase the Production by ",
                                  0,
                                  14,
                                  14,
                                  "  Credit Production Increased by : "};

void IncreaseRate(Session& s, const RateResource& r) {
  Door& d = s.door;
  Sector* sector = FleetSector(s.game, s.CurrentPlayer);
  if (sector == nullptr) return;
  int32_t& amount = s.me().*r.amount;
  int32_t& rate = sector->*r.rate;

  d.DoorNewLines(r.lines_before);
  d.DoorColor(15, 0);
  d.DoorWrite(" You have ");
  if (r.amount_colour != 0) d.DoorColor(r.amount_colour, 0);
  d.DoorWriteNum(amount);
  if (r.amount_colour != 0) d.DoorColor(15, 0);
  d.DoorWriteLn(r.held);

  d.DoorWrite(" It takes ");
  d.DoorColor(13, 0);
  d.DoorWrite(std::to_string(RateCost));
  d.DoorColor(15, 0);
  d.DoorWrite(r.cost_text);
  d.DoorColor(13, 0);
  d.DoorWrite("1");
  d.DoorColor(r.dot_colour, 0);
  d.DoorWriteLn(".");

  int32_t most = MostRateIncrease(amount);
  if (r.text_colour != r.dot_colour) d.DoorColor(r.text_colour, 0);
  d.DoorWrite(" You can increase the production by ");
  d.DoorColor(10, 0);
  d.DoorWriteNumLn(most);

  d.DoorColor(r.text_colour, 0);
  d.DoorWrite(" How much do you wish to Increase the Production by: ");
  int32_t n = ParseNumber(d.DoorReadLine());
  if (!InvestInProduction(amount, rate, n)) {
    d.DoorWriteLn(" You Dummy!  You Can`t do that!");
    return;
  }
  if (r.text_colour != 15) d.DoorColor(15, 0);
  d.DoorWrite(r.done);
  d.DoorColor(10, 0);
  d.DoorWriteNumLn(n);
}

// Blanks that right-align a figure so that it ends in a fixed column.
void WriteAligned(Door& d, int width, int32_t value) {
  std::string digits = std::to_string(value);
  int blanks = width - static_cast<int>(digits.size());
  if (blanks > 0) d.DoorWrite(std::string(static_cast<size_t>(blanks), ' '));
  d.DoorWrite(digits);
}

const MenuItem kSectorMenu[] = {
    {"[", "F", "]ighter Increase        [", 0}, {"", "C", "]redit Increase         [", 0},
    {"", "T", "]ake from Sector", kEndsLine},   {"[", "K", "]ill Productivity       [", 0},
    {"", "D", "]isplay Productivity    [", 0},  {"", "L", "]eave Sector", kEndsLine},
};

void WriteSectorMenu(Door& d) { WriteMenu(d, "SECTOR MENU", kSectorMenu); }

}  // namespace

void IncreaseFighterRate(Session& s) { IncreaseRate(s, kFighterRate); }

void IncreaseCreditRate(Session& s) { IncreaseRate(s, kCreditRate); }

void TakeGoods(Session& s) {
  Door& d = s.door;
  Sector* sector = FleetSector(s.game, s.CurrentPlayer);
  if (sector == nullptr) return;
  d.DoorNewLines(2);
  d.DoorColor(14, 0);
  // Told first and taken after, so a session that ends in the middle
  // leaves the goods where they were.
  d.DoorWrite(" You took ");
  d.DoorColor(13, 0);
  d.DoorWriteNum(sector->StockFighters);
  d.DoorColor(14, 0);
  d.DoorWriteLn(" Fighters.");
  d.DoorWrite(" You took ");
  d.DoorColor(13, 0);
  d.DoorWriteNum(sector->StockCredits);
  d.DoorColor(14, 0);
  d.DoorWriteLn(" Credits.");
  CollectGoods(s.me(), *sector);
  d.DoorNewLines(3);
}

void KillProduction(Session& s) {
  Door& d = s.door;
  Sector* sector = FleetSector(s.game, s.CurrentPlayer);
  if (sector == nullptr) return;
  d.DoorNewLines(3);
  d.DoorCursorRight(37);
  d.DoorColor(15, 1);
  d.DoorWrite("** WARNING **");
  d.DoorWrite("\a\a\a");
  d.DoorColor(0, 0);
  d.DoorColor(14, 0);
  d.DoorNewLines(1);
  d.DoorWrite("  Do you really want to destroy the production of this Sector? ");
  if (IsYes(d.DoorReadLine())) {
    d.DoorWriteLn(" Production is now down to NIL!");
    StopProduction(*sector);
  }
}

void ShowProductivity(Session& s) {
  Door& d = s.door;
  Sector* sector = FleetSector(s.game, s.CurrentPlayer);
  if (sector == nullptr) return;
  const Player& p = s.me();
  d.DoorNewLines(2);
  d.DoorWrite("Information on Sector ");
  d.DoorWriteNum(p.FleetX);
  d.DoorWrite(",");
  d.DoorWriteNum(p.FleetY);
  d.DoorWriteLn(".");
  d.DoorNewLines(1);
  d.DoorColor(14, 0);
  d.DoorWriteLn("  Name       In Sector   Producing");
  d.DoorColor(9, 0);
  d.DoorWriteLn(" --------    ---------   ---------");
  d.DoorWrite(" Fighters");
  d.DoorColor(12, 0);
  WriteAligned(d, 9, sector->StockFighters);
  WriteAligned(d, 14, sector->FighterRate);
  d.DoorNewLines(1);
  d.DoorColor(9, 0);
  d.DoorWrite(" Credits");
  d.DoorColor(12, 0);
  WriteAligned(d, 10, sector->StockCredits);
  WriteAligned(d, 14, sector->CreditRate);
  d.DoorNewLines(1);
}

void SectorMenu(Session& s) {
  Door& d = s.door;
  Sector* sector = FleetSector(s.game, s.CurrentPlayer);
  if (sector == nullptr || !OwnsOrAllied(s.game, s.CurrentPlayer, *sector)) {
    d.DoorWriteLn("You cannot land on a Sector if you or your Ally doesn`t Controll it.");
    return;
  }
  do {
    if (!s.ExpertMode) WriteSectorMenu(d);
    d.DoorNewLines(2);
    d.DoorColor(3, 0);
    d.DoorWrite("Sector Menu:");
    WritePromptTail(d);
    std::string answer = d.DoorReadLine();
    switch (answer.empty() ? '\0' : UpperCase(answer.substr(0, 1))[0]) {
      case 'F': IncreaseFighterRate(s); break;
      case 'C': IncreaseCreditRate(s); break;
      case 'T': TakeGoods(s); break;
      case 'K': KillProduction(s); break;
      case 'D': ShowProductivity(s); break;
      case 'L': s.QuitFlag = true; break;
      case 'X': s.ExpertMode = !s.ExpertMode; break;
      default: break;
    }
  } while (!s.QuitFlag);
  s.QuitFlag = false;
}

}  // namespace mossgate
