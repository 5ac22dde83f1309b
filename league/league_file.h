// MOSSGATE.LGE, the league file the sysop writes: which league this board
// plays in, under which FTN address, with which members, and where the
// mailer's folders and the board's secret key are. One setting a line, a
// word and its value; blank lines and lines starting with # are left out.
// Without this file the board plays no league and nothing of it runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mossgate {

class Files;

inline const char* const kLeagueFile = "MOSSGATE.LGE";

// zone:net/node; the mailer's @domain, when written, is left out.
struct FtnAddress {
  int zone = 0, net = 0, node = 0;

  bool operator==(const FtnAddress&) const = default;
  auto operator<=>(const FtnAddress&) const = default;
  std::string Text() const;
  // The Binkley-style outbound name of this node's flow files, without the
  // extension: net and node in hex, four digits each.
  std::string FlowName() const;
};
std::optional<FtnAddress> ParseFtnAddress(std::string_view text);

struct LeagueMember {
  FtnAddress address;
  std::string board;
  std::string public_key;  // the raw key, kPublicKeySize bytes
  // Packets go through this member's mailer; none: straight to it.
  std::optional<FtnAddress> hub;
};

struct League {
  std::string name;
  std::string id;  // letters, digits, - and _; every packet names it
  FtnAddress address;
  std::string board;
  std::string secret_key;  // path of this board's secret key
  std::string outbound;    // the mailer's outbound for the league's zone
  std::string inbound;     // the mailer's secure inbound
  // Forwards every packet it takes to its other direct members.
  bool hub = false;
  std::vector<LeagueMember> members;  // this board itself left out

  const LeagueMember* Member(const FtnAddress& a) const;
  // The members packets are handed to: the direct ones and the hubs.
  std::vector<FtnAddress> Destinations() const;
};

// The text of a league file: the league, or the faults found, each
// "line N: what is wrong" (empty when it is in order).
League ParseLeague(std::string_view text, std::vector<std::string>& faults);

enum class LeagueRead { kNone, kRead, kFaulty };
// MOSSGATE.LGE: kNone when there is no file (no league), kFaulty with the
// faults (a read failure among them).
LeagueRead ReadLeague(Files& files, League& league, std::vector<std::string>& faults);

// Hex digits and back: the keys and signatures in the files.
std::string HexText(std::string_view bytes);
std::optional<std::string> HexBytes(std::string_view hex);

}  // namespace mossgate
