// The persistent game: GameState, the working copy every game operation
// reads and changes, and GameRecord, its byte image in MOSSGATE.DAT.
//
// Stored values are not trusted. The rule for every stored number that is
// used as an index: a player number outside 1 to MaxPlayers means nobody
// (PlayerNumber returns 0), and a sector outside the map is no sector
// (OnMap is false). Code that indexes PlayerTable or SectorGrid with a
// number read from the game goes through these first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace mossgate {

class Files;
class FileChanges;
class Clock;
class RandomSource;

constexpr int MaxPlayers = 99;
constexpr int MapWidth = 38;
constexpr int MapHeight = 16;
constexpr int NoAlly = 100;
constexpr int kNameMax = 35;
constexpr int kRecordSize = 23129;
constexpr int kCloakFileSize = 99;

inline const char* const kGameFile = "MOSSGATE.DAT";
inline const char* const kCloakFile = "MOSSGATE.CLK";

// A stored player number if it names a slot, else 0 (nobody).
constexpr int PlayerNumber(int stored) { return stored >= 1 && stored <= MaxPlayers ? stored : 0; }
constexpr bool OnMap(int x, int y) { return x >= 1 && x <= MapWidth && y >= 1 && y <= MapHeight; }

struct Player {
  std::string UserName;  // at most 35, capitals; empty = free slot
  std::string Alias;     // at most 35, capitals
  int8_t Ally = NoAlly;  // NoAlly, 1..99 an ally, negative a proposal to -Ally
  int32_t Fighters = 0;
  int32_t Credits = 0;
  int8_t FleetX = 0;  // destroyed: minus the destroyer's number
  int8_t FleetY = 0;  // destroyed: LastDay of the defeat
  int16_t TurnsLeft = 100;
  uint8_t Alive = 0;
  uint8_t CloakDays = 0;

  bool operator==(const Player&) const = default;
};

struct Sector {
  int32_t SectorFighters = 0;
  int32_t StockCredits = 0;
  int32_t StockFighters = 0;
  int32_t CreditRate = 0;
  int32_t FighterRate = 0;
  int8_t Owner = 0;  // 0 neutral, 1..99 the owner

  bool operator==(const Sector&) const = default;
};

// The sectors, [x][y], both 1-based; index 0 unused.
struct SectorMap {
  std::array<std::array<Sector, MapHeight + 1>, MapWidth + 1> cells{};

  std::array<Sector, MapHeight + 1>& operator[](size_t x) { return cells[x]; }
  const std::array<Sector, MapHeight + 1>& operator[](size_t x) const { return cells[x]; }
  // Shared play compares the whole game before every screen.
  bool operator==(const SectorMap& o) const;
};

struct GameState {
  // Index 0 is unused; players are 1 to MaxPlayers.
  std::array<Player, MaxPlayers + 1> PlayerTable{};
  SectorMap SectorGrid{};
  uint16_t LastDay = 0;
  // Passed through from the last read; zeros in a fresh game.
  std::array<uint8_t, 21> Reserved{};

  Player& player(int n) { return PlayerTable[static_cast<size_t>(n)]; }
  const Player& player(int n) const { return PlayerTable[static_cast<size_t>(n)]; }
  Sector& sector(int x, int y) { return SectorGrid[static_cast<size_t>(x)][static_cast<size_t>(y)]; }
  const Sector& sector(int x, int y) const {
    return SectorGrid[static_cast<size_t>(x)][static_cast<size_t>(y)];
  }

  bool operator==(const GameState&) const = default;
};

// The sector under the fleet of player n; null when the stored position is
// off the map.
Sector* FleetSector(GameState& g, int n);
const Sector* FleetSector(const GameState& g, int n);
// The player a sector's Owner names, 1 to 99; 0 for nobody.
inline int OwnerNumber(const Sector& sector) { return PlayerNumber(sector.Owner); }

// The byte image of MOSSGATE.DAT, with typed access at the file's offsets.
class GameRecord {
 public:
  static constexpr int kUserName = 0x0000;
  static constexpr int kAlias = 0x0DEC;
  static constexpr int kAlly = 0x1BD8;
  static constexpr int kSectorFighters = 0x1C3B;
  static constexpr int kFighters = 0x25BB;
  static constexpr int kCredits = 0x2747;
  static constexpr int kFleetX = 0x28D3;
  static constexpr int kFleetY = 0x2936;
  static constexpr int kTurnsLeft = 0x2999;
  static constexpr int kStockCredits = 0x2A5F;
  static constexpr int kStockFighters = 0x33DF;
  static constexpr int kCreditRate = 0x3D5F;
  static constexpr int kFighterRate = 0x46DF;
  static constexpr int kOwner = 0x505F;
  static constexpr int kAlive = 0x59DF;
  static constexpr int kLastDay = 0x5A42;
  static constexpr int kReserved = 0x5A44;

  using Bytes = std::array<uint8_t, kRecordSize>;

  // The image lives on the heap: a record on the stack of each function
  // that reads or writes the game would take 23 KB of it, several deep.
  GameRecord() : bytes_(std::make_unique<Bytes>()) {}
  GameRecord(const GameRecord& o) : bytes_(std::make_unique<Bytes>(*o.bytes_)) {}
  GameRecord& operator=(const GameRecord& o) {
    *bytes_ = *o.bytes_;
    return *this;
  }

  Bytes& bytes() { return *bytes_; }
  const Bytes& bytes() const { return *bytes_; }

  // Offsets of the player and sector elements.
  static int PlayerOffset(int base, int player, int size) { return base + (player - 1) * size; }
  static int SectorOffset(int base, int x, int y) { return base + ((x - 1) * MapHeight + (y - 1)) * 4; }

  int8_t GetI8(int off) const { return static_cast<int8_t>((*bytes_)[static_cast<size_t>(off)]); }
  uint8_t GetU8(int off) const { return (*bytes_)[static_cast<size_t>(off)]; }
  int16_t GetI16(int off) const;
  uint16_t GetU16(int off) const;
  int32_t GetI32(int off) const;
  void SetI8(int off, int8_t v) { (*bytes_)[static_cast<size_t>(off)] = static_cast<uint8_t>(v); }
  void SetU8(int off, uint8_t v) { (*bytes_)[static_cast<size_t>(off)] = v; }
  void SetI16(int off, int16_t v);
  void SetU16(int off, uint16_t v);
  void SetI32(int off, int32_t v);
  // A string whose length byte is above 35 is cut to 35.
  std::string GetString(int off) const;
  void SetString(int off, const std::string& s);

  // Field accessors in the game's terms (player 1..99, sector x 1..38, y 1..16).
  std::string UserName(int p) const { return GetString(PlayerOffset(kUserName, p, 36)); }
  void SetUserName(int p, const std::string& s) { SetString(PlayerOffset(kUserName, p, 36), s); }
  std::string Alias(int p) const { return GetString(PlayerOffset(kAlias, p, 36)); }
  void SetAlias(int p, const std::string& s) { SetString(PlayerOffset(kAlias, p, 36), s); }
  int8_t Ally(int p) const { return GetI8(PlayerOffset(kAlly, p, 1)); }
  void SetAlly(int p, int8_t v) { SetI8(PlayerOffset(kAlly, p, 1), v); }
  int32_t Fighters(int p) const { return GetI32(PlayerOffset(kFighters, p, 4)); }
  void SetFighters(int p, int32_t v) { SetI32(PlayerOffset(kFighters, p, 4), v); }
  int32_t Credits(int p) const { return GetI32(PlayerOffset(kCredits, p, 4)); }
  void SetCredits(int p, int32_t v) { SetI32(PlayerOffset(kCredits, p, 4), v); }
  int8_t FleetX(int p) const { return GetI8(PlayerOffset(kFleetX, p, 1)); }
  void SetFleetX(int p, int8_t v) { SetI8(PlayerOffset(kFleetX, p, 1), v); }
  int8_t FleetY(int p) const { return GetI8(PlayerOffset(kFleetY, p, 1)); }
  void SetFleetY(int p, int8_t v) { SetI8(PlayerOffset(kFleetY, p, 1), v); }
  int16_t TurnsLeft(int p) const { return GetI16(PlayerOffset(kTurnsLeft, p, 2)); }
  void SetTurnsLeft(int p, int16_t v) { SetI16(PlayerOffset(kTurnsLeft, p, 2), v); }
  uint8_t Alive(int p) const { return GetU8(PlayerOffset(kAlive, p, 1)); }
  void SetAlive(int p, uint8_t v) { SetU8(PlayerOffset(kAlive, p, 1), v); }
  int32_t SectorFighters(int x, int y) const { return GetI32(SectorOffset(kSectorFighters, x, y)); }
  void SetSectorFighters(int x, int y, int32_t v) { SetI32(SectorOffset(kSectorFighters, x, y), v); }
  int32_t StockCredits(int x, int y) const { return GetI32(SectorOffset(kStockCredits, x, y)); }
  void SetStockCredits(int x, int y, int32_t v) { SetI32(SectorOffset(kStockCredits, x, y), v); }
  int32_t StockFighters(int x, int y) const { return GetI32(SectorOffset(kStockFighters, x, y)); }
  void SetStockFighters(int x, int y, int32_t v) { SetI32(SectorOffset(kStockFighters, x, y), v); }
  int32_t CreditRate(int x, int y) const { return GetI32(SectorOffset(kCreditRate, x, y)); }
  void SetCreditRate(int x, int y, int32_t v) { SetI32(SectorOffset(kCreditRate, x, y), v); }
  int32_t FighterRate(int x, int y) const { return GetI32(SectorOffset(kFighterRate, x, y)); }
  void SetFighterRate(int x, int y, int32_t v) { SetI32(SectorOffset(kFighterRate, x, y), v); }
  int32_t Owner(int x, int y) const { return GetI32(SectorOffset(kOwner, x, y)); }
  void SetOwner(int x, int y, int32_t v) { SetI32(SectorOffset(kOwner, x, y), v); }
  uint16_t LastDay() const { return GetU16(kLastDay); }
  void SetLastDay(uint16_t v) { SetU16(kLastDay, v); }
  uint32_t Generation() const { return static_cast<uint32_t>(GetI32(kReserved)); }
  void SetGeneration(uint32_t v) { SetI32(kReserved, static_cast<int32_t>(v)); }

  // Copies between the image and the working copy (CloakDays excepted).
  void ToState(GameState& g) const;
  void FromState(const GameState& g);
  Player PlayerAt(int p) const;
  void SetPlayer(int p, const Player& pl);

 private:
  std::unique_ptr<Bytes> bytes_;  // never null
};

// Everything the game-file operations need from the platform.
struct GameFiles {
  Files& files;
  Clock& clock;
  RandomSource& random;
  // Told when a journal found at a load was not whole and was dropped.
  std::function<void()> journal_dropped;
};

// Reads MOSSGATE.DAT into record. Missing: false with error 0. Empty,
// shorter than a record, or unreadable: false with the error (EIO for
// empty or short).
bool ReadGameRecord(Files& files, GameRecord& record, int& error);
// Replaces MOSSGATE.DAT as a whole; an error ends the program with its number.
void WriteGameRecord(Files& files, const GameRecord& record);
// The bytes of MOSSGATE.DAT and MOSSGATE.CLK.
std::string RecordBytes(const GameRecord& record);
std::string CloakBytes(const GameState& g);
// Replaces MOSSGATE.CLK from the CloakDays of g.
void WriteCloakFile(Files& files, const GameState& g);

// Builds a fresh game and writes it; sets only g.LastDay. The fresh game
// counts one change more than g and the stored game.
void CreateGame(GameFiles& env, GameState& g);
// The same without the write.
GameRecord FreshGame(GameFiles& env, GameState& g);
// Completes a save that a crash cut short, then reads both files into g,
// creating a missing one. A MOSSGATE.DAT that is empty, holds less than a
// record or cannot be read is never overwritten: this throws
// DamagedGameFile.
void LoadGame(GameFiles& env, GameState& g);
// The game of a record and of MOSSGATE.CLK's bytes, as LoadGame reads them.
void StateFromRecord(const GameRecord& record, std::string_view clk, GameState& g);
// The same from the bytes of MOSSGATE.DAT; false when they hold less than
// a record.
bool GameFromBytes(std::string_view dat, std::string_view clk, GameState& g);
// Writes g to both files, together (see state/file_changes.h). The change
// counter is g's: a session that holds the lock throughout passes it
// through; any other writer counts its change first (CountChange).
void SaveGame(GameFiles& env, const GameState& g);
// The same changes for a commit that changes other files too.
void AddGame(FileChanges& changes, const GameState& g);
// The bytes SaveGame writes to MOSSGATE.DAT.
std::string GameFileBytes(const GameState& g);

// The change counter, in the first four of the reserved bytes: every write
// of MOSSGATE.DAT that shared play may see (all but those of a session
// that holds the lock from its start to its end) stores one other than
// the game it replaces had, so that a node tells from the counter whether
// the stored game is still the one it read.
uint32_t Generation(const GameState& g);
void SetGeneration(GameState& g, uint32_t generation);
// Counts one change of g, before it is stored.
inline void CountChange(GameState& g) { SetGeneration(g, Generation(g) + 1); }
// The counter in the bytes of MOSSGATE.DAT, or in the four bytes of it
// read at its offset (at 0); 0 when they are too short.
uint32_t StoredGeneration(std::string_view bytes, size_t at = GameRecord::kReserved);

// The full date of the last maintenance, in reserved bytes 4 to 7 (year
// low byte first, month, day), which the old door never looks at: LastDay
// alone cannot tell a day that went back from one that came. A year of 0
// means a game stored before it was kept.
Date MaintenanceDate(const GameState& g);
void SetMaintenanceDate(GameState& g, const Date& date);

struct DamagedGameFile {
  int error;  // EIO for a short file, else the read error
};

}  // namespace mossgate
