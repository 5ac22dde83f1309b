#include "flow/login.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "scores/rankings.h"
#include "session/lock_wait.h"
#include "session/nodes.h"
#include "state/message_file.h"
#include "state/slots.h"

namespace mossgate {

bool MapAllOwned(const GameState& g) {
  for (int x = 1; x <= MapWidth; ++x) {
    for (int y = 1; y <= MapHeight; ++y) {
      if (g.sector(x, y).Owner == 0) return false;
    }
  }
  return true;
}

void TurnAwayNoSlot(Session& s) {
  Door& d = s.door;
  d.DoorColor(kBlue, kWhite);
  d.DoorWriteLn("Sorry, there isnt any space left in the game for you,");
  d.DoorWriteLn("Please try again later");
  d.DoorNewLines(2);
  d.DoorExit();
}

void TurnAwayMapFull(Session& s) {
  Door& d = s.door;
  d.DoorColor(kBlue, kWhite);
  d.DoorWriteLn("I am sorry, but the game is currently filled, talk to " + d.SysopName);
  d.DoorWriteLn("about starting up a new game or wait until this game is finished.");
  d.DoorNewLines(2);
  d.DoorWriteLn("Here are the current Rankings: ");
  ShowRankings(d, s.game);
  d.DoorNewLines(2);
  d.DoorExit();
}

namespace {

// First slot from 1 that passes the test, with a dot before each odd one;
// 0 when none does.
template <typename Test>
int SearchSlots(Door& d, Test test) {
  for (int i = 1; i <= MaxPlayers; ++i) {
    if (i % 2 == 1) d.DoorWrite(".");
    if (test(i)) return i;
  }
  return 0;
}

std::string TrimBlanks(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::string();
  size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

// The alias as it will be stored: blanks trimmed at both ends, cut to the
// stored length (which may leave blanks at the end to trim again).
std::string StoredAlias(std::string_view answer) {
  return TrimBlanks(TrimBlanks(answer).substr(0, kNameMax));
}

// Aliases are compared as they are stored, so that no two commanders can
// end up with the same one.
bool AliasTaken(const GameState& g, const std::string& alias) {
  for (int j = 1; j <= MaxPlayers; ++j) {
    if (UpperCase(StoredAlias(g.player(j).Alias)) == UpperCase(alias)) return true;
  }
  return false;
}

std::string ChooseAlias(Session& s) {
  Door& d = s.door;
  for (;;) {
    d.DoorNewLines(2);
    if (MapAllOwned(s.game)) TurnAwayMapFull(s);
    std::string alias;
    do {
      d.DoorWrite("Enter the Alias that you would like to use: ");
      d.DoorColor(kLightGreen);
      std::string answer = d.DoorReadLine();
      alias = answer == EmptyInput ? std::string() : StoredAlias(answer);
    } while (alias.empty());
    if (!AliasTaken(s.game, alias)) return alias;
    d.DoorWriteLn(kAliasInUse);
  }
}

enum class Enrolled { kDone, kNoSlot, kMapFull, kSameName, kAliasTaken };

// A slot for a new player: a free one first, else a destroyed player's.
int FreeSlot(const GameState& g) {
  for (int n = 1; n <= MaxPlayers; ++n) {
    if (g.player(n).UserName.empty()) return n;
  }
  for (int n = 1; n <= MaxPlayers; ++n) {
    if (g.player(n).Alive == 0) return n;
  }
  return 0;
}

}  // namespace

void SendBack(Session& s, std::string_view first, std::string_view second) {
  SendBack(s.door, first, second);
}

void TurnAwaySecondSession(Session& s) { SendBack(s, kAlreadyPlaying, kOneSessionEach); }

int Enrol(Session& s) {
  Door& d = s.door;
  const GameState& shown = s.game;
  d.DoorWrite("Checking.");
  int i = SearchSlots(d, [&](int n) { return shown.player(n).UserName.empty(); });
  if (i == 0) {
    d.DoorWrite("-");
    i = SearchSlots(d, [&](int n) { return shown.player(n).Alive == 0; });
    if (i == 0) TurnAwayNoSlot(s);
  }
  d.DoorColor(kWhite);
  d.DoorWriteLn("You must be a new player. ");
  d.DoorWrite("Do you want to play MossGate? ");
  std::string answer = d.DoorReadLineMax(1);
  if (!answer.empty() && UpperCase(answer.substr(0, 1)) == "N") d.DoorExit();
  d.DoorNewLines(2);
  for (;;) {
    std::string alias = ChooseAlias(s);
    // Other nodes may have enrolled meanwhile: the slot, the alias and a
    // neutral sector are looked for again on the stored game (the slot by
    // the same rule, so that one caller alone gets the one the search
    // showed).
    Enrolled done = s.Commit([&](GameChange& c) {
      GameState& g = c.game();
      for (int n = 1; n <= MaxPlayers; ++n) {
        if (g.player(n).UserName == s.LoginName) return Enrolled::kSameName;
      }
      if (MapAllOwned(g)) return Enrolled::kMapFull;
      if (AliasTaken(g, alias)) return Enrolled::kAliasTaken;
      i = FreeSlot(g);
      if (i == 0) return Enrolled::kNoSlot;
      Player& p = g.player(i);
      p.Alias = alias;
      p.Fighters = 100;
      p.UserName = s.LoginName;
      p.Credits = 1000;
      p.Alive = 1;
      do {
        p.FleetX = static_cast<int8_t>(s.Random(MapWidth) + 1);
        p.FleetY = static_cast<int8_t>(s.Random(MapHeight) + 1);
      } while (g.sector(p.FleetX, p.FleetY).Owner != 0);
      g.sector(p.FleetX, p.FleetY).Owner = static_cast<int8_t>(i);
      // A new commander inherits no mail of the slot's last one.
      c.SaveDroppingMailOf({i});
      return Enrolled::kDone;
    });
    switch (done) {
      case Enrolled::kDone: return i;
      case Enrolled::kNoSlot: TurnAwayNoSlot(s);
      case Enrolled::kMapFull: TurnAwayMapFull(s);
      case Enrolled::kSameName: TurnAwaySecondSession(s);
      case Enrolled::kAliasTaken: d.DoorWriteLn(kAliasInUse); break;
    }
  }
}

int Login(Session& s) {
  Door& d = s.door;
  const GameState& g = s.game;
  s.MapAllControlled = MapAllOwned(g);
  d.DoorNewLines(1);
  d.DoorShowScreenFile(d.AnsiGraphics != 0 ? "MOSSGATE.ANS" : "MOSSGATE.ASC");
  d.DoorNewLines(2);

  int j = 0;
  for (int n = 1; n <= MaxPlayers && j == 0; ++n) {
    if (g.player(n).UserName == s.LoginName) j = n;
  }
  int result;
  if (j == 0) {
    result = Enrol(s);
  } else if (g.player(j).Alive != 0) {
    result = j;
  } else {
    const Player& p = g.player(j);
    // A destroyer number outside the slots names nobody: an empty name,
    // as for a destroyer whose slot has been cleared since.
    int killer = PlayerNumber(std::abs(int{p.FleetX}));
    d.DoorColor(kLightCyan);
    d.DoorWrite(" You have been killed by ");
    d.DoorColor(kWhite);
    d.DoorWriteLn(killer != 0 ? g.player(killer).Alias : std::string());
    d.DoorColor(kLightCyan);
    d.DoorWriteLn("You are now starting over with a new sector and a new ship.");
    d.DoorNewLines(2);
    s.Commit([&](GameChange& c) {
      // Cleared once, by whichever node of this player comes first.
      const Player& gone = c.game().player(j);
      if (gone.UserName != s.LoginName || gone.Alive != 0) return;
      ClearSlot(c.game(), j);
      c.SaveDroppingMailOf({j});
    });
    return Enrol(s);
  }
  d.DoorColor(kLightGreen);
  return result;
}

}  // namespace mossgate
