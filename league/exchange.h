// The league's side of the mailer: a packet of this board's standings,
// winners and letters handed to the mailer by Binkley-style flow files, and
// the members' packets taken from the mailer's secure inbound. The mailer
// moves the files; the door opens no connection of its own.
//
// Both run with the game lock held: they read and replace MOSSGATE.LGS.
#pragma once

#include <string>
#include <vector>

#include "league/league_file.h"
#include "league/league_state.h"

namespace mossgate {

class Clock;
class Files;
class Signatures;
struct GameState;

// Where refused packets go, inside the inbound, so that the mailer's
// folder keeps them on its own file system.
inline const char* const kRefusedFolder = "refused/";
// Where the packets wait for the mailer, inside the outbound: one copy for
// each destination, since a flow file's ^ deletes what it sent.
inline const char* const kSpoolFolder = "mossgate/";

struct LeagueEnv {
  Files& files;
  Signatures& signatures;
  Clock& clock;
};

// What a send or a receive did, in lines for the sysop and the log, and
// whether it could not be done at all.
struct LeagueReport {
  std::vector<std::string> lines;
  bool failed = false;
  int taken = 0, refused = 0;
};

// This board's commanders as the league sees them, in the rankings' order.
std::vector<Standing> BoardStandingsOf(const GameState& g);

// Writes today's packet of g (and the history's new lines and the letters
// waiting) for every destination and names it in their flow files.
LeagueReport SendPacket(LeagueEnv& env, const League& league, const GameState& g);

// Takes every packet in the inbound: each is taken whole, in the order of
// its sender's sequence, or refused whole and moved to kRefusedFolder.
LeagueReport ReceivePackets(LeagueEnv& env, const League& league);

}  // namespace mossgate
