/*
 * These tests pin down how the game is created, loaded and saved by comparing the working copy
 * with the raw bytes of MOSSGATE.DAT and MOSSGATE.CLK in the rig's file store. Many first call
 * LoadGame on a rig without a game to obtain a full-size fresh image, patch bytes at literal
 * offsets, put the image back and load again. Writing the offsets and sizes as numbers keeps the
 * expectations independent of the constants in GameRecord. Failures are injected through the
 * store's fault hook, which maps an operation name to an error number, 0 meaning none.
 */
#include "state/game_state.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "testing/fakes.h"

namespace mossgate {
namespace {

using testing::Rig;

TEST(GameFiles, FreshGameHasExactSizesAndNeutralMap) {
  Rig rig;
  rig.clock.today.day = 12;
  LoadGame(rig.s().game_files, rig.game());
  ASSERT_EQ(rig.files.Get(kGameFile).size(), 23129u);
  EXPECT_EQ(rig.files.Get(kCloakFile), std::string(99, '\0'));
  const GameState& g = rig.game();
  EXPECT_EQ(g.LastDay, 12);
  for (int p = 1; p <= MaxPlayers; ++p) {
    EXPECT_TRUE(g.player(p).UserName.empty());
    EXPECT_EQ(g.player(p).Ally, NoAlly);
    EXPECT_EQ(g.player(p).TurnsLeft, 100);
  }
  for (int x = 1; x <= MapWidth; ++x) {
    for (int y = 1; y <= MapHeight; ++y) {
      const Sector& s = g.sector(x, y);
      EXPECT_EQ(s.Owner, 0);
      // The upper bounds follow from the ranges drawn: a draw below 99 gives 0 to 98, and one
      // below 9 gives 0 to 8.
      EXPECT_GE(s.SectorFighters, 0);
      EXPECT_LE(s.SectorFighters, 98);
      EXPECT_LE(s.CreditRate, 98);
      EXPECT_LE(s.FighterRate, 8);
      EXPECT_EQ(s.StockCredits, 0);
      EXPECT_EQ(s.StockFighters, 0);
    }
  }
}

TEST(GameFiles, DrawsPerSectorInColumnOrder) {
  Rig rig;
  // First sector (1,1): defence 5, credit rate 6, fighter rate 7; then (1,2).
  rig.random.script = {5, 6, 7, 8, 9, 1};
  CreateGame(rig.s().game_files, rig.game());
  ASSERT_GE(rig.random.asked.size(), 6u);
  // Only the first two sectors are compared, in the order defence, credit rate, fighter rate. At
  // three draws a sector the whole map takes 38 * 16 * 3 = 1824, so the list runs on.
  EXPECT_EQ((std::vector<int>(rig.random.asked.begin(), rig.random.asked.begin() + 6)),
            (std::vector<int>{99, 99, 9, 99, 99, 9}));
  GameRecord rec;
  int err = 0;
  ASSERT_TRUE(ReadGameRecord(rig.files, rec, err));
  EXPECT_EQ(rec.SectorFighters(1, 1), 5);
  EXPECT_EQ(rec.CreditRate(1, 1), 6);
  EXPECT_EQ(rec.FighterRate(1, 1), 7);
  EXPECT_EQ(rec.SectorFighters(1, 2), 8);
  // Column 1 holds all 16 rows before column 2 starts.
  EXPECT_EQ(GameRecord::SectorOffset(GameRecord::kOwner, 2, 1), 0x505F + 16 * 4);
}

TEST(GameFiles, FieldsLandAtTheirOffsets) {
  Rig rig;
  rig.EmptyGame();
  GameState& g = rig.game();
  // Multi-byte values here have differing bytes, so a swapped byte order shows up below.
  g.LastDay = 0x1234;
  Player& p = g.player(2);
  p.UserName = "JOHN DOE";
  p.Alias = "ZAP";
  p.Ally = -7;
  p.Fighters = 0x01020304;
  p.Credits = -2;
  p.FleetX = -7;
  p.FleetY = 12;
  p.TurnsLeft = 0x0506;
  p.Alive = 1;
  p.CloakDays = 4;
  g.sector(2, 3).Owner = 99;
  g.sector(2, 3).FighterRate = 0x0A0B0C0D;
  rig.s().Save();
  const std::string dat = rig.files.Get(kGameFile);
  ASSERT_EQ(dat.size(), 23129u);
  auto b = [&](int off) { return static_cast<uint8_t>(dat[static_cast<size_t>(off)]); };
  // Player 2 starts one 36-byte slot in: a length byte, here 8, then room for 35 characters.
  EXPECT_EQ(b(0x0000 + 36), 8);
  EXPECT_EQ(dat.substr(0x0000 + 37, 8), "JOHN DOE");
  EXPECT_EQ(b(0x0DEC + 36), 3);
  // -7 in one byte is 256 - 7 = 249, or 0xF9.
  EXPECT_EQ(b(0x1BD8 + 1), 0xF9);
  // Four-byte numbers are stored low byte first, so 0x01020304 begins with 0x04 and ends with
  // 0x01.
  EXPECT_EQ(b(0x25BB + 4), 0x04);
  EXPECT_EQ(b(0x25BB + 7), 0x01);
  EXPECT_EQ(b(0x2747 + 4), 0xFE);
  EXPECT_EQ(b(0x2747 + 7), 0xFF);
  EXPECT_EQ(b(0x28D3 + 1), 0xF9);
  EXPECT_EQ(b(0x2936 + 1), 12);
  EXPECT_EQ(b(0x2999 + 2), 0x06);
  EXPECT_EQ(b(0x2999 + 3), 0x05);
  // Sector (2,3) follows 16 sectors of column 1 and two of column 2: 18 * 4 = byte 72 of each
  // sector table.
  int sector = ((2 - 1) * 16 + (3 - 1)) * 4;
  EXPECT_EQ(b(0x46DF + sector), 0x0D);
  EXPECT_EQ(b(0x505F + sector), 99);
  // Owner is one byte in the working copy but four in the record; for 99 the upper ones must be
  // zero.
  EXPECT_EQ(b(0x505F + sector + 3), 0);
  EXPECT_EQ(b(0x59DF + 1), 1);
  EXPECT_EQ(b(0x5A42), 0x34);
  EXPECT_EQ(b(0x5A43), 0x12);
  // The cloak file holds one byte per player from player 1, so index 1 is player 2.
  EXPECT_EQ(static_cast<uint8_t>(rig.files.Get(kCloakFile)[1]), 4);
}

TEST(GameFiles, RoundTripKeepsStateAndReservedBytes) {
  Rig rig;
  LoadGame(rig.s().game_files, rig.game());
  std::string dat = rig.files.Get(kGameFile);
  // The values 1 to 21 make a lost, shifted or zeroed byte visible. The first four are the change
  // counter, so this also checks that Save passes the counter through without counting a change.
  for (int i = 0; i < 21; ++i) dat[static_cast<size_t>(0x5A44 + i)] = static_cast<char>(i + 1);
  rig.files.files[kGameFile] = dat;
  LoadGame(rig.s().game_files, rig.game());
  rig.AddPlayer(5, "ANN", "QUEEN", 3, 4).CloakDays = 6;
  rig.game().player(5).FleetX = 3;
  // A copy, because the load below refills the same object.
  GameState before = rig.game();
  rig.s().Save();
  EXPECT_EQ(rig.files.Get(kGameFile).substr(0x5A44, 21), dat.substr(0x5A44, 21));
  LoadGame(rig.s().game_files, rig.game());
  EXPECT_EQ(rig.game(), before);
}

// Two games are the same when every field is, whatever lies in the
// padding between; one field apart anywhere on the map makes them differ.
TEST(GameFiles, GamesCompareByTheirFieldsAlone) {
  auto a = std::make_unique<GameState>();
  auto b = std::make_unique<GameState>();
  // The fill also reaches the padding after the one-byte Owner. The loop then resets the fields by
  // name and leaves the padding at 0xA5, so a comparison of raw memory would find the two maps
  // different.
  std::memset(static_cast<void*>(&b->SectorGrid), 0xA5, sizeof b->SectorGrid);
  for (auto& column : b->SectorGrid.cells) {
    for (Sector& c : column) {
      c.SectorFighters = c.StockCredits = c.StockFighters = c.CreditRate = c.FighterRate = 0;
      c.Owner = 0;
    }
  }
  EXPECT_TRUE(*a == *b);
  b->sector(MapWidth, MapHeight).Owner = 1;
  EXPECT_FALSE(*a == *b);
  b->sector(MapWidth, MapHeight).Owner = 0;
  a->sector(1, 1).FighterRate = 2;
  EXPECT_FALSE(*a == *b);
}

TEST(GameFiles, ControlBytesInAStoredNameOrAliasAreDroppedWhenLoaded) {
  Rig rig;
  LoadGame(rig.s().game_files, rig.game());
  // The alias literal is split because a hex escape takes in every hex digit that follows: without
  // the break, the E would become part of \x7f.
  rig.AddPlayer(3, "ANN\x1b[2J LEE",
                "AC\x7f"
                "E\x07\x80",
                3, 4);
  rig.s().Save();
  LoadGame(rig.s().game_files, rig.game());
  // Only the escape byte goes; the printable "[2J" after it stays. In the alias 0x7F and 0x07 are
  // dropped, while 0x80 is kept.
  EXPECT_EQ(rig.game().player(3).UserName, "ANN[2J LEE");
  EXPECT_EQ(rig.game().player(3).Alias, "ACE\x80");
}

TEST(GameFiles, OwnerIsReadByItsLowByte) {
  Rig rig;
  LoadGame(rig.s().game_files, rig.game());
  std::string dat = rig.files.Get(kGameFile);
  // 0x00000163: low byte 0x63 = 99.
  dat[0x505F] = 0x63;
  dat[0x505F + 1] = 0x01;
  // 0xFFFFFF80 = -128: a number outside the player table.
  dat[0x505F + 4] = static_cast<char>(0x80);
  dat[0x505F + 5] = dat[0x505F + 6] = dat[0x505F + 7] = static_cast<char>(0xFF);
  rig.files.files[kGameFile] = dat;
  LoadGame(rig.s().game_files, rig.game());
  // The stored number is 0x163 = 355; keeping the low byte gives 99, where clamping would not.
  EXPECT_EQ(rig.game().sector(1, 1).Owner, 99);
  EXPECT_EQ(rig.game().sector(1, 2).Owner, -128);
  EXPECT_EQ(PlayerNumber(rig.game().sector(1, 2).Owner), 0);
}

TEST(GameFiles, OutOfRangeValuesStayInsideTheTables) {
  Rig rig;
  LoadGame(rig.s().game_files, rig.game());
  std::string dat = rig.files.Get(kGameFile);
  dat[0x0000] = static_cast<char>(200);  // length byte of 200
  for (size_t i = 1; i <= 35; ++i) dat[i] = 'X';
  // In these one-byte tables base + 1 is player 2, base + 2 player 3 and base + 3 player 4.
  dat[0x28D3 + 1] = 60;  // player 2's fleet at column 60
  dat[0x2936 + 1] = static_cast<char>(-5);
  dat[0x59DF + 1] = 2;                        // a damaged Alive still counts as alive
  dat[0x1BD8 + 2] = static_cast<char>(-128);  // an ally of -128
  dat[0x28D3 + 3] = static_cast<char>(-120);  // destroyed by "player 120"
  rig.files.files[kGameFile] = dat;
  LoadGame(rig.s().game_files, rig.game());
  const GameState& g = rig.game();
  EXPECT_EQ(g.player(1).UserName, std::string(35, 'X'));
  // The position of a living fleet is pulled to the nearest edge: column 60 becomes 38 and row -5
  // becomes 1.
  EXPECT_EQ(g.player(2).FleetX, MapWidth);
  EXPECT_EQ(g.player(2).FleetY, 1);
  // Negating an int8_t works in int, so -128 gives 128 without overflow, and PlayerNumber turns
  // that into nobody.
  EXPECT_EQ(PlayerNumber(-g.player(3).Ally), 0);
  EXPECT_EQ(PlayerNumber(-g.player(4).FleetX), 0);
}

TEST(GameFiles, AFleetOffTheMapStandsInNoSector) {
  GameState g;
  struct Case {
    int x, y;
    bool on_map;
  } cases[] = {{1, 1, true},  {38, 16, true}, {0, 5, false},  {39, 5, false},
               {5, 0, false}, {5, 17, false}, {-3, -3, false}};
  for (const Case& c : cases) {
    g.player(7).FleetX = static_cast<int8_t>(c.x);
    g.player(7).FleetY = static_cast<int8_t>(c.y);
    Sector* s = FleetSector(g, 7);
    EXPECT_EQ(s != nullptr, c.on_map) << c.x << "," << c.y;
    if (s != nullptr) {
      // The pointer must lead to the element inside g, so that a change made through it reaches
      // the game.
      EXPECT_EQ(s, &g.sector(c.x, c.y));
    }
  }
  g.sector(1, 1).Owner = -4;  // a damaged owner names nobody
  EXPECT_EQ(OwnerNumber(g.sector(1, 1)), 0);
  g.sector(1, 1).Owner = 99;
  EXPECT_EQ(OwnerNumber(g.sector(1, 1)), 99);
}

TEST(GameFiles, EmptyShortOrUnreadableGameIsNeverOverwritten) {
  struct Case {
    const char* name;
    std::string content;
    // The unreadable case has the full record size, so only the read error can make the load fail.
    // The other two read without error and are refused for their length, with EIO.
    int read_error;
  } cases[] = {
      {"empty", "", 0}, {"short", std::string(100, 'x'), 0}, {"unreadable", std::string(23129, 'x'), EACCES}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.files.files[kGameFile] = c.content;
    int err = c.read_error;
    rig.files.fault = [err](const std::string& op, const std::string&) { return op == "read" ? err : 0; };
    try {
      LoadGame(rig.s().game_files, rig.game());
      FAIL() << "loaded a damaged game";
    } catch (const DamagedGameFile& e) {
      EXPECT_EQ(e.error, c.read_error != 0 ? c.read_error : EIO);
    }
    // The refused file must still hold exactly what it held before.
    EXPECT_EQ(rig.files.Get(kGameFile), c.content);
  }
}

TEST(GameFiles, OnlyAMissingGameFileStartsAFreshGame) {
  Rig rig;
  rig.files.files.erase(kGameFile);
  LoadGame(rig.s().game_files, rig.game());
  EXPECT_EQ(rig.files.Get(kGameFile).size(), 23129u);
}

TEST(GameFiles, ShortCloakFileLeavesTheRestUncloaked) {
  Rig rig;
  LoadGame(rig.s().game_files, rig.game());
  // Two bytes cover players 1 and 2; player 3 has none and must come out as 0.
  rig.files.files[kCloakFile] = std::string("\x03\x05", 2);
  LoadGame(rig.s().game_files, rig.game());
  EXPECT_EQ(rig.game().player(1).CloakDays, 3);
  EXPECT_EQ(rig.game().player(2).CloakDays, 5);
  EXPECT_EQ(rig.game().player(3).CloakDays, 0);
}

TEST(GameFiles, FailedWriteEndsWithTheErrorNumber) {
  Rig rig;
  rig.EmptyGame();
  // Only the replace step fails, and its error number must be the one the program ends with.
  rig.files.fault = [](const std::string& op, const std::string&) { return op == "replace" ? ENOSPC : 0; };
  EXPECT_EQ(rig.Run([&] { rig.s().Save(); }), ENOSPC);
}

}  // namespace
}  // namespace mossgate
