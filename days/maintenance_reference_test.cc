// The maintenance as it was written over the byte image of MOSSGATE.DAT,
// kept as the reference the game-state one must match: every stored game
// of the fuzz corpus and a run of generated ones, on days that run none,
// one, several and across a month end, through both.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <set>

#include "base/control_bytes.h"
#include "base/saturate.h"
#include "days/maintenance.h"
#include "platform/program_exit.h"
#include "platform/random.h"
#include "state/message_file.h"
#include "state/slots.h"
#include "testing/fakes.h"

namespace mossgate {
namespace {

namespace byte_image {

int SectorOwner(const GameRecord& record, int x, int y) {
  return static_cast<int8_t>(static_cast<uint8_t>(record.Owner(x, y) & 0xFF));
}

// How a slot is cleared is not what this compares: the rule's, written
// into the record where it changed something.
void DeletePlayer(GameState& g, GameRecord& record, int i, int16_t turns_per_day) {
  GameState s;
  StateFromRecord(record, CloakBytes(g), s);
  ClearSlot(s, i, turns_per_day);
  record.SetPlayer(i, s.player(i));
  for (int p = 1; p <= MaxPlayers; ++p) record.SetAlly(p, s.player(p).Ally);
  for (int x = 1; x <= MapWidth; ++x) {
    for (int y = 1; y <= MapHeight; ++y) {
      if (s.sector(x, y).Owner != SectorOwner(record, x, y)) record.SetOwner(x, y, s.sector(x, y).Owner);
    }
  }
  g.player(i).CloakDays = s.player(i).CloakDays;
}

int32_t EmpireSize(const GameRecord& record, int p) {
  int32_t size = 0;
  for (int x = 1; x <= MapWidth; ++x) {
    for (int y = 1; y <= MapHeight; ++y) {
      int o = PlayerNumber(SectorOwner(record, x, y));
      if (o == 0) continue;
      if (o == p) ++size;
      if (PlayerNumber(record.Ally(o)) == p) ++size;
    }
  }
  return size;
}

void ProduceDay(GameRecord& record) {
  std::array<int32_t, MaxPlayers + 1> size{};
  for (int p = 1; p <= MaxPlayers; ++p) size[static_cast<size_t>(p)] = EmpireSize(record, p);
  for (int x = 1; x <= MapWidth; ++x) {
    for (int y = 1; y <= MapHeight; ++y) {
      int o = SectorOwner(record, x, y);
      int64_t cr = record.CreditRate(x, y);
      int64_t fr = record.FighterRate(x, y);
      if (PlayerNumber(o) != 0) {
        int64_t credits = record.StockCredits(x, y) + cr;
        int64_t fighters = record.StockFighters(x, y) + fr;
        int64_t n = size[static_cast<size_t>(o)];
        if (n >= 40) {
          credits += cr * (n / 20) + (n % 20) * (cr / 20) - cr;
          fighters += fr * (n / 20) + (n % 20) * (fr / 20) - fr;
        }
        record.SetStockCredits(x, y, Saturate32(credits));
        record.SetStockFighters(x, y, Saturate32(fighters));
      } else if (o == 0) {
        record.SetStockCredits(x, y, SatAdd(record.StockCredits(x, y), cr));
        int32_t stock = SatAdd(record.StockFighters(x, y), fr);
        record.SetSectorFighters(x, y, SatAdd(record.SectorFighters(x, y), stock / 2));
        record.SetStockFighters(x, y, SatSub(stock, fr / 2));
      }
    }
  }
}

MaintenanceNews Run(GameFiles& env, GameState& g, int16_t turns_per_day, FileChanges& changes) {
  Date today = env.clock.Today();
  int day = today.day;
  GameRecord record;
  int error = 0;
  if (!ReadGameRecord(env.files, record, error)) FatalIoError(error != 0 ? error : ENOENT, kGameFile);
  // How days are counted is not what changed.
  DaysToRun days = CountDays(record.LastDay(), today);
  int unwrapped = days.today, elapsed = days.count;
  CountDownCloaks(g, std::abs(elapsed));
  std::set<int> deleted;
  MaintenanceNews news;
  for (int n = 0; n < elapsed; ++n) {
    std::vector<std::string>& names = news.days.emplace_back();
    for (int i = 1; i <= MaxPlayers; ++i) {
      record.SetTurnsLeft(i, turns_per_day);
      if (record.Alive(i) == 0 && record.FleetY(i) == unwrapped) {
        names.push_back(record.UserName(i));
        DeletePlayer(g, record, i, turns_per_day);
        deleted.insert(i);
      }
    }
    ProduceDay(record);
  }
  record.SetLastDay(static_cast<uint16_t>(day));
  // The full date of the run, beside the day of the month.
  record.SetU16(GameRecord::kReserved + 4, static_cast<uint16_t>(today.year));
  record.SetU8(GameRecord::kReserved + 6, static_cast<uint8_t>(today.month));
  record.SetU8(GameRecord::kReserved + 7, static_cast<uint8_t>(day));
  record.SetGeneration(record.Generation() + 1);
  changes.Replace(kGameFile, RecordBytes(record));
  changes.Replace(kCloakFile, CloakBytes(g));
  DropMailOfSlots(env.files, deleted, changes);
  return news;
}

}  // namespace byte_image

namespace fs = std::filesystem;

struct Folder {
  std::string dat, clk, msg;
};

struct Outcome {
  std::string dat, clk, msg;
  std::vector<std::vector<std::string>> news;
  std::array<uint8_t, MaxPlayers + 1> cloak{};
};

using Maintenance = MaintenanceNews (*)(GameFiles&, GameState&, int16_t, FileChanges&);

Outcome RunOn(Maintenance run, const Folder& folder, Date today, int16_t turns) {
  testing::FakeFiles files;
  files.files[kGameFile] = folder.dat;
  files.files[kCloakFile] = folder.clk;
  if (!folder.msg.empty()) files.files[kMessageFile] = folder.msg;
  testing::FakeClock clock;
  clock.today = today;
  Pcg32Random random;
  GameFiles env{files, clock, random, {}};
  GameRecord record;
  int err = 0;
  EXPECT_TRUE(ReadGameRecord(files, record, err));
  GameState g;
  StateFromRecord(record, folder.clk, g);
  FileChanges changes;
  Outcome o;
  o.news = run(env, g, turns, changes).days;
  o.dat = *changes.Content(kGameFile);
  o.clk = *changes.Content(kCloakFile);
  const std::string* msg = changes.Content(kMessageFile);
  o.msg = msg != nullptr ? *msg : "(kept)";
  for (int p = 1; p <= MaxPlayers; ++p) o.cloak[static_cast<size_t>(p)] = g.player(p).CloakDays;
  return o;
}

// The record as the door writes it after reading it: every save but the
// byte-image maintenance's wrote this form.
std::string AsTheDoorWritesIt(const std::string& dat, const std::string& clk) {
  GameRecord record;
  std::copy(dat.begin(), dat.begin() + kRecordSize, record.bytes().begin());
  GameState g;
  StateFromRecord(record, clk, g);
  return GameFileBytes(g);
}

std::string MessageRecord(int to, int from) {
  std::string r = std::to_string(to) + "\r\n" + std::to_string(from) + "\r\n";
  for (int i = 0; i < kMessageLines; ++i) r += "line " + std::to_string(i) + "\r\n";
  return r;
}

// A game of random bytes with the shape that makes the maintenance work:
// owners, allies and proposals that name slots, dead players whose day of
// defeat comes round, rates near the limits. Some values stay wild.
Folder Generated(uint32_t seed) {
  // The days the runs below end on, as the maintenance counts them.
  const int defeat_days[] = {12, 13, 31, 32, 7};
  std::mt19937 gen(seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
  GameRecord r;
  for (uint8_t& b : r.bytes()) b = static_cast<uint8_t>(pick(0, 255));
  for (int p = 1; p <= MaxPlayers; ++p) {
    if (pick(0, 3) == 0) r.SetUserName(p, "");
    if (pick(0, 3) != 0) r.SetAlly(p, static_cast<int8_t>(pick(0, 2) == 0 ? NoAlly : pick(-99, 99)));
    if (pick(0, 3) != 0) r.SetAlive(p, static_cast<uint8_t>(pick(0, 1)));
    if (r.Alive(p) == 0 && pick(0, 2) != 0) r.SetFleetY(p, static_cast<int8_t>(defeat_days[pick(0, 4)]));
    if (pick(0, 1) == 0) r.SetFleetX(p, static_cast<int8_t>(pick(-5, 40)));
  }
  for (int x = 1; x <= MapWidth; ++x) {
    for (int y = 1; y <= MapHeight; ++y) {
      // A few large empires, and owners of every kind.
      int owner = pick(0, 5) < 3 ? pick(1, 4) : pick(0, 1) == 0 ? 0 : pick(1, 99);
      if (pick(0, 7) != 0) r.SetOwner(x, y, owner);
      if (pick(0, 3) != 0) {
        r.SetCreditRate(x, y, pick(0, 99));
        r.SetFighterRate(x, y, pick(0, 9));
        r.SetStockCredits(x, y, pick(0, 100000));
        r.SetStockFighters(x, y, pick(0, 100000));
        r.SetSectorFighters(x, y, pick(0, 1000));
      }
    }
  }
  Folder f;
  f.dat = RecordBytes(r);
  for (int p = 0; p < MaxPlayers; ++p) f.clk.push_back(static_cast<char>(pick(0, 3) == 0 ? pick(0, 255) : 0));
  for (int i = 0; i < 12; ++i) f.msg += MessageRecord(pick(1, 99), pick(1, 99));
  return f;
}

std::vector<std::pair<std::string, Folder>> Games() {
  std::vector<std::pair<std::string, Folder>> games;
  const fs::path corpus = fs::path(MOSSGATE_SOURCE_DIR) / "fuzz" / "corpus";
  for (const fs::directory_entry& e : fs::directory_iterator(corpus / "stored_game")) {
    {
      std::ifstream in(e.path(), std::ios::binary);
      std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (data.size() < static_cast<size_t>(kRecordSize)) continue;
      Folder f;
      f.dat = data.substr(0, kRecordSize);
      f.clk = data.substr(kRecordSize);
      games.emplace_back(e.path().string(), f);
    }
  }
  for (uint32_t seed = 1; seed <= 24; ++seed) {
    games.emplace_back("generated " + std::to_string(seed), Generated(seed));
  }
  return games;
}

TEST(MaintenanceOverTheGameState, MatchesTheByteImageOneOnEveryGame) {
  struct Day {
    int last_day;
    Date today;
    int16_t turns;
  } days[] = {
      {12, {12, 6, 1996}, 150},  // the same day: nothing runs but the day
      {11, {12, 6, 1996}, 200},  // the next day
      {9, {13, 6, 1996}, 120},   // four days
      {30, {2, 5, 1996}, 200},   // across the end of April
      {31, {1, 3, 1996}, 200},   // back: no day runs, the cloak still counts
      {1, {31, 1, 1996}, -5},    // a whole month, a turns file gone wrong
  };
  std::vector<std::pair<std::string, Folder>> games = Games();
  ASSERT_GE(games.size(), 26u);
  for (const auto& [name, original] : games) {
    for (const Day& day : days) {
      for (bool as_written : {false, true}) {
        SCOPED_TRACE(name + " from day " + std::to_string(day.last_day) + " to " +
                     std::to_string(day.today.day) + (as_written ? ", as the door writes it" : ", raw"));
        Folder folder = original;
        GameRecord r;
        std::copy(folder.dat.begin(), folder.dat.end(), r.bytes().begin());
        r.SetLastDay(static_cast<uint16_t>(day.last_day));
        folder.dat = RecordBytes(r);
        if (as_written) folder.dat = AsTheDoorWritesIt(folder.dat, folder.clk);
        Outcome before = RunOn(byte_image::Run, folder, day.today, day.turns);
        Outcome after = RunOn(RunDailyMaintenance, folder, day.today, day.turns);
        // The byte image kept what the door never reads (the high bytes
        // of an owner, a name's control bytes and padding, a playing fleet
        // off the map); the state writes the record as every save does.
        EXPECT_EQ(after.dat, as_written ? before.dat : AsTheDoorWritesIt(before.dat, before.clk));
        EXPECT_EQ(after.clk, before.clk);
        EXPECT_EQ(after.msg, before.msg);
        EXPECT_EQ(after.cloak, before.cloak);
        for (std::vector<std::string>& names : before.news) {
          for (std::string& n : names) n = WithoutControlBytes(n);
        }
        EXPECT_EQ(after.news, before.news);
      }
    }
  }
}

}  // namespace
}  // namespace mossgate
