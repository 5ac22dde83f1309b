/*
 * Holds the dialogue of the sector menu: it prompts, reads a line and applies the production rules
 * inside Session::Commit. SectorMenu checks once that the caller may land, then dispatches answers
 * until QuitFlag is set. The commands look the sector up again and return silently when there is
 * none. Those that change the game also ask StillMayUseSector inside the commit, so the first
 * check is not relied on there. Both increases run through one routine, fed by a table of their
 * differences.
 */
#include "empire/sector_menu.h"

#include <optional>
#include <string>

#include "empire/empire.h"
#include "empire/empire_common.h"
#include "session/lines.h"
#include "session/menu.h"

namespace mossgate {

namespace {

// What the fighter and the credit increase differ in.
struct RateResource {
  // Member pointers let one routine reach either holding and its rate. The two must name the same
  // resource, or one would pay for the other.
  int32_t Player::*amount;
  int32_t Sector::*rate;
  int lines_before;
  const char* held;                      // after the amount
  const char* cost_text;                 // between "10" and "1"
  std::optional<PcColor> amount_colour;  // none: the text's colour
  PcColor dot_colour;
  PcColor text_colour;  // the maximum's line, the question and the refusal
  const char* done;
};

const RateResource kFighterRate = {&Player::Fighters,
                                   &Sector::FighterRate,
                                   1,
                                   " Fighters with you.",
                                   " fighters to Increase the Production by ",
                                   kLightMagenta,
                                   kWhite,
                                   kWhite,
                                   "  Fighter Production Increased by : "};

// With no amount_colour the figure stays in the white of its line. The dot and the text share
// yellow, so IncreaseRate sets that colour once, at the dot, and it carries on into the maximum's
// line.
const RateResource kCreditRate = {&Player::Credits,
                                  &Sector::CreditRate,
                                  2,
                                  " Credits with you.",
                                  " Credits to Increase the Production by ",
                                  std::nullopt,
                                  kYellow,
                                  kYellow,
                                  "  Credit Production Increased by : "};

// Shows the holding, the price and the maximum, then reads n and tries to buy. With 25 credits it
// offers 2, and an answer of 2 costs 20 and leaves 5. The maximum shown limits nothing by itself:
// InvestInProduction judges n against the amount it finds in the commit.
void IncreaseRate(Session& s, const RateResource& r) {
  Door& d = s.door;
  const Sector* sector = FleetSector(s.game, s.CurrentPlayer);
  if (sector == nullptr) return;
  const int32_t& amount = s.me().*r.amount;

  d.DoorNewLines(r.lines_before);
  d.DoorColor(kWhite);
  d.DoorWrite(" You have ");
  if (r.amount_colour) d.DoorColor(*r.amount_colour);
  d.DoorWriteNum(amount);
  if (r.amount_colour) d.DoorColor(kWhite);
  d.DoorWriteLn(r.held);

  d.DoorWrite(" It takes ");
  d.DoorColor(kLightMagenta);
  d.DoorWrite(std::to_string(RateCost));
  d.DoorColor(kWhite);
  d.DoorWrite(r.cost_text);
  d.DoorColor(kLightMagenta);
  d.DoorWrite("1");
  d.DoorColor(r.dot_colour);
  d.DoorWriteLn(".");

  int32_t most = MostRateIncrease(amount);
  if (r.text_colour != r.dot_colour) d.DoorColor(r.text_colour);
  d.DoorWrite(" You can increase the production by ");
  d.DoorColor(kLightGreen);
  d.DoorWriteNumLn(most);

  d.DoorColor(r.text_colour);
  d.DoorWrite(" How much do you wish to Increase the Production by: ");
  // An empty line or a word such as "lots" comes out as 0, which counts as a successful purchase
  // of nothing for a holding of 0 or more.
  int32_t n = ParseNumber(d.DoorReadLine());
  if (!s.Commit([&](GameChange& c) {
        // The order matters: the right to the sector is tested before the pointer from FleetSector
        // is dereferenced. A false from either half becomes the refusal below.
        return StillMayUseSector(s) &&
               InvestInProduction(c.me().*r.amount, FleetSector(c.game(), s.CurrentPlayer)->*r.rate, n);
      })) {
    d.DoorWriteLn(" You Dummy!  You Can`t do that!");
    return;
  }
  // Reached on success only, so a refusal keeps the question's colour.
  if (r.text_colour != kWhite) d.DoorColor(kWhite);
  d.DoorWrite(r.done);
  d.DoorColor(kLightGreen);
  d.DoorWriteNumLn(n);
}

// Blanks that right-align a figure so that it ends in a fixed column.
void WriteAligned(Door& d, int width, int32_t value) {
  // A minus sign takes a column too: -3 in a width of 14 gets 12 blanks. The size is cast to int
  // so that a figure wider than the field gives a negative count; it is then written whole,
  // without blanks, and shifts what follows to the right.
  std::string digits = std::to_string(value);
  int blanks = width - static_cast<int>(digits.size());
  if (blanks > 0) d.DoorWrite(std::string(static_cast<size_t>(blanks), ' '));
  d.DoorWrite(digits);
}

// These letters are only displayed. The switch in SectorMenu decides what a key does, so the two
// must be changed together.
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
  if (FleetSector(s.game, s.CurrentPlayer) == nullptr) return;
  // Taken first, so that what is told is what came.
  Goods goods = s.Commit([&](GameChange& c) {
    // If the right to the sector is gone, empty Goods come back and the caller is told of 0
    // fighters and 0 credits, not of a refusal.
    return StillMayUseSector(s) ? CollectGoods(c.me(), *FleetSector(c.game(), s.CurrentPlayer)) : Goods{};
  });
  d.DoorNewLines(2);
  WriteFigureLine(d, kYellow, " You took ", kLightMagenta, goods.fighters, " Fighters.");
  WriteFigureLine(d, " You took ", kLightMagenta, goods.credits, kYellow, " Credits.");
  d.DoorNewLines(3);
}

void KillProduction(Session& s) {
  Door& d = s.door;
  if (FleetSector(s.game, s.CurrentPlayer) == nullptr) return;
  d.DoorNewLines(3);
  d.DoorCursorRight(37);
  d.DoorColor(kWhite, kBlue);
  d.DoorWrite("** WARNING **");
  d.DoorWrite("\a\a\a");
  // For a remote caller with colours this is sent as a reset, which ends the blue background
  // before the yellow is set and the line breaks.
  d.DoorColor(kBlack);
  d.DoorColor(kYellow);
  d.DoorNewLines(1);
  d.DoorWrite("  Do you really want to destroy the production of this Sector? ");
  // Any answer IsYes does not accept ends the command without a message or a commit.
  if (IsYes(d.DoorReadLine())) {
    if (s.Commit([&](GameChange& c) {
          if (!StillMayUseSector(s)) return false;
          StopProduction(*FleetSector(c.game(), s.CurrentPlayer));
          return true;
        })) {
      d.DoorWriteLn(" Production is now down to NIL!");
    } else {
      d.DoorWriteLn(kCannotDoThat);
    }
  }
}

void ShowProductivity(Session& s) {
  Door& d = s.door;
  const Sector* sector = FleetSector(s.game, s.CurrentPlayer);
  if (sector == nullptr) return;
  const Player& p = s.me();
  d.DoorNewLines(2);
  d.DoorWrite("Information on Sector ");
  WriteCoordinates(d, p.FleetX, p.FleetY);
  d.DoorWriteLn(".");
  d.DoorNewLines(1);
  d.DoorColor(kYellow);
  d.DoorWriteLn("  Name       In Sector   Producing");
  d.DoorColor(kLightBlue);
  d.DoorWriteLn(" --------    ---------   ---------");
  d.DoorWrite(" Fighters");
  d.DoorColor(kLightRed);
  // " Fighters" is 9 characters long and " Credits" 8, so widths of 9 and 10 end both stocks in
  // column 18. The 14 that follows ends both rates in column 32.
  WriteAligned(d, 9, sector->StockFighters);
  WriteAligned(d, 14, sector->FighterRate);
  d.DoorNewLines(1);
  d.DoorColor(kLightBlue);
  d.DoorWrite(" Credits");
  d.DoorColor(kLightRed);
  WriteAligned(d, 10, sector->StockCredits);
  WriteAligned(d, 14, sector->CreditRate);
  d.DoorNewLines(1);
}

void SectorMenu(Session& s) {
  Door& d = s.door;
  const Sector* sector = FleetSector(s.game, s.CurrentPlayer);
  // The null test must stay first, as the sector is dereferenced for the second one.
  if (sector == nullptr || !OwnsOrAllied(s.game, s.CurrentPlayer, *sector)) {
    d.DoorWriteLn("You cannot land on a Sector if you or your Ally doesn`t Controll it.");
    return;
  }
  do {
    if (!s.ExpertMode) WriteSectorMenu(d);
    d.DoorNewLines(2);
    d.DoorColor(kCyan);
    d.DoorWrite("Sector Menu:");
    WritePromptTail(d);
    std::string answer = d.DoorReadLine();
    // Only the first letter counts, in either case, so "take" acts as T. An empty answer becomes
    // '\0' and falls to the default, which just prompts again.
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
  // The flag lives in the session and outlasts this call. Left set, it would end the next visit
  // after a single answer.
  s.QuitFlag = false;
}

}  // namespace mossgate
