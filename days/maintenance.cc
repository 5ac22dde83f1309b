/*
 * Brings the stored game up to the current day. RunDailyMaintenance reads the record, works out
 * the elapsed days, lowers the cloak days in the session's GameState, then for each elapsed day
 * hands out turns, empties the slots of dead players whose day has come and lets ProduceDay add to
 * the stocks. It replaces no file itself: the results go into a FileChanges for the caller to
 * commit. The deleted names come back as one list per day, which TellMaintenance shows.
 */
#include "days/maintenance.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "base/saturate.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/program_exit.h"
#include "state/file_changes.h"
#include "state/message_file.h"

namespace mossgate {

namespace {

// The owner as the game sees it: the low byte of the stored value, signed,
// the same reading LoadGame makes.
int SectorOwner(const GameRecord& record, int x, int y) {
  return static_cast<int8_t>(static_cast<uint8_t>(record.Owner(x, y) & 0xFF));
}

// February always counts 28 days.
int LengthOfMonthBefore(int month) {
  switch (month) {
    case 3: return 28;
    case 5:
    case 7:
    case 10:
    case 12: return 30;
    default: return 31;
  }
}

}  // namespace

TurnsLine ReadTurnsLine(std::string_view data) {
  std::vector<std::string> lines = SplitTextLines(data);
  TurnsLine line;
  line.written = ParseNumber(lines.empty() ? std::string() : lines.front());
  // 70000 keeps 4464 and 40000 becomes -25536; 65536 keeps 0 and so falls back to 200 just as an
  // empty file does.
  auto bits = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(line.written) & 0xFFFF));
  line.fell_back = bits == 0;
  if (!line.fell_back) line.turns = bits;
  return line;
}

int16_t ReadTurnsFile(Files& files, Door& d) {
  std::string data;
  if (files.Read(kTurnsFile, data) != 0) {
    d.DoorLogError(10, kTurnsFile, false);
    return 200;
  }
  return ReadTurnsLine(data).turns;
}

void DeletePlayer(GameState& g, GameRecord& record, int i) {
  // The cloak days live in g, the rest in the record.
  Player p = record.PlayerAt(i);
  EmptySlot(p);
  record.SetPlayer(i, p);
  g.player(i).CloakDays = p.CloakDays;
}

int32_t EmpireSize(const GameRecord& record, int p) {
  int32_t size = 0;
  for (int x = 1; x <= MapWidth; ++x) {
    for (int y = 1; y <= MapHeight; ++y) {
      int o = PlayerNumber(SectorOwner(record, x, y));
      if (o == 0) continue;
      // Own sectors and allied ones are two counts: a player whose Ally is
      // itself has its sectors counted twice.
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
          // The plain rate is already in, hence the final subtraction. With 50 sectors and a rate
          // of 60 the day yields 60 * 2 + 10 * 3 = 150; a rate under 20 gains nothing from the
          // remainder, as 7 / 20 is 0.
          credits += cr * (n / 20) + (n % 20) * (cr / 20) - cr;
          fighters += fr * (n / 20) + (n % 20) * (fr / 20) - fr;
        }
        record.SetStockCredits(x, y, Saturate32(credits));
        record.SetStockFighters(x, y, Saturate32(fighters));
      } else if (o == 0) {
        record.SetStockCredits(x, y, SatAdd(record.StockCredits(x, y), cr));
        int32_t stock = SatAdd(record.StockFighters(x, y), fr);
        // The defence gains half the stock, while the stock loses half the rate: stock 4 and rate
        // 8 make 12, so 6 join the defence and 8 remain.
        record.SetSectorFighters(x, y, SatAdd(record.SectorFighters(x, y), stock / 2));
        record.SetStockFighters(x, y, SatSub(stock, fr / 2));
      }
    }
  }
}

MaintenanceNews RunDailyMaintenance(GameFiles& env, GameState& g, int16_t turns_per_day,
                                    FileChanges& changes) {
  Date today = env.clock.Today();
  int day = today.day;
  GameRecord record;
  int error = 0;
  if (!ReadGameRecord(env.files, record, error)) FatalIoError(error != 0 ? error : ENOENT, kGameFile);

  int last_day = record.LastDay();
  // A stored day later than today's is taken to mean that a month end lies between: 30 April to 2
  // May gives 32 - 30 = 2 days.
  int unwrapped = last_day > day ? day + LengthOfMonthBefore(today.month) : day;
  int elapsed = unwrapped - last_day;

  int passed = std::abs(elapsed);
  for (int p = 1; p <= MaxPlayers; ++p) {
    Player& pl = g.player(p);
    if (pl.CloakDays == 0) continue;
    // The cap of 6 applies after the subtraction: 9 days less 1 gives 6, 7 less 3 gives 4.
    int left = pl.CloakDays > passed ? pl.CloakDays - passed : 0;
    pl.CloakDays = static_cast<uint8_t>(left > 6 ? 6 : left);
  }

  std::set<int> deleted;
  MaintenanceNews news;
  for (int n = 0; n < elapsed; ++n) {
    std::vector<std::string>& names = news.days.emplace_back();
    for (int i = 1; i <= MaxPlayers; ++i) {
      record.SetTurnsLeft(i, turns_per_day);
      // FleetY of a dead player is compared with the last day of the run, whichever pass this is,
      // so a match falls in the first pass. The name has to be read before the slot is emptied.
      if (record.Alive(i) == 0 && record.FleetY(i) == unwrapped) {
        names.push_back(record.UserName(i));
        DeletePlayer(g, record, i);
        deleted.insert(i);
      }
    }
    ProduceDay(record);
  }

  // The calendar day is stored, not the unwrapped one, so that the next run can detect a month end
  // again.
  record.SetLastDay(static_cast<uint16_t>(day));
  record.SetGeneration(record.Generation() + 1);
  // The day, the cloak days and the mail of the slots cleared change
  // together.
  changes.Replace(kGameFile, RecordBytes(record));
  changes.Replace(kCloakFile, CloakBytes(g));
  DropMailOfSlots(env.files, deleted, changes);
  return news;
}

void TellMaintenance(Door& d, const MaintenanceNews& news) {
  for (const std::vector<std::string>& names : news.days) {
    d.DoorWrite(".");
    for (const std::string& name : names) {
      d.DoorNewLines(1);
      d.DoorColor(kWhite);
      d.DoorWrite("Deleting Player ");
      d.DoorColor(kLightMagenta);
      d.DoorWrite(name);
      d.DoorColor(kLightBlue);
    }
    d.DoorWrite(".");
  }
}

void DailyMaintenance(GameFiles& env, GameState& g, Door& d, int16_t turns_per_day) {
  FileChanges changes;
  MaintenanceNews news = RunDailyMaintenance(env, g, turns_per_day, changes);
  changes.Commit(env.files);
  TellMaintenance(d, news);
}

}  // namespace mossgate
