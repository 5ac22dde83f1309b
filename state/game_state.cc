/*
 * Converts the game between GameState, the fixed-size bytes of GameRecord and the files on disk.
 * LoadGame first finishes a leftover journal, then reads the record, creating a new game if the
 * file is missing, and fills the state through StateFromRecord. SaveGame goes the other way,
 * through AddGame and FileChanges. Cloaking days are not part of the record and travel in their
 * own file, so both files are needed for a full state. The reserved bytes carry the change counter
 * and the maintenance date, and are copied on every conversion so that neither is lost.
 */
#include "state/game_state.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/control_bytes.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/program_exit.h"
#include "platform/random.h"
#include "state/file_changes.h"

namespace mossgate {

namespace {

// The stored game keeps its numbers low byte first.
uint32_t LittleEndian32(const uint8_t* b) {
  // Each byte is widened before its shift, so the top one cannot run into a sign bit. Bytes 1, 2,
  // 0, 0 give 1 + 2 * 256 = 513.
  return uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
}

void PutLittleEndian32(uint8_t* b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

bool SectorMap::operator==(const SectorMap& o) const {
  // Equal bytes, nearly always the case, are told by one memcmp; bytes
  // that differ may differ in padding only, so then the fields decide.
  return std::memcmp(cells.data(), o.cells.data(), sizeof cells) == 0 || cells == o.cells;
}

int16_t GameRecord::GetI16(int off) const { return static_cast<int16_t>(GetU16(off)); }

// The offset is not checked: the caller must keep off and off + 1 inside the record.
uint16_t GameRecord::GetU16(int off) const {
  size_t o = static_cast<size_t>(off);
  return static_cast<uint16_t>((*bytes_)[o] | ((*bytes_)[o + 1] << 8));
}

int32_t GameRecord::GetI32(int off) const {
  return static_cast<int32_t>(LittleEndian32(&(*bytes_)[static_cast<size_t>(off)]));
}

// Goes through the unsigned form, so -1 is stored as FF FF and GetI16 turns it back into -1.
void GameRecord::SetI16(int off, int16_t v) { SetU16(off, static_cast<uint16_t>(v)); }

void GameRecord::SetU16(int off, uint16_t v) {
  size_t o = static_cast<size_t>(off);
  (*bytes_)[o] = static_cast<uint8_t>(v & 0xFF);
  (*bytes_)[o + 1] = static_cast<uint8_t>(v >> 8);
}

void GameRecord::SetI32(int off, int32_t v) {
  PutLittleEndian32(&(*bytes_)[static_cast<size_t>(off)], static_cast<uint32_t>(v));
}

std::string GameRecord::GetString(int off) const {
  size_t o = static_cast<size_t>(off);
  // The first byte is the length and the text follows. A damaged length is cut to kNameMax, so the
  // read stays within the field.
  size_t len = (*bytes_)[o];
  if (len > kNameMax) len = kNameMax;
  return std::string(reinterpret_cast<const char*>(&(*bytes_)[o + 1]), len);
}

void GameRecord::SetString(int off, const std::string& s) {
  size_t o = static_cast<size_t>(off);
  // A longer name is cut without notice, so the length byte never exceeds kNameMax.
  size_t len = s.size() > kNameMax ? kNameMax : s.size();
  (*bytes_)[o] = static_cast<uint8_t>(len);
  // Bytes beyond the length are not significant; clear them so a shorter
  // name leaves no trace of the longer one before it.
  for (size_t i = 0; i < kNameMax; ++i) (*bytes_)[o + 1 + i] = i < len ? static_cast<uint8_t>(s[i]) : 0;
}

Player GameRecord::PlayerAt(int p) const {
  Player pl;
  // A file written before control bytes were kept out may hold some.
  pl.UserName = WithoutControlBytes(UserName(p));
  pl.Alias = WithoutControlBytes(Alias(p));
  pl.Ally = Ally(p);
  pl.Fighters = Fighters(p);
  pl.Credits = Credits(p);
  pl.FleetX = FleetX(p);
  pl.FleetY = FleetY(p);
  pl.TurnsLeft = TurnsLeft(p);
  pl.Alive = Alive(p);
  return pl;
}

void GameRecord::SetPlayer(int p, const Player& pl) {
  SetUserName(p, pl.UserName);
  SetAlias(p, pl.Alias);
  SetAlly(p, pl.Ally);
  SetFighters(p, pl.Fighters);
  SetCredits(p, pl.Credits);
  SetFleetX(p, pl.FleetX);
  SetFleetY(p, pl.FleetY);
  SetTurnsLeft(p, pl.TurnsLeft);
  SetAlive(p, pl.Alive);
}

void GameRecord::ToState(GameState& g) const {
  g.LastDay = LastDay();
  for (int p = 1; p <= MaxPlayers; ++p) {
    // PlayerAt builds a new Player that knows nothing of cloaking, so the days held in g are
    // carried across the assignment.
    uint8_t cloak = g.player(p).CloakDays;
    g.player(p) = PlayerAt(p);
    g.player(p).CloakDays = cloak;
  }
  for (int x = 1; x <= MapWidth; ++x) {
    for (int y = 1; y <= MapHeight; ++y) {
      Sector& s = g.sector(x, y);
      s.SectorFighters = SectorFighters(x, y);
      s.StockCredits = StockCredits(x, y);
      s.StockFighters = StockFighters(x, y);
      s.CreditRate = CreditRate(x, y);
      s.FighterRate = FighterRate(x, y);
      // Only the low byte of the owner counts, read as signed: a low byte of 255 becomes -1.
      s.Owner = static_cast<int8_t>(static_cast<uint8_t>(Owner(x, y) & 0xFF));
    }
  }
  for (size_t i = 0; i < g.Reserved.size(); ++i) g.Reserved[i] = (*bytes_)[kReserved + i];
}

// CloakDays is left out; whoever stores the game must add CloakBytes as well.
void GameRecord::FromState(const GameState& g) {
  SetLastDay(g.LastDay);
  for (int p = 1; p <= MaxPlayers; ++p) SetPlayer(p, g.player(p));
  for (int x = 1; x <= MapWidth; ++x) {
    for (int y = 1; y <= MapHeight; ++y) {
      const Sector& s = g.sector(x, y);
      SetSectorFighters(x, y, s.SectorFighters);
      SetStockCredits(x, y, s.StockCredits);
      SetStockFighters(x, y, s.StockFighters);
      SetCreditRate(x, y, s.CreditRate);
      SetFighterRate(x, y, s.FighterRate);
      SetOwner(x, y, s.Owner);
    }
  }
  for (size_t i = 0; i < g.Reserved.size(); ++i) (*bytes_)[kReserved + i] = g.Reserved[i];
}

// Null when the fleet stands off the map, so check before use. The pointer leads into g and is
// good only as long as g is.
Sector* FleetSector(GameState& g, int n) {
  const Player& p = g.player(n);
  if (!OnMap(p.FleetX, p.FleetY)) return nullptr;
  return &g.sector(p.FleetX, p.FleetY);
}

const Sector* FleetSector(const GameState& g, int n) {
  const Player& p = g.player(n);
  if (!OnMap(p.FleetX, p.FleetY)) return nullptr;
  return &g.sector(p.FleetX, p.FleetY);
}

// False with error 0 means there is no game file; false with any other error means it is
// unreadable or short. LoadGame creates a game only in the first case. Bytes beyond a record are
// ignored.
bool ReadGameRecord(Files& files, GameRecord& record, int& error) {
  std::string data;
  error = files.Read(kGameFile, data);
  if (error == ENOENT) {
    error = 0;
    return false;
  }
  if (error != 0) return false;
  // An empty file is a damaged one too: it may be what is left of a game.
  if (data.size() < static_cast<size_t>(kRecordSize)) {
    error = EIO;
    return false;
  }
  for (size_t i = 0; i < static_cast<size_t>(kRecordSize); ++i)
    record.bytes()[i] = static_cast<uint8_t>(data[i]);
  return true;
}

std::string RecordBytes(const GameRecord& record) {
  return std::string(reinterpret_cast<const char*>(record.bytes().data()), record.bytes().size());
}

// One byte for each slot, player 1 at index 0; StateFromRecord reads the same order.
std::string CloakBytes(const GameState& g) {
  std::string clk(kCloakFileSize, '\0');
  for (int p = 1; p <= MaxPlayers; ++p)
    clk[static_cast<size_t>(p - 1)] = static_cast<char>(g.player(p).CloakDays);
  return clk;
}

std::string GameFileBytes(const GameState& g) {
  GameRecord rec;
  rec.FromState(g);
  return RecordBytes(rec);
}

// The counter is the first four reserved bytes. StoredGame compares it with the one in the file to
// tell whether another node has stored since.
uint32_t Generation(const GameState& g) { return LittleEndian32(g.Reserved.data()); }

// Too few bytes count as generation 0, so FreshGame can pass an empty string when there is no
// file.
uint32_t StoredGeneration(std::string_view bytes, size_t at) {
  if (bytes.size() < at + 4) return 0;
  return LittleEndian32(reinterpret_cast<const uint8_t*>(bytes.data()) + at);
}

void SetGeneration(GameState& g, uint32_t generation) { PutLittleEndian32(g.Reserved.data(), generation); }

namespace {
// The date comes right after the four counter bytes. Moving it would misread games already stored.
constexpr size_t kDateAt = 4;
}  // namespace

Date MaintenanceDate(const GameState& g) {
  const uint8_t* b = g.Reserved.data() + kDateAt;
  Date d;
  // The year takes two bytes, low first: 208 and 7 give 208 + 7 * 256 = 2000.
  d.year = b[0] | (b[1] << 8);
  d.month = b[2];
  d.day = b[3];
  return d;
}

namespace {
void PutDate(uint8_t* b, const Date& date) {
  b[0] = static_cast<uint8_t>(date.year & 0xFF);
  b[1] = static_cast<uint8_t>((date.year >> 8) & 0xFF);
  b[2] = static_cast<uint8_t>(date.month);
  b[3] = static_cast<uint8_t>(date.day);
}
}  // namespace

void SetMaintenanceDate(GameState& g, const Date& date) { PutDate(g.Reserved.data() + kDateAt, date); }

void WriteGameRecord(Files& files, const GameRecord& record) {
  int err = files.Replace(kGameFile, RecordBytes(record));
  if (err != 0) FatalIoError(err, kGameFile);
}

void WriteCloakFile(Files& files, const GameState& g) {
  int err = files.Replace(kCloakFile, CloakBytes(g));
  if (err != 0) FatalIoError(err, kCloakFile);
}

// Writes the game file alone and sets no more of g than LastDay; LoadGame reads the record back to
// fill the rest.
void CreateGame(GameFiles& env, GameState& g) { WriteGameRecord(env.files, FreshGame(env, g)); }

GameRecord FreshGame(GameFiles& env, GameState& g) {
  GameRecord rec;
  std::string stored;
  // Read raw and not through ReadGameRecord, so a short file still yields its counter if it
  // reaches that far.
  if (env.files.Read(kGameFile, stored) != 0) stored.clear();
  // Must pass both the counter in memory and the one on disk, or a node could take the new galaxy
  // for the one it knows. With 7 in memory and 9 stored, the new game gets 10.
  rec.SetGeneration(std::max(Generation(g), StoredGeneration(stored)) + 1);
  Date date = env.clock.Today();
  // LastDay holds just the day of the month; the full date goes into the reserved bytes below.
  uint16_t today = static_cast<uint16_t>(date.day);
  g.LastDay = today;
  rec.SetLastDay(today);
  PutDate(rec.bytes().data() + GameRecord::kReserved + kDateAt, date);
  // Every slot as clearing leaves one (ClearSlot).
  for (int p = 1; p <= MaxPlayers; ++p) rec.SetPlayer(p, Player{});
  for (int x = 1; x <= MapWidth; ++x) {
    for (int y = 1; y <= MapHeight; ++y) {
      // Three draws for each sector, column by column. With a repeatable random source, changing
      // this order changes the map.
      rec.SetSectorFighters(x, y, env.random.Random(99));
      rec.SetCreditRate(x, y, env.random.Random(99));
      rec.SetFighterRate(x, y, env.random.Random(9));
    }
  }
  return rec;
}

void LoadGame(GameFiles& env, GameState& g) {
  // Must come before the read: until the journal is carried out, the files may be a mix of old and
  // new.
  if (CompleteInterruptedChanges(env.files) == JournalFound::kDropped && env.journal_dropped) {
    env.journal_dropped();
  }
  GameRecord rec;
  int err = 0;
  if (!ReadGameRecord(env.files, rec, err)) {
    // A damaged game is reported and left on disk, never replaced by a new one.
    if (err != 0) throw DamagedGameFile{err};
    CreateGame(env, g);
    // The new game is read back, so play starts from what the disk holds. If the file is still
    // missing, err is 0 and EIO stands in for it.
    if (!ReadGameRecord(env.files, rec, err)) throw DamagedGameFile{err != 0 ? err : EIO};
  }
  std::string clk;
  bool cloak_read = env.files.Read(kCloakFile, clk) == 0;
  StateFromRecord(rec, clk, g);
  // Done after the state is filled, since the file is written from it. ReloadIfChanged falls back
  // to a full load while this file cannot be read.
  if (!cloak_read) WriteCloakFile(env.files, g);
}

void StateFromRecord(const GameRecord& record, std::string_view clk, GameState& g) {
  record.ToState(g);
  // A playing fleet must stand on the map; a stored position outside it is
  // put back on the nearest edge.
  for (int p = 1; p <= MaxPlayers; ++p) {
    Player& pl = g.player(p);
    // Slots not alive keep their stored position, even one off the map, for which FleetSector
    // returns null.
    if (pl.Alive == 0) continue;
    if (pl.FleetX < 1) pl.FleetX = 1;
    if (pl.FleetX > MapWidth) pl.FleetX = MapWidth;
    if (pl.FleetY < 1) pl.FleetY = 1;
    if (pl.FleetY > MapHeight) pl.FleetY = MapHeight;
  }
  // A short cloak file leaves the missing players without cloaking.
  for (int p = 1; p <= MaxPlayers; ++p) {
    size_t i = static_cast<size_t>(p - 1);
    // The cast through an unsigned byte keeps large values positive: byte C8 is 200 days, not -56.
    // This also overwrites the days ToState carried over.
    g.player(p).CloakDays = i < clk.size() ? static_cast<uint8_t>(clk[i]) : 0;
  }
}

bool GameFromBytes(std::string_view dat, std::string_view clk, GameState& g) {
  // Refused before g is touched, so on false the caller still has its old state and can load by
  // another way.
  if (dat.size() < static_cast<size_t>(kRecordSize)) return false;
  GameRecord rec;
  std::copy_n(dat.begin(), kRecordSize, rec.bytes().begin());
  StateFromRecord(rec, clk, g);
  return true;
}

// Adds two files, so a Commit of these changes goes through a journal and the pair cannot come
// apart in a crash.
void AddGame(FileChanges& changes, const GameState& g) {
  GameRecord rec;
  rec.FromState(g);
  changes.Replace(kGameFile, RecordBytes(rec));
  changes.Replace(kCloakFile, CloakBytes(g));
}

// The change counter is stored as it stands in g; nothing here raises it.
void SaveGame(GameFiles& env, const GameState& g) {
  FileChanges changes;
  AddGame(changes, g);
  changes.Commit(env.files);
}

}  // namespace mossgate
