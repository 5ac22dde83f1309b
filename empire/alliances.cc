/*
 * Lets players propose, accept and break alliances, and lets allies send each other credits or
 * fighters. The state is one signed field, Ally: a negative player number is a proposal to that
 * player, a positive one an alliance, and NoAlly neither. A proposal is written only on the
 * proposer's side; accepting it writes both sides. Questions are asked outside Commit, so each
 * change tests its conditions again inside it, where another node's changes may have overtaken the
 * answer.
 */
#include "empire/alliances.h"

#include <string>

#include "empire/empire.h"
#include "empire/empire_common.h"
#include "empire/transfers.h"
#include "session/lines.h"
#include "session/menu.h"

namespace mossgate {

namespace {

// A player whose field is a proposal to the caller.
bool ProposesTo(const Player& p, int player) { return p.Ally < 0 && -p.Ally == player; }

const MenuItem kAllyMenu[] = {
    {"[", "A", "]sk Person to Join you   [", 0}, {"", "B", "]reak Up Partnership", 5},
    {"[", "C", "]redit Transfer", kEndsLine},    {"[", "F", "]ighter Transfer", 9},
    {"[", "L", "]ocation of Ally", 9},           {"[", "Q", "]uit Ally Menu", kEndsLine},
};

void WriteAllyMenu(Door& d) {
  WriteMenu(d, "ALLY MENU", kAllyMenu);
  d.DoorNewLines(2);
}

// What SendCredits and SendFighters differ in.
struct Resource {
  // A pointer to member, so the same field can be picked from the sender and from the partner.
  int32_t Player::*amount;
  // The leading space lets the name follow a figure or a word directly in the messages.
  const char* name;  // " Credits" or " Fighters"
  PcColor sent_colour;
};

// Sends part of one resource to the ally. The partner is fixed before the first question, and an
// amount that SendToPartner refuses brings the question back.
void SendToAlly(Session& s, const Resource& r) {
  Door& d = s.door;
  d.DoorNewLines(2);
  int partner = Partner(s.me());
  if (partner == 0) {
    d.DoorWriteLn(std::string(" You Must have an Ally to Send") + r.name + "! ");
    return;
  }
  const int32_t& mine = s.me().*r.amount;
  int32_t n;
  for (;;) {
    WriteFigureLine(d, kWhite, "You have ", kLightMagenta, mine, r.name);
    d.DoorWrite(std::string("Enter number of") + r.name + " to send to your ally: ");
    d.DoorColor(kYellow);
    n = ParseNumber(d.DoorReadLine());
    enum class Sent { kNoPartner, kRefused, kSent };
    // Three outcomes are needed because a refused amount is asked for again, while a lost ally
    // ends the transfer. Comparing with the partner found at the start also keeps the goods from
    // going to a new ally made in the meantime.
    Sent sent = s.Commit([&](GameChange& c) {
      // The alliance may have ended on another node since the question.
      if (c.me().Alive == 0 || Partner(c.me()) != partner) return Sent::kNoPartner;
      return SendToPartner(c.me().*r.amount, c.game().player(partner).*r.amount, n) ? Sent::kSent
                                                                                    : Sent::kRefused;
    });
    if (sent == Sent::kNoPartner) {
      d.DoorWriteLn(kCannotDoThat);
      return;
    }
    if (sent == Sent::kSent) break;
  }
  d.DoorColor(r.sent_colour);
  d.DoorWriteNum(n);
  d.DoorColor(kWhite);
  d.DoorWriteLn(std::string(r.name) + " Transferred!");
}

}  // namespace

// Puts each proposal to the caller in order of player number until one is accepted. If players 3
// and 7 have both proposed to player 5, a yes to 3 ends the loop and leaves 7 at -5; a no sets 3
// back to NoAlly and goes on to 7.
void AnswerProposals(Session& s) {
  Door& d = s.door;
  for (int i = 1; i <= MaxPlayers && IsFree(s.me()); ++i) {
    const Player& other = s.game.player(i);
    if (!ProposesTo(other, s.CurrentPlayer)) continue;
    d.DoorWrite(other.Alias + " has Proposed an Aliance with you, do you accept? ");
    bool yes = IsYes(d.DoorReadLine());
    // Only a yes needs the caller to be free still, since a no touches nothing but the proposer's
    // field.
    bool answered = s.Commit([&](GameChange& c) {
      // Either side may have moved on on another node meanwhile.
      if (c.me().Alive == 0 || other.Alive == 0 || !ProposesTo(other, s.CurrentPlayer) ||
          (yes && !IsFree(c.me()))) {
        return false;
      }
      if (yes) {
        // Both sides change in the same commit, so that neither player names a partner who does
        // not name them back.
        c.me().Ally = static_cast<int8_t>(i);
        c.game().player(i).Ally = static_cast<int8_t>(s.CurrentPlayer);
      } else {
        c.game().player(i).Ally = NoAlly;
      }
      return true;
    });
    // A no that came too late passes in silence, as no alliance was expected from it.
    if (!answered && yes) d.DoorWriteLn(kCannotDoThat);
  }
}

// Only announces proposals and changes nothing. A caller who has an ally or a proposal of their
// own pending is told of none, and without proposals there is no pause.
void ShowProposals(Session& s) {
  Door& d = s.door;
  int count = 0;
  d.DoorNewLines(3);
  if (IsFree(s.me())) {
    for (int i = 1; i <= MaxPlayers; ++i) {
      const Player& other = s.game.player(i);
      if (!ProposesTo(other, s.CurrentPlayer)) continue;
      ++count;
      d.DoorColor(kLightRed);
      d.DoorWrite(other.Alias);
      d.DoorColor(kYellow);
      d.DoorWriteLn(" has Proposed an Aliance with you.");
    }
  }
  if (count > 0) {
    d.DoorNewLines(2);
    d.DoorColor(kLightCyan);
    d.DoorWriteLn("You may accept any one of these by entering the [A]lly menu.");
    d.DoorPause();
  }
}

// Records a proposal from the caller, who may have neither an ally nor another proposal open.
void AskAlly(Session& s) {
  Door& d = s.door;
  d.DoorNewLines(2);
  if (Partner(s.me()) != 0) {
    d.DoorWriteLn("You already have an Ally!");
    return;
  }
  if (ProposalTarget(s.me()) != 0) {
    d.DoorWriteLn("You have already Asked!");
    return;
  }
  d.DoorWriteLn("These Players don`t have Allys");
  d.DoorNewLines(1);
  int k = 0;
  for (int i = 1; i <= MaxPlayers; ++i) {
    const Player& other = s.game.player(i);
    if (other.Alive == 0) continue;
    // k counts the entries written and moves only when a player is listed; i is the number the
    // caller has to type.
    if ((i != s.CurrentPlayer && IsFree(other)) || ProposalTarget(other) != 0) WritePlayerColumn(s, ++k, i);
  }
  d.DoorNewLines(1);
  d.DoorColor(kWhite);
  d.DoorWrite(" Which do you want to be your Ally? <Number>: ");
  int32_t n = ParseNumber(d.DoorReadLine());
  // Must come before the lookup below, so that a number PlayerNumber turns down is not used to
  // find a player.
  if (PlayerNumber(n) == 0 || n == s.CurrentPlayer) return;
  const Player& chosen = s.game.player(n);
  bool proposed = s.Commit([&](GameChange& c) {
    if (chosen.Alive == 0 || !IsFree(chosen)) return false;
    if (c.me().Alive == 0 || !IsFree(c.me())) return false;
    // Player 2 choosing player 5 gets -5, which ProposesTo recognises for player 5. The chosen
    // player's record stays as it is until they answer.
    c.me().Ally = static_cast<int8_t>(-n);
    return true;
  });
  if (!proposed) return;
  d.DoorWriteLn("\aYou have just proposed an Alliance with " + chosen.Alias);
  d.DoorNewLines(2);
}

// Serves both to withdraw a proposal and to end an alliance. With only a proposal pending there is
// no partner, and just the caller's own field is cleared.
void BreakAlliance(Session& s) {
  Door& d = s.door;
  d.DoorNewLines(2);
  if (IsFree(s.me())) {
    d.DoorWriteLn(" You haven`t even Asked an Empire yet!");
    return;
  }
  d.DoorWrite("Are you sure that you want to break talks/relations with your ally? ");
  if (!IsYes(d.DoorReadLine())) return;
  s.Commit([&](GameChange& c) {
    if (c.me().Alive == 0) return;
    // The partner's side only while it still names this player.
    if (int partner = Partner(c.me()); partner != 0 && Partner(c.game().player(partner)) == s.CurrentPlayer)
      c.game().player(partner).Ally = NoAlly;
    // Comes last because the partner is worked out from this field. A partner who has since allied
    // with someone else keeps that alliance.
    c.me().Ally = NoAlly;
  });
  d.DoorColor(kWhite);
  d.DoorWriteLn(" You Have just Broken Relations");
}

void SendCredits(Session& s) { SendToAlly(s, {&Player::Credits, " Credits", kLightMagenta}); }

void SendFighters(Session& s) { SendToAlly(s, {&Player::Fighters, " Fighters", kLightCyan}); }

// Shows the fleet's position for an actual partner only; a pending proposal reveals nothing.
void LocateAlly(Session& s) {
  Door& d = s.door;
  d.DoorNewLines(2);
  int partner = Partner(s.me());
  if (partner == 0) {
    d.DoorWriteLn(" You don`t Have an Ally! ");
    return;
  }
  const Player& ally = s.game.player(partner);
  d.DoorColor(kWhite);
  d.DoorWrite(" You Ally is at: ");
  d.DoorColor(kLightCyan);
  WriteCoordinates(d, ally.FleetX, ally.FleetY);
  d.DoorNewLines(1);
  d.DoorNewLines(2);
}

void AllyMenu(Session& s) {
  Door& d = s.door;
  // Runs before the menu, so the choices below already work with any alliance just accepted.
  AnswerProposals(s);
  do {
    if (!s.ExpertMode) WriteAllyMenu(d);
    d.DoorNewLines(2);
    d.DoorColor(kCyan);
    d.DoorWrite("Ally Menu:");
    WritePromptTail(d);
    std::string answer = d.DoorReadLine();
    // An empty line becomes '\0' and falls to the default case, which simply prompts again,
    // instead of indexing an empty string.
    switch (answer.empty() ? '\0' : UpperCase(answer.substr(0, 1))[0]) {
      case 'A': AskAlly(s); break;
      case 'B': BreakAlliance(s); break;
      case 'C': SendCredits(s); break;
      case 'F': SendFighters(s); break;
      case 'L': LocateAlly(s); break;
      case 'Q': s.QuitFlag = true; break;
      case 'X': s.ExpertMode = !s.ExpertMode; break;
      default: break;
    }
  } while (!s.QuitFlag);
  // The flag belongs to the session, so it is lowered here to keep leaving this menu from counting
  // as a quit elsewhere.
  s.QuitFlag = false;
}

}  // namespace mossgate
