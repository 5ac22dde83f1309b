/*
 * Turns the league file's text into a League and a list of faults. ParseLeague goes through the
 * text once, splitting each line into a key and its value; a bad line adds a fault and the reading
 * goes on, so the sysop sees the faults together. What depends on the whole file, such as missing
 * settings, zones and hubs, is checked after the last line. The League is filled as far as it
 * could be read even when there are faults, so callers must look at the faults, or at ReadLeague's
 * result, before using it.
 */
#include "league/league_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "platform/files.h"
#include "platform/signatures.h"

namespace mossgate {

namespace {

// A whole number of digits from lo to hi, nothing else.
std::optional<int> Number(std::string_view text, int hi) {
  // Five digits at most keep v at or below 99999, so it cannot overflow before it is compared with
  // hi. Leading zeros count as digits: 000001 is refused.
  if (text.empty() || text.size() > 5) return std::nullopt;
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  if (v > hi) return std::nullopt;
  return v;
}

// Returns a view into the caller's text, which must outlive it. The \r is taken off the end so
// that files with CR LF line ends read the same.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The first word of s, taken off it.
std::string_view Word(std::string_view& s) {
  // What stays in s is trimmed at both ends but keeps its inner blanks, so a name of several words
  // can be the last value. An empty s gives an empty word.
  s = Trim(s);
  size_t end = s.find_first_of(" \t");
  std::string_view w = s.substr(0, end);
  s = end == std::string_view::npos ? std::string_view() : Trim(s.substr(end));
  return w;
}

bool PrintableText(std::string_view s) {
  for (char c : s) {
    // Where char is signed, bytes from 128 up would be negative and fall below 32; as unsigned
    // they pass, so accented letters in names are allowed.
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) return false;
  }
  return true;
}

bool IsId(std::string_view s) {
  if (s.empty() || s.size() > 16) return false;
  for (char c : s) {
    bool ok =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

// Board and league names go into packets and onto callers' screens.
constexpr size_t kNameMax = 35;

}  // namespace

std::string FtnAddress::Text() const {
  return std::to_string(zone) + ":" + std::to_string(net) + "/" + std::to_string(node);
}

std::string FtnAddress::FlowName() const {
  char buf[16];
  // The masks hold each part to four digits, eight in all. 21:1/101 gives 00010065. The zone is
  // not in the name, so 22:1/101 would give the same one; ParseLeague keeps the members to one
  // zone.
  std::snprintf(buf, sizeof buf, "%04x%04x", static_cast<unsigned>(net & 0xffff),
                static_cast<unsigned>(node & 0xffff));
  return buf;
}

std::optional<FtnAddress> ParseFtnAddress(std::string_view text) {
  size_t at = text.find('@');
  if (at != std::string_view::npos) text = text.substr(0, at);
  size_t colon = text.find(':'), slash = text.find('/');
  // A slash before the colon is refused here, which also keeps the length slash - colon - 1 from
  // wrapping around below.
  if (colon == std::string_view::npos || slash == std::string_view::npos || slash < colon)
    return std::nullopt;
  auto zone = Number(text.substr(0, colon), 32767);
  auto net = Number(text.substr(colon + 1, slash - colon - 1), 65535);
  auto node = Number(text.substr(slash + 1), 65535);
  // Net and node may be 0, the zone may not. A point address such as 21:1/100.5 has already
  // failed, as Number takes nothing but digits.
  if (!zone || !net || !node || *zone == 0) return std::nullopt;
  return FtnAddress{*zone, *net, *node};
}

// The pointer goes into members and is good only until that vector changes; null means no such
// member.
const LeagueMember* League::Member(const FtnAddress& a) const {
  for (const LeagueMember& m : members) {
    if (m.address == a) return &m;
  }
  return nullptr;
}

std::vector<FtnAddress> League::Destinations() const {
  // The set names a hub once however many members lie behind it, and gives the addresses in rising
  // order.
  std::set<FtnAddress> to;
  for (const LeagueMember& m : members) to.insert(m.hub ? *m.hub : m.address);
  return std::vector<FtnAddress>(to.begin(), to.end());
}

std::string HexText(std::string_view bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) {
    // A negative char would give an index outside kDigits. The byte 0xab becomes "ab", high half
    // first.
    unsigned char b = static_cast<unsigned char>(c);
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

std::optional<std::string> HexBytes(std::string_view hex) {
  auto value = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  // Two digits make a byte, so an odd count is refused. Empty text gives an empty string, not a
  // failure; callers that need a length check it themselves.
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string out;
  out.reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    int hi = value(hex[i]), lo = value(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
  }
  return out;
}

League ParseLeague(std::string_view text, std::vector<std::string>& faults) {
  League league;
  faults.clear();
  // The keys met so far, put in before their values are checked: a setting with a bad value gets
  // its own fault and is not also called missing.
  std::set<std::string> seen;
  bool has_address = false;
  int number = 0;
  std::vector<std::pair<int, FtnAddress>> hubs;  // checked once every member is known
  auto fault = [&](const std::string& what) {
    faults.push_back("line " + std::to_string(number) + ": " + what);
  };
  while (!text.empty()) {
    // Counted before blank and comment lines are skipped, so the number matches what the sysop's
    // editor shows.
    ++number;
    size_t end = text.find('\n');
    std::string_view line = Trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line[0] == '#') continue;
    if (!PrintableText(line)) {
      fault("holds a control byte");
      continue;
    }
    std::string_view rest = line;
    std::string key(Word(rest));
    std::string_view value = rest;
    // member is the one key that may come again, a line for each board; its doubles are found by
    // address further down.
    if (key != "member") {
      if (!seen.insert(key).second) {
        fault("'" + key + "' a second time");
        continue;
      }
    }
    if (key == "league" || key == "board") {
      if (value.empty() || value.size() > kNameMax) {
        fault(key + " needs a name of 1 to " + std::to_string(kNameMax) + " characters");
      } else {
        (key == "league" ? league.name : league.board) = std::string(value);
      }
    } else if (key == "id") {
      if (!IsId(value)) {
        fault("id needs 1 to 16 letters, digits, - or _");
      } else {
        league.id = std::string(value);
      }
    } else if (key == "address") {
      auto a = ParseFtnAddress(value);
      if (!a) {
        fault("address '" + std::string(value) + "' is not zone:net/node");
      } else {
        league.address = *a;
        has_address = true;
      }
    } else if (key == "key" || key == "outbound" || key == "inbound") {
      if (value.empty()) {
        fault(key + " needs a path");
      } else {
        std::string path(value);
        // Folders get a closing slash so that a file name can be put straight behind them: /out/1
        // becomes /out/1/. The key is a file and stays as written.
        if (key != "key" && path.back() != '/') path += '/';
        (key == "key" ? league.secret_key : key == "outbound" ? league.outbound : league.inbound) = path;
      }
    } else if (key == "hub") {
      if (value != "yes" && value != "no") {
        fault("hub is yes or no");
      } else {
        league.hub = value == "yes";
      }
    } else if (key == "member") {
      // member ADDRESS direct|via HUB KEY BOARD NAME
      LeagueMember m;
      // Each Word takes its word off value, so the order of the calls is the order of the fields
      // on the line, and what is left at the end is the board's name, blanks included.
      std::string_view address = Word(value), route = Word(value);
      auto a = ParseFtnAddress(address);
      if (!a) {
        fault("member address '" + std::string(address) + "' is not zone:net/node");
        continue;
      }
      m.address = *a;
      if (route == "via") {
        std::string_view hub_text = Word(value);
        auto hub = ParseFtnAddress(hub_text);
        if (!hub) {
          fault("member " + a->Text() + ": via '" + std::string(hub_text) + "' is not zone:net/node");
          continue;
        }
        m.hub = *hub;
        // Kept for later because the hub's own line may stand below this one.
        hubs.emplace_back(number, *hub);
      } else if (route != "direct") {
        fault("member " + a->Text() + ": say direct or via HUB before the key");
        continue;
      }
      std::optional<std::string> key_bytes = HexBytes(Word(value));
      // The file holds two hex digits for each byte; the member keeps the raw bytes.
      if (!key_bytes || key_bytes->size() != kPublicKeySize) {
        fault("member " + a->Text() + ": the public key is not " + std::to_string(2 * kPublicKeySize) +
              " hex digits");
        continue;
      }
      m.public_key = *key_bytes;
      if (value.empty() || value.size() > kNameMax) {
        fault("member " + a->Text() + " needs a board name of 1 to " + std::to_string(kNameMax) +
              " characters");
        continue;
      }
      m.board = std::string(value);
      // Comes after the other checks, so an earlier line that was itself refused does not count as
      // the first.
      if (league.Member(m.address) != nullptr) {
        fault("member " + a->Text() + " a second time");
        continue;
      }
      league.members.push_back(std::move(m));
    } else {
      fault("'" + key + "' is not a setting of the league file");
    }
  }
  number = 0;
  // hub may be left out and then stays false; having no member at all is looked at last.
  for (const char* key : {"league", "id", "address", "board", "key", "outbound", "inbound"}) {
    if (seen.count(key) == 0) faults.push_back(std::string("'") + key + "' is missing");
  }
  // The board's own line in a list shared by every member is left out.
  if (has_address) {
    // Done after the loop because the address line may follow the member lines, and before the hub
    // check, so that a member sent via this board itself is a fault.
    std::erase_if(league.members, [&](const LeagueMember& m) { return m.address == league.address; });
  }
  for (const LeagueMember& m : league.members) {
    if (has_address && m.address.zone != league.address.zone)
      faults.push_back("member " + m.address.Text() + " is not in zone " +
                       std::to_string(league.address.zone));
  }
  for (auto& [line, hub] : hubs) {
    const LeagueMember* h = league.Member(hub);
    // A hub must itself be reached directly: a packet is handed to the hub's mailer, and a hub
    // behind another hub has no flow file here.
    if (h == nullptr || h->hub)
      faults.push_back("line " + std::to_string(line) + ": the hub " + hub.Text() + " is no direct member");
  }
  // Said only when nothing else is wrong, since a refused member line would otherwise bring this
  // fault as well.
  if (faults.empty() && league.members.empty()) faults.push_back("no member besides this board");
  return league;
}

LeagueRead ReadLeague(Files& files, League& league, std::vector<std::string>& faults) {
  std::string text;
  int err = files.Read(kLeagueFile, text);
  // Only a file that is not there means no league. Any other error, such as a refused permission,
  // is a fault, so that a board does not drop out of its league unnoticed.
  if (err == ENOENT) return LeagueRead::kNone;
  if (err != 0) {
    faults = {std::string("cannot be read: ") + std::strerror(err)};
    return LeagueRead::kFaulty;
  }
  league = ParseLeague(text, faults);
  return faults.empty() ? LeagueRead::kRead : LeagueRead::kFaulty;
}

}  // namespace mossgate
