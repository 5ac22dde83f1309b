/*
 * Writes a league packet as signed text and reads one back, refusing it with a reason at the first
 * check that fails. WritePacket cleans and cuts texts to their bounds, appends "end" and signs
 * what stands so far. ReadPacket checks in a fixed order: size, ending, control bytes, header,
 * league, membership, signature, sequence, body; the body is parsed only once the signature and
 * the sequence hold. The line writers and parsers for commanders and letters also serve the
 * league's state file, so a change to their form touches both.
 */
#include "league/packet.h"

#include <charconv>
#include <cstdio>

#include "platform/signatures.h"

namespace mossgate {

namespace {

constexpr std::string_view kMagic = "MOSSGATE LEAGUE 1";
constexpr std::string_view kEndLine = "end\n";
constexpr std::string_view kSignatureWord = "signature ";

// Only printable bytes: no line end, no tab, no escape can come in a name
// or a letter and reach a caller's screen.
std::string Clean(std::string_view s, size_t max) {
  std::string out;
  for (char c : s) {
    // The cast matters where char is signed: a byte such as 0xE9 would be negative there and fail
    // the test against 32, while here it is kept.
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 32 && u != 127) out += c;
    if (out.size() == max) break;
  }
  return out;
}

// Stricter than from_chars alone: a leading zero as in "07" is refused, as are an empty text, an
// overflow and anything after the digits. A minus passes for signed types, so ParseCommander tests
// the sign itself.
template <typename T>
bool ParseWhole(std::string_view s, T& v) {
  if (s.empty() || (s.size() > 1 && s[0] == '0') || s[0] == '+') return false;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && ptr == s.data() + s.size();
}

// Empty fields are kept: a trailing tab gives an empty last field, so a stray tab changes the
// count that the callers test.
std::vector<std::string_view> Fields(std::string_view s) {
  std::vector<std::string_view> out;
  for (;;) {
    size_t tab = s.find('\t');
    out.push_back(s.substr(0, tab));
    if (tab == std::string_view::npos) return out;
    s.remove_prefix(tab + 1);
  }
}

// The line's word and the rest; false when the line is not "word rest".
bool Split(std::string_view line, std::string_view word, std::string_view& rest) {
  // The blank must be there but rest may be empty: "line " is an empty line of a letter, while a
  // bare "line" is refused.
  if (line.size() <= word.size() || line.compare(0, word.size(), word) != 0 || line[word.size()] != ' ')
    return false;
  rest = line.substr(word.size() + 1);
  return true;
}

std::optional<Date> ParseDate(std::string_view s) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
  // Takes digits only, so a sign cannot slip into a field as it could with from_chars.
  auto digits = [&](size_t at, size_t n, int& v) {
    v = 0;
    for (size_t k = at; k < at + n; ++k) {
      if (s[k] < '0' || s[k] > '9') return false;
      v = v * 10 + (s[k] - '0');
    }
    return true;
  };
  Date d;
  if (!digits(0, 4, d.year) || !digits(5, 2, d.month) || !digits(8, 2, d.day)) return std::nullopt;
  if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31) return std::nullopt;
  return d;
}

// A tab separates the fields of a line, so the whole text lets it through;
// in a winner's line or a letter's it would reach a caller's terminal.
bool HasFieldTab(std::string_view text) { return text.find('\t') != std::string_view::npos; }

const PacketCheck kControlByteInText{Refusal::kControlByte, "a control byte in its text"};

PacketCheck Damaged(size_t line, const std::string& what) {
  return {Refusal::kDamaged, "damaged at line " + std::to_string(line) + ": " + what};
}

// The body between the header lines and "end": every line in its place,
// every field in its bounds.
PacketCheck ReadBody(const std::vector<std::string_view>& lines, Packet& p) {
  // The header takes indexes 0 to 4. Messages count lines from 1, hence i + 1.
  for (size_t i = 5; i < lines.size(); ++i) {
    std::string_view rest;
    std::string_view line = lines[i];
    if (Split(line, "commander", rest)) {
      Standing s;
      if (!ParseCommander(rest, s)) return Damaged(i + 1, "not a commander");
      if (p.standings.size() == kPacketCommanders) return Damaged(i + 1, "more than 99 commanders");
      p.standings.push_back(std::move(s));
    } else if (Split(line, "winner", rest)) {
      if (rest.size() > kWinnerMax || p.winners.size() == kPacketWinners) return Damaged(i + 1, "winner");
      if (HasFieldTab(rest)) return kControlByteInText;
      p.winners.emplace_back(rest);
    } else if (line.starts_with("letter ")) {
      LeagueLetter l;
      // ParseLetter moves i over the letter's lines, even when it fails halfway; at keeps the
      // header's place for the message.
      size_t at = i;
      if (!ParseLetter(lines, i, l, l.to_board)) return Damaged(at + 1, "not a whole letter");
      for (const std::string& text : l.lines) {
        if (HasFieldTab(text)) return kControlByteInText;
      }
      if (p.letters.size() == kPacketLetters) return Damaged(at + 1, "more than 100 letters");
      p.letters.push_back(std::move(l));
    } else {
      return Damaged(i + 1, "not a line of a packet");
    }
  }
  return {};
}

}  // namespace

std::string DateText(const Date& d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year % 10000, d.month % 100, d.day % 100);
  return buf;
}

bool SplitWord(std::string_view line, std::string_view word, std::string_view& rest) {
  return Split(line, word, rest);
}

// Negative numbers go out as 0 because ParseCommander refuses them. Cleaning removes tabs from the
// alias, so it cannot split into more fields.
std::string CommanderLine(const Standing& s) {
  std::string alias = Clean(s.alias, kAliasMax);
  if (alias.empty()) return std::string();
  return "commander " + std::to_string(s.score < 0 ? 0 : s.score) + "\t" +
         std::to_string(s.sectors < 0 ? 0 : s.sectors) + "\t" +
         std::to_string(s.fighters < 0 ? 0 : s.fighters) + "\t" + (s.destroyed ? "destroyed" : "alive") +
         "\t" + alias + "\n";
}

bool ParseCommander(std::string_view rest, Standing& s) {
  auto number = [](std::string_view f, int32_t& v) { return ParseWhole(f, v) && v >= 0; };
  std::vector<std::string_view> f = Fields(rest);
  if (f.size() != 5 || !number(f[0], s.score) || !number(f[1], s.sectors) || !number(f[2], s.fighters) ||
      (f[3] != "alive" && f[3] != "destroyed") || f[4].empty() || f[4].size() > kAliasMax)
    return false;
  s.destroyed = f[3] == "destroyed";
  s.alias = std::string(f[4]);
  return true;
}

std::string LetterText(const LeagueLetter& l, const FtnAddress& board) {
  std::string from = Clean(l.from, kAliasMax), to = Clean(l.to, kAliasMax);
  if (from.empty() || to.empty()) return std::string();
  // The header carries the count after the cut: for 12 lines it says 10 and 10 follow, as
  // ParseLetter reads just as many as the header announces.
  size_t count = std::min(l.lines.size(), kLetterLines);
  std::string out = "letter " + from + "\t" + to + "\t" + board.Text() + "\t" + std::to_string(count) + "\n";
  for (size_t k = 0; k < count; ++k) out += "line " + Clean(l.lines[k], kLetterLineMax) + "\n";
  return out;
}

bool ParseLetter(const std::vector<std::string_view>& lines, size_t& i, LeagueLetter& l, FtnAddress& board) {
  std::string_view rest;
  if (!Split(lines[i], "letter", rest)) return false;
  std::vector<std::string_view> f = Fields(rest);
  size_t count = 0;
  std::optional<FtnAddress> a = f.size() == 4 ? ParseFtnAddress(f[2]) : std::nullopt;
  if (!a || f[0].empty() || f[0].size() > kAliasMax || f[1].empty() || f[1].size() > kAliasMax ||
      !ParseWhole(f[3], count) || count > kLetterLines)
    return false;
  l.from = std::string(f[0]);
  l.to = std::string(f[1]);
  board = *a;
  l.lines.clear();
  for (size_t k = 0; k < count; ++k) {
    // Looks one line ahead and moves i only when that line belongs to the letter, so i ends on the
    // letter's last line and the caller's ++i reaches the next record.
    if (i + 1 >= lines.size() || !Split(lines[i + 1], "line", rest) || rest.size() > kLetterLineMax)
      return false;
    ++i;
    l.lines.emplace_back(rest);
  }
  return true;
}

// The pieces are views into text, whose bytes must outlive them. Empty pieces in the middle are
// kept, but a final separator adds none: "a,,b," split at commas gives "a", "" and "b".
std::vector<std::string_view> Pieces(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  while (!text.empty()) {
    size_t end = text.find(separator);
    pieces.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return pieces;
}

std::string PacketFileName(const FtnAddress& from, uint32_t sequence) {
  return from.FlowName() + "-" + std::to_string(sequence) + std::string(kPacketExtension);
}

std::string WritePacket(const Packet& p, Signatures& signatures, const std::string& secret) {
  std::string out;
  out += kMagic;
  out += "\nleague " + p.league + "\nfrom " + p.from.Text() + "\nsequence " + std::to_string(p.sequence) +
         "\ndate " + DateText(p.date) + "\n";
  for (size_t i = 0; i < p.standings.size() && i < kPacketCommanders; ++i)
    out += CommanderLine(p.standings[i]);
  // The newest winners when there are more than a packet holds.
  size_t first = p.winners.size() > kPacketWinners ? p.winners.size() - kPacketWinners : 0;
  for (size_t i = first; i < p.winners.size(); ++i) out += "winner " + Clean(p.winners[i], kWinnerMax) + "\n";
  for (size_t i = 0; i < p.letters.size() && i < kPacketLetters; ++i)
    out += LetterText(p.letters[i], p.letters[i].to_board);
  out += kEndLine;
  // Sign sees out as it stands, with "end" and its line end but without the signature line;
  // ReadPacket verifies the same bytes.
  out += std::string(kSignatureWord) + HexText(signatures.Sign(out, secret)) + "\n";
  return out;
}

PacketCheck ReadPacket(std::string_view data, const League& league, Signatures& signatures,
                       const std::function<uint32_t(const FtnAddress&)>& last_sequence, Packet& p) {
  p = Packet();
  if (data.size() > kPacketMaxBytes)
    return {Refusal::kOversized, "over " + std::to_string(kPacketMaxBytes) + " bytes"};
  // The signature is the last line, after "end": a packet that stops
  // anywhere before its final line end lacks one or the other.
  size_t sig_at = data.rfind(kSignatureWord);
  // The search took the last match, so the same word inside a letter does not end the signed part
  // early. No match gives 0, which the size test below refuses before sig_at is used.
  size_t signed_size = sig_at == std::string_view::npos ? 0 : sig_at;
  // The bytes before the signature must be an "end" line of its own: a text line that finishes in
  // "weekend" does not count.
  if (data.empty() || data.back() != '\n' || signed_size < kEndLine.size() ||
      data.substr(signed_size - kEndLine.size(), kEndLine.size()) != kEndLine ||
      (signed_size > kEndLine.size() && data[signed_size - kEndLine.size() - 1] != '\n'))
    return {Refusal::kCutShort, "cut short: it does not end in its signature"};
  std::string_view signed_part = data.substr(0, signed_size);
  std::string_view sig_hex = data.substr(sig_at + kSignatureWord.size());
  sig_hex.remove_suffix(1);
  // Runs over the whole text before any of it is quoted in a refusal. Tabs pass here because the
  // fields need them; ReadBody looks for them in winners and letters.
  for (char c : data) {
    unsigned char u = static_cast<unsigned char>(c);
    if ((u < 32 && c != '\n' && c != '\t') || u == 127) return kControlByteInText;
  }

  std::vector<std::string_view> lines =
      TextLines(signed_part.substr(0, signed_part.size() - kEndLine.size()));
  std::string_view league_id, from, sequence, date;
  if (lines.size() < 5 || lines[0] != kMagic || !Split(lines[1], "league", league_id) ||
      !Split(lines[2], "from", from) || !Split(lines[3], "sequence", sequence) ||
      !Split(lines[4], "date", date))
    return {Refusal::kDamaged, "not a league packet of this version"};
  if (league_id != league.id)
    return {Refusal::kOtherLeague, "of the league '" + Clean(league_id, 16) + "', not " + league.id};
  std::optional<FtnAddress> sender = ParseFtnAddress(from);
  if (!sender) return Damaged(3, "no sender");
  // The claimed sender picks the key, so membership is looked up before the signature can be
  // checked.
  const LeagueMember* member = league.Member(*sender);
  if (member == nullptr) return {Refusal::kNotMember, "from " + sender->Text() + ", not a member"};
  std::optional<std::string> signature = HexBytes(sig_hex);
  if (!signature || !signatures.Verify(signed_part, *signature, member->public_key))
    return {Refusal::kBadSignature, "not signed by " + sender->Text() + "'s key"};
  p.league = std::string(league_id);
  p.from = *sender;
  std::optional<Date> d = ParseDate(date);
  // 0 is refused outright, as it is what LastSequence gives for a board with no entry.
  if (!ParseWhole(sequence, p.sequence) || p.sequence == 0) return Damaged(4, "no sequence number");
  if (!d) return Damaged(5, "no date");
  p.date = *d;
  uint32_t last = last_sequence(p.from);
  // An equal sequence counts as replayed, but a gap is let through: after 7, both 8 and 12 are
  // taken.
  if (p.sequence <= last)
    return {Refusal::kReplayed, "sequence " + std::to_string(p.sequence) + " from " + p.from.Text() +
                                    ", already taken up to " + std::to_string(last)};
  PacketCheck body = ReadBody(lines, p);
  // A body refused halfway has already put entries in p, so p is emptied.
  if (body.refusal != Refusal::kTaken) p = Packet();
  return body;
}

}  // namespace mossgate
