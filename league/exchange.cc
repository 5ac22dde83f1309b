/*
 * Exchanges packets between this board and the rest of its league through folders shared with a
 * mailer. Sending gathers standings, new winners and waiting letters into one signed packet and
 * spools it for each destination; receiving checks the packets in the inbound folder and merges
 * them into the league state. Both read that state first and stop if it cannot be read, and both
 * write it back only after the work it describes. The sequence number kept there ties the two
 * sides together: a sender counts up, and a receiver refuses what is not newer than the last one
 * taken.
 */
#include "league/exchange.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include "base/text.h"
#include "days/winner.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/signatures.h"
#include "scores/rankings.h"
#include "state/game_state.h"
#include "state/message_file.h"

namespace mossgate {

namespace {

std::string Reason(int error) { return std::strerror(error); }

// The extension is compared without regard to case, since mailers may change it, and only A to Z
// are folded so that the locale plays no part. A name that is nothing but the extension is not a
// packet.
bool IsPacketName(const std::string& name) {
  if (name.size() <= kPacketExtension.size()) return false;
  std::string ext = name.substr(name.size() - kPacketExtension.size());
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ext == kPacketExtension;
}

// Reads the state, or says why not: a state that cannot be read is never
// replaced.
bool ReadState(LeagueEnv& env, LeagueState& state, LeagueReport& report) {
  int err = 0;
  switch (ReadLeagueState(env.files, state, err)) {
    case StateRead::kRead:
    // No state file yet is a success: the caller goes on with the state as it was constructed,
    // which is how a board begins.
    case StateRead::kNone: return true;
    case StateRead::kDamaged:
      report.lines.push_back(std::string(kLeagueStateFile) +
                             " is damaged; nothing is sent or taken until it is "
                             "mended or removed");
      break;
    case StateRead::kFailed:
      report.lines.push_back(std::string(kLeagueStateFile) + " cannot be read: " + Reason(err));
      break;
  }
  report.failed = true;
  return false;
}

// Adds the line "^PATH" to the destination's flow file, once.
int AddToFlowFile(Files& files, const League& league, const FtnAddress& to, const std::string& path) {
  std::string flow = league.outbound + to.FlowName() + ".flo";
  std::string old;
  int err = files.Read(flow, old);
  // ENOENT only means that nothing is waiting for this destination yet; old stays empty and the
  // file is created below. Any other error stops here, because replacing a file that could not be
  // read would lose its entries.
  if (err != 0 && err != ENOENT) return err;
  std::string line = "^" + path;
  for (std::string_view l : TextLines(old)) {
    // A line that ends in CR LF counts as the same entry, so a flow file written by other software
    // does not get the path twice.
    if (l == line || (!l.empty() && l.back() == '\r' && l.substr(0, l.size() - 1) == line)) return 0;
  }
  // Completes a last line without a newline; otherwise the new entry would be glued to it and both
  // paths lost.
  if (!old.empty() && old.back() != '\n') old += '\n';
  return files.Replace(flow, old + line + "\n");
}

// Hands bytes, named name, to the mailer for each destination.
int Spool(Files& files, const League& league, const std::vector<FtnAddress>& to, const std::string& name,
          const std::string& bytes, std::string& failed) {
  std::string spool = league.outbound + kSpoolFolder;
  (void)files.MakeDirectory(spool);
  // Stops at the first destination that fails and names it in failed. Those before it already have
  // the packet, and repeating the call does no harm: the file is replaced under the same name and
  // its flow line is found to be there.
  for (const FtnAddress& a : to) {
    std::string dir = spool + a.FlowName() + "/";
    (void)files.MakeDirectory(dir);
    // The packet is written before the flow file mentions it, so the mailer is not pointed to a
    // file that does not exist. A folder that could not be made shows up here as the error of the
    // write.
    int err = files.Replace(dir + name, bytes);
    if (err == 0) err = AddToFlowFile(files, league, a, dir + name);
    if (err != 0) {
      failed = a.Text();
      return err;
    }
  }
  return 0;
}

std::string Stamp(Clock& clock) { return DateText(clock.Today()); }

}  // namespace

// Lists the commanders in ranking order. A destroyed one stays in the list with score and fighters
// set to 0, while the sector count is passed on as computed.
std::vector<Standing> BoardStandingsOf(const GameState& g) {
  Scores scores = ComputeScores(g);
  std::vector<Standing> out;
  for (const RankedRow& row : RankingOrder(scores)) {
    const Player& p = g.player(row.player);
    Standing s;
    s.alias = p.Alias;
    s.destroyed = p.Alive == 0;
    s.score = s.destroyed ? 0 : scores.Score[row.player];
    s.sectors = scores.SectorCount[row.player];
    s.fighters = s.destroyed ? 0 : p.Fighters;
    out.push_back(std::move(s));
  }
  return out;
}

LeagueReport SendPacket(LeagueEnv& env, const League& league, const GameState& g) {
  LeagueReport report;
  std::string secret;
  int err = 0;
  // Each outcome other than a key read ends the send before the state or the game is touched, so
  // nothing has to be undone.
  switch (env.signatures.ReadSecretKey(league.secret_key, secret, err)) {
    case KeyFile::kRead: break;
    case KeyFile::kMissing:
      report.lines.push_back("the secret key " + league.secret_key + " is missing (mossgate league keygen)");
      report.failed = true;
      return report;
    case KeyFile::kOpenToOthers:
      report.lines.push_back(
          "the secret key " + league.secret_key +
          " can be read by others than its owner: refused (chmod 600 it, or make a new one)");
      report.failed = true;
      return report;
    case KeyFile::kDamaged:
      report.lines.push_back("the secret key " + league.secret_key + " is not a key file");
      report.failed = true;
      return report;
    case KeyFile::kFailed:
      report.lines.push_back("the secret key " + league.secret_key + " cannot be read: " + Reason(err));
      report.failed = true;
      return report;
  }
  LeagueState state;
  if (!ReadState(env, state, report)) return report;

  Packet p;
  p.league = league.id;
  p.from = league.address;
  // The number is only proposed here. state.sent moves on after the packet has been spooled, so a
  // send that fails before that uses the same number and file name the next time.
  p.sequence = state.sent + 1;
  p.date = env.clock.Today();
  p.standings = BoardStandingsOf(g);
  std::string history;
  err = env.files.Read(kHistoryFile, history);
  // A missing history just means that no winners are sent; one that exists but cannot be read
  // stops the send, as it would otherwise look as if it had been begun anew.
  if (err != 0 && err != ENOENT) {
    report.lines.push_back(std::string(kHistoryFile) + " cannot be read: " + Reason(err));
    report.failed = true;
    return report;
  }
  std::vector<std::string> winners = SplitTextLines(history);
  while (!winners.empty() && winners.back().empty()) winners.pop_back();
  // A history shorter than what was sent was begun anew.
  size_t first = state.history_sent <= winners.size() ? state.history_sent : 0;
  p.winners.assign(winners.begin() + static_cast<std::ptrdiff_t>(first), winners.end());
  // Letters beyond kPacketLetters stay in the outbox, in order, for the next packet.
  size_t letters = std::min(state.outbox.size(), kPacketLetters);
  p.letters.assign(state.outbox.begin(), state.outbox.begin() + static_cast<std::ptrdiff_t>(letters));

  std::string bytes = WritePacket(p, env.signatures, secret);
  std::string name = PacketFileName(league.address, p.sequence);
  std::string failed_for;
  err = Spool(env.files, league, league.Destinations(), name, bytes, failed_for);
  if (err != 0) {
    report.lines.push_back("packet " + name + " cannot be handed to the mailer for " + failed_for + ": " +
                           Reason(err));
    report.failed = true;
    return report;
  }
  // The state advances only now that every destination has the packet, and only the letters that
  // went into it leave the outbox.
  state.sent = p.sequence;
  state.history_sent = winners.size();
  state.outbox.erase(state.outbox.begin(), state.outbox.begin() + static_cast<std::ptrdiff_t>(letters));
  if ((err = WriteLeagueState(env.files, state)) != 0) {
    report.lines.push_back(std::string(kLeagueStateFile) + " cannot be written: " + Reason(err));
    report.failed = true;
    return report;
  }
  report.lines.push_back(Stamp(env.clock) + " sent " + name + ": " +
                         CountOf(static_cast<int64_t>(p.standings.size()), "commander", "commanders") + ", " +
                         CountOf(static_cast<int64_t>(p.winners.size()), "winner", "winners") + ", " +
                         CountOf(static_cast<int64_t>(letters), "letter", "letters") + ", to " +
                         CountOf(static_cast<int64_t>(league.Destinations().size()), "mailer", "mailers"));
  (void)AddToLeagueLog(env.files, report.lines);
  return report;
}

// Works in stages: read and check each file, sort, merge into the state in memory, save the state,
// and only then remove or set aside the files. Files taken and files refused are kept apart until
// the save has succeeded.
LeagueReport ReceivePackets(LeagueEnv& env, const League& league) {
  LeagueReport report;
  LeagueState state;
  if (!ReadState(env, state, report)) return report;
  const std::string today = Stamp(env.clock);

  struct Arrived {
    std::string name;
    Packet packet;
    std::string bytes;  // kept only to forward
  };
  std::vector<Arrived> arrived;
  std::vector<std::pair<std::string, std::string>> refused;  // file, why
  for (const std::string& name : env.files.List(league.inbound)) {
    if (!IsPacketName(name)) continue;
    std::string path = league.inbound + name;
    std::string data;
    FileStamp stamp;
    // The size from a look alone: an oversized packet is never read in.
    int err = env.files.Peek(path, stamp, 0, 0, data);
    if (err == 0 && stamp.size > kPacketMaxBytes) {
      refused.emplace_back(name, "over " + std::to_string(kPacketMaxBytes) + " bytes");
      continue;
    }
    // ENOSYS means that this Files cannot peek; the packet is then read in whole without the early
    // look at its size.
    if (err == 0 || err == ENOSYS) err = env.files.Read(path, data);
    if (err != 0) {
      report.lines.push_back(today + " cannot read " + path + ": " + Reason(err) +
                             "; left for the next time");
      continue;
    }
    Arrived a;
    a.name = name;
    // The sequence is checked against the state as loaded. Two copies of one packet in the same
    // batch both pass here, and the second is caught in the merging loop below.
    PacketCheck check = ReadPacket(
        data, league, env.signatures, [&](const FtnAddress& from) { return state.LastSequence(from); },
        a.packet);
    if (check.refusal != Refusal::kTaken) {
      refused.emplace_back(name, check.why);
      continue;
    }
    // Only a hub passes packets on, so other boards do not hold the bytes of the whole batch in
    // memory.
    if (league.hub) a.bytes = std::move(data);
    arrived.push_back(std::move(a));
  }
  // Oldest first for each sender, so that a day missed does not make the
  // day before it look replayed.
  std::stable_sort(arrived.begin(), arrived.end(), [](const Arrived& x, const Arrived& y) {
    return std::tie(x.packet.from, x.packet.sequence) < std::tie(y.packet.from, y.packet.sequence);
  });

  std::map<std::string, int> mailbox;  // letters waiting for each alias
  // Counts the letters already waiting, so that the limit per alias covers old and new mail
  // together.
  for (const ArrivedLetter& a : state.inbox) ++mailbox[a.letter.to];
  std::vector<std::string> taken;
  std::vector<std::string> forward_failed;
  for (Arrived& a : arrived) {
    const Packet& p = a.packet;
    uint32_t last = state.LastSequence(p.from);
    // Compares again with the state as it stands after the packets merged so far in this run.
    if (p.sequence <= last) {
      refused.emplace_back(a.name, "sequence " + std::to_string(p.sequence) + " from " + p.from.Text() +
                                       ", already taken up to " + std::to_string(last));
      continue;
    }
    BoardStandings* b = state.Board(p.from);
    if (b == nullptr) {
      // The push_back may move the boards, so b is taken from the vector afterwards and looked up
      // afresh for each packet.
      state.boards.push_back({p.from, 0, {}, {}});
      b = &state.boards.back();
    }
    b->sequence = p.sequence;
    b->date = p.date;
    // Standings replace the sender's earlier ones altogether, while winners are added to those
    // already kept.
    b->standings = p.standings;
    for (const std::string& w : p.winners) state.winners.push_back({p.from, w});
    int dropped = 0;
    for (const LeagueLetter& l : p.letters) {
      // Letters for other boards are passed over here; a hub forwards the whole packet, and the
      // board addressed picks out its own.
      if (l.to_board != league.address) continue;
      // The bounds of the board's own mail: a member cannot fill the disk.
      if (mailbox[l.to] >= kMailboxSize || state.inbox.size() >= static_cast<size_t>(kMessageFileSize)) {
        ++dropped;
        continue;
      }
      ++mailbox[l.to];
      state.inbox.push_back({p.from, l});
    }
    std::string line = today + " took " + a.name + " from " + p.from.Text() + " sequence " +
                       std::to_string(p.sequence) + " of " + DateText(p.date) + ": " +
                       CountOf(static_cast<int64_t>(p.standings.size()), "commander", "commanders");
    if (dropped > 0) line += ", " + CountOf(dropped, "letter", "letters") + " dropped: the mailbox is full";
    report.lines.push_back(line);
    ++report.taken;
    taken.push_back(a.name);
    if (league.hub) {
      std::vector<FtnAddress> to;
      for (const LeagueMember& m : league.members) {
        // The hub itself and the sender are left out, so a packet does not travel back. The others
        // get the bytes just as they arrived, which keeps the sender's signature valid.
        if (!m.hub && m.address != p.from) to.push_back(m.address);
      }
      std::string failed_for;
      if (int err = Spool(env.files, league, to, a.name, a.bytes, failed_for); err != 0)
        report.lines.push_back(today + " cannot forward " + a.name + " to " + failed_for + ": " +
                               Reason(err));
    }
  }
  // Winners are appended at the end, so cutting from the front drops the oldest and keeps the
  // latest kLeagueWinnersKept.
  if (state.winners.size() > kLeagueWinnersKept)
    state.winners.erase(state.winners.begin(),
                        state.winners.end() - static_cast<std::ptrdiff_t>(kLeagueWinnersKept));

  // Refusals alone change nothing in the state, so it is written only when a packet was taken.
  if (report.taken > 0) {
    if (int err = WriteLeagueState(env.files, state); err != 0) {
      report.lines.push_back(std::string(kLeagueStateFile) + " cannot be written: " + Reason(err) +
                             "; the packets stay in the inbound");
      report.failed = true;
      // Nothing counts as taken when the state was not saved. Returning here leaves the refused
      // files in place as well, and the next receive begins again with the same folder.
      report.taken = 0;
      return report;
    }
  }
  // Only once the state holds them: a crash before this leaves packets
  // that the next receive refuses as taken already.
  for (const std::string& name : taken) (void)env.files.Remove(league.inbound + name);
  if (!refused.empty()) (void)env.files.MakeDirectory(league.inbound + kRefusedFolder);
  // A refused file keeps its name unless one like it is already there; then .1, .2 and so on are
  // tried until a name is free, so that earlier refusals are not overwritten.
  for (auto& [name, why] : refused) {
    std::string aside = league.inbound + kRefusedFolder + name;
    for (int n = 1; env.files.Exists(aside); ++n)
      aside = league.inbound + kRefusedFolder + name + "." + std::to_string(n);
    int err = env.files.Rename(league.inbound + name, aside);
    report.lines.push_back(today + " refused " + name + ": " + why +
                           (err == 0 ? "; moved to " + aside : "; cannot be moved aside: " + Reason(err)));
    ++report.refused;
  }
  (void)AddToLeagueLog(env.files, report.lines);
  return report;
}

}  // namespace mossgate
