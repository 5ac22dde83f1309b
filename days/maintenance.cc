/*
 * Brings a stored game up to the current day: it counts the days due, shortens cloaks, then for
 * each day refills turns, clears the slots of destroyed players whose day has come and lets every
 * sector produce. RunDailyMaintenance works on a fresh copy of the stored game and only gathers
 * file changes. DailyMaintenance commits those and afterwards tells the player, so output never
 * comes before the stored result. The date helpers prefer the full date kept in the game and fall
 * back on the bare day of the month.
 */
#include "days/maintenance.h"

#include <algorithm>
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
#include "state/slots.h"

namespace mossgate {

namespace {

// February always counts 28 days.
int LengthOfMonthBefore(int month) {
  // Cases name the current month, so 3 yields February. January falls to the default, as December
  // has 31 days.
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
  // Only the low 16 bits count, read as signed: 70000 gives 4464, 40000 gives -25536, and 65536
  // gives 0, which counts as no value and leaves the default turns.
  auto bits = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(line.written) & 0xFFFF));
  line.fell_back = bits == 0;
  if (!line.fell_back) line.turns = bits;
  return line;
}

int16_t ReadTurnsFile(Files& files, Door& d) {
  std::string data;
  if (files.Read(kTurnsFile, data) != 0) {
    d.DoorLogError(LogCode::kTurnsFile, kTurnsFile);
    return 200;
  }
  return ReadTurnsLine(data).turns;
}

int32_t EmpireSize(const GameState& g, int p) {
  int32_t size = 0;
  for (int x = 1; x <= MapWidth; ++x) {
    for (int y = 1; y <= MapHeight; ++y) {
      int o = OwnerNumber(g.sector(x, y));
      if (o == 0) continue;
      // Own sectors and allied ones are two counts: a player whose Ally is
      // itself has its sectors counted twice.
      if (o == p) ++size;
      // The owner's Ally field decides, so p gains the sectors of whoever names p, whether or not
      // p names them back.
      if (PlayerNumber(g.player(o).Ally) == p) ++size;
    }
  }
  return size;
}

void ProduceDay(GameState& g) {
  std::array<int32_t, MaxPlayers + 1> size{};
  // Counted once before the loop; production changes no owner, so the sizes hold for the whole
  // day.
  for (int p = 1; p <= MaxPlayers; ++p) size[static_cast<size_t>(p)] = EmpireSize(g, p);

  for (int x = 1; x <= MapWidth; ++x) {
    for (int y = 1; y <= MapHeight; ++y) {
      Sector& s = g.sector(x, y);
      int o = s.Owner;
      int64_t cr = s.CreditRate;
      int64_t fr = s.FighterRate;
      // An owner that is neither 0 nor a player number matches neither branch, and its sector
      // produces nothing.
      if (PlayerNumber(o) != 0) {
        int64_t credits = s.StockCredits + cr;
        int64_t fighters = s.StockFighters + fr;
        int64_t n = size[static_cast<size_t>(o)];
        if (n >= 40) {
          // From 40 sectors on, the rate is multiplied by n / 20, plus a twentieth for each sector
          // over; subtracting cr removes the base added above. With n 50 and a rate of 45 the day
          // brings 45 * 2 + 10 * 2 = 110. Integer division means a rate below 20 gains nothing
          // from the remainder.
          credits += cr * (n / 20) + (n % 20) * (cr / 20) - cr;
          fighters += fr * (n / 20) + (n % 20) * (fr / 20) - fr;
        }
        s.StockCredits = Saturate32(credits);
        s.StockFighters = Saturate32(fighters);
      } else if (o == 0) {
        s.StockCredits = SatAdd(s.StockCredits, s.CreditRate);
        // With 10 in stock and a rate of 6, the stock rises to 16, the sector gains 8 fighters and
        // 13 remain in stock.
        int32_t stock = SatAdd(s.StockFighters, s.FighterRate);
        s.SectorFighters = SatAdd(s.SectorFighters, stock / 2);
        s.StockFighters = SatSub(stock, s.FighterRate / 2);
      }
    }
  }
}

namespace {

// A date whose parts are in range, as the door stores them; a game stored
// before the full date was kept has none.
bool Dated(const Date& d) {
  return d.year != 0 && d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31;
}

int Compare(const Date& a, const Date& b) {
  if (a.year != b.year) return a.year < b.year ? -1 : 1;
  if (a.month != b.month) return a.month < b.month ? -1 : 1;
  if (a.day != b.day) return a.day < b.day ? -1 : 1;
  return 0;
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
int64_t DayNumber(const Date& d) {
  // The year is taken to start in March, so a leap day falls at its end. 1970-01-01 becomes day
  // 306 of year 1969, which sums to 719468 and gives 0 after the subtraction.
  int64_t y = d.year - (d.month <= 2 ? 1 : 0);
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  int64_t mp = (d.month + 9) % 12;
  int64_t doy = (153 * mp + 2) / 5 + d.day - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

}  // namespace

int DaysBetween(const Date& from, const Date& to) {
  int64_t days = DayNumber(to) - DayNumber(from);
  return static_cast<int>(std::clamp<int64_t>(days, -1000000, 1000000));
}

bool MaintenanceDue(const GameState& g, const Date& today) {
  Date last = MaintenanceDate(g);
  // Without a full date, any different day of the month makes maintenance due, even an earlier
  // one.
  if (!Dated(last)) return today.day != g.LastDay;
  return Compare(today, last) > 0;
}

bool DateWentBack(const GameState& g, const Date& today) {
  Date last = MaintenanceDate(g);
  return Dated(last) && Compare(today, last) < 0;
}

DaysToRun CountDays(int last_day, const Date& today) {
  // A smaller day number means a new month began: last run on the 28th and today 3 March gives 3 +
  // 28 = 31, so 3 days are due.
  int counted = last_day > today.day ? today.day + LengthOfMonthBefore(today.month) : today.day;
  return {counted, counted - last_day};
}

void CountDownCloaks(GameState& g, int days) {
  for (int p = 1; p <= MaxPlayers; ++p) {
    Player& pl = g.player(p);
    if (pl.CloakDays == 0) continue;
    int left = pl.CloakDays > days ? pl.CloakDays - days : 0;
    // The cap also applies to long cloaks: 10 days less 2 leaves 8, stored as 6.
    pl.CloakDays = static_cast<uint8_t>(left > 6 ? 6 : left);
  }
}

MaintenanceNews RunDailyMaintenance(GameFiles& env, GameState& g, int16_t turns_per_day,
                                    FileChanges& changes) {
  Date today = env.clock.Today();
  GameRecord record;
  int error = 0;
  // A failed read that set no error number is reported as a missing file.
  if (!ReadGameRecord(env.files, record, error)) FatalIoError(error != 0 ? error : ENOENT, kGameFile);
  // The game as stored, with the session's cloak days.
  GameState stored;
  StateFromRecord(record, CloakBytes(g), stored);

  DaysToRun days = CountDays(stored.LastDay, today);
  // Counted between the full dates where the game keeps them.
  if (Dated(MaintenanceDate(stored))) {
    days.count = std::clamp(DaysBetween(MaintenanceDate(stored), today), 0, kMostDaysRun);
  }
  // Without full dates the count can be negative: day 31 seen from 1 March gives 1 + 28 - 31 = -2.
  // No day is then run, but cloaks still lose 2.
  CountDownCloaks(stored, std::abs(days.count));

  std::set<int> deleted;
  MaintenanceNews news;
  for (int n = 0; n < days.count; ++n) {
    // Added even when nobody is deleted, because TellMaintenance prints its dots once per entry.
    std::vector<std::string>& names = news.days.emplace_back();
    for (int i = 1; i <= MaxPlayers; ++i) {
      Player& pl = stored.player(i);
      pl.TurnsLeft = turns_per_day;
      // For a destroyed player FleetY is matched against the day being counted, not used as a map
      // row.
      if (pl.Alive == 0 && pl.FleetY == days.today) {
        names.push_back(pl.UserName);
        // Whoever takes the slot next gets the day's turns.
        ClearSlot(stored, i, turns_per_day);
        deleted.insert(i);
      }
    }
    ProduceDay(stored);
  }

  stored.LastDay = static_cast<uint16_t>(today.day);
  SetMaintenanceDate(stored, today);
  CountChange(stored);
  // Only the cloak days go back into the caller's game; the other results stay in the stored copy
  // handed to changes.
  for (int p = 1; p <= MaxPlayers; ++p) g.player(p).CloakDays = stored.player(p).CloakDays;
  // The day, the cloak days and the mail of the slots cleared change
  // together.
  AddGame(changes, stored);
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
