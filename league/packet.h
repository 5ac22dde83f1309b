// A league packet: what one board tells the others each day, signed with
// its key. A text of LF-ended lines, a word and its fields each, the fields
// apart by tabs (a tab is a control byte, never in a name or a letter):
//
//   MOSSGATE LEAGUE 1
//   league ID / from ZONE:NET/NODE / sequence N / date YYYY-MM-DD
//   commander SCORE SECTORS FIGHTERS alive|destroyed ALIAS   (at most 99)
//   winner TEXT                                             (the history's new lines)
//   letter FROM TO TO-ADDRESS LINES, then LINES lines "line TEXT"
//   end
//   signature HEX          (Ed25519 over every byte up to and with "end\n")
//
// A packet is taken whole or refused whole, and the refusal says why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "league/league_file.h"
#include "platform/clock.h"

namespace mossgate {

class Signatures;

// Bounds that hold for every packet, so that no member can make another
// board keep more than a few days of mail from it.
constexpr size_t kPacketMaxBytes = 128 * 1024;
constexpr size_t kPacketCommanders = 99;
constexpr size_t kPacketWinners = 20;
constexpr size_t kPacketLetters = 100;
constexpr size_t kLetterLines = 10;
constexpr size_t kLetterLineMax = 72;
constexpr size_t kAliasMax = 35;
constexpr size_t kWinnerMax = 255;

// What the packets' files are called: SENDER-SEQUENCE.mgl, the sender's
// net and node in hex.
inline constexpr std::string_view kPacketExtension = ".mgl";
std::string PacketFileName(const FtnAddress& from, uint32_t sequence);

struct Standing {
  std::string alias;
  int32_t score = 0, sectors = 0, fighters = 0;
  bool destroyed = false;

  bool operator==(const Standing&) const = default;
};

struct LeagueLetter {
  std::string from, to;  // aliases
  FtnAddress to_board;
  std::vector<std::string> lines;

  bool operator==(const LeagueLetter&) const = default;
};

struct Packet {
  std::string league;
  FtnAddress from;
  uint32_t sequence = 0;
  Date date;
  std::vector<Standing> standings;
  std::vector<std::string> winners;
  std::vector<LeagueLetter> letters;
};

// The signed bytes of packet. Whatever breaks a bound is left out (the
// caller keeps the letters that did not fit for the next packet).
std::string WritePacket(const Packet& packet, Signatures& signatures, const std::string& secret);

// Why a packet is not taken; kTaken when it is.
enum class Refusal {
  kTaken,
  kOversized,
  kCutShort,
  kControlByte,
  kDamaged,
  kOtherLeague,
  kNotMember,
  kBadSignature,
  kReplayed,
};

struct PacketCheck {
  Refusal refusal = Refusal::kTaken;
  std::string why;  // for the log: what was wrong, in words
};

// Reads and checks data as a packet of league from a member, signed by
// that member's key, with a sequence above last_sequence(sender). packet
// is whole only when the check says kTaken.
PacketCheck ReadPacket(std::string_view data, const League& league, Signatures& signatures,
                       const std::function<uint32_t(const FtnAddress&)>& last_sequence, Packet& packet);

// The date as written in packets and the league's files.
std::string DateText(const Date& d);

// The lines packets and the league's state share. A commander's line
// (empty for an alias with nothing printable); its fields after the word.
std::string CommanderLine(const Standing& s);
bool ParseCommander(std::string_view fields, Standing& s);
// A letter's header line with board in the address field, and its lines.
std::string LetterText(const LeagueLetter& l, const FtnAddress& board);
// The letter that starts at lines[i]; i ends on its last line.
bool ParseLetter(const std::vector<std::string_view>& lines, size_t& i, LeagueLetter& l, FtnAddress& board);
// line is "word rest" with a blank between: rest.
bool SplitWord(std::string_view line, std::string_view word, std::string_view& rest);
// The pieces of text that separator ends (the last one may lack it); none
// for an empty text.
std::vector<std::string_view> Pieces(std::string_view text, char separator);
// The LF-ended lines of text (the last one may lack its LF).
inline std::vector<std::string_view> TextLines(std::string_view text) { return Pieces(text, '\n'); }

}  // namespace mossgate
