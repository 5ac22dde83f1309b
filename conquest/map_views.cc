// The galaxy from the current player's side: the whole map (V) and the
// 5 by 5 window around the fleet (N), as coloured squares for an ANSI
// terminal or as characters for a plain one. Other fleets are never shown.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "conquest/conquest.h"

namespace mossgate {

namespace {

const char kSquare[] = "\xFE";
const char kFleetMark[] = "\xDB - Where your Main Fleet is Located";
const char kGoodsLine[] = "Dark Sectors have goods in them that haven`t been picked up";
const char kHeaderTens[] = "                     1 1 1 1 1 1 1 1 1 1 2 2 2 2 2 2 2 2 2 2 3 3 3 3 3 3 3 3 3";
const char kHeaderOnes[] = "   1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8";

struct Look {
  char mark;
  PcColor colour;
};

// Whose a sector is, from the current player's side.
enum Kind : uint8_t { kMine, kAllys, kNobodys, kOthers };

// By kind, without and with goods waiting: own and allied sectors with
// goods show darker.
constexpr Look kLooks[4][2] = {
    {{'*', kLightBlue}, {'*', kBlue}},
    {{'@', kLightRed}, {'@', kRed}},
    {{'-', kYellow}, {'-', kYellow}},
    {{'&', kLightMagenta}, {'&', kLightMagenta}},
};

// Each stored owner byte's kind for no player: nobody's where it names no
// player, another's where it names one.
constexpr auto kKindsSeenByNobody = [] {
  std::array<Kind, 256> kinds{};
  for (size_t b = 0; b < kinds.size(); ++b)
    kinds[b] = PlayerNumber(static_cast<int8_t>(static_cast<uint8_t>(b))) == 0 ? kNobodys : kOthers;
  return kinds;
}();

// The current player's side of the map, read once a view: a view looks at
// every square, and nothing it does changes these.
struct Side {
  explicit Side(const Session& s) : fleet_x(s.me().FleetX), fleet_y(s.me().FleetY), game(s.game) {
    const int me = s.CurrentPlayer;
    // An owner is 0 to 99, so no owner matches -1: Ally 0 (none) stays apart
    // from the neutral sectors.
    const int ally = s.me().Ally != 0 ? s.me().Ally : -1;
    auto kind = [&](int owner) {
      return owner == me ? kMine : owner == ally ? kAllys : owner == 0 ? kNobodys : kOthers;
    };
    // The kind of every stored owner byte, so that a square takes one
    // look-up: that of the player it names. Only one's own and the ally's
    // differ from the table's, and nobody's while the player is 0.
    kind_of_owner = kKindsSeenByNobody;
    if (kind(0) != kNobodys) std::replace(kind_of_owner.begin(), kind_of_owner.end(), kNobodys, kind(0));
    for (int owner : {ally, me}) {
      if (PlayerNumber(owner) != 0) kind_of_owner[static_cast<size_t>(owner)] = kind(owner);
    }
  }
  const int fleet_x, fleet_y;
  const GameState& game;
  std::array<Kind, 256> kind_of_owner;
};

Look LookOf(const Sector& sector, const Side& side) {
  const bool goods = sector.StockFighters != 0 || sector.StockCredits != 0;
  return kLooks[side.kind_of_owner[static_cast<uint8_t>(sector.Owner)]][goods ? 1 : 0];
}

// Right-aligned in two places; rows off the map get no number.
void WriteRowLabel(Door& d, int y) {
  if (y < 10) d.DoorWrite(" ");
  if (y >= 1 && y <= MapHeight) d.DoorWriteNum(y);
}

void WriteCharacterCell(Door& d, const Side& side, int x, int y) {
  bool fleet = side.fleet_x == x && side.fleet_y == y;
  char mark = fleet ? 'X' : LookOf(side.game.sector(x, y), side).mark;
  const char cell[] = {' ', mark};
  d.DoorWrite(std::string_view(cell, 2));
}

// A row's worth of squares: the held ones go out as a piece of it.
constexpr std::string_view kSquareRow =
    " \xFE \xFE \xFE \xFE \xFE \xFE \xFE \xFE \xFE \xFE \xFE \xFE \xFE \xFE \xFE \xFE \xFE \xFE \xFE"
    " \xFE \xFE \xFE \xFE \xFE \xFE \xFE \xFE \xFE \xFE \xFE \xFE \xFE \xFE \xFE \xFE \xFE \xFE \xFE";
static_assert(kSquareRow.size() == 2 * MapWidth);

// The colours of a row's squares, by column.
using ColourRow = std::array<PcColor, MapWidth + 1>;

// One past the last square of the run of colours[from]'s colour that
// starts at from, no further than last. Eight squares at a time while all
// eight match: most of a map is one colour.
int RunEnd(const ColourRow& colours, int from, int last) {
  static_assert(sizeof(PcColor) == 1, "eight colours are compared as one word");
  const PcColor c = colours[static_cast<size_t>(from)];
  const uint64_t all_c = 0x0101010101010101u * c;
  int end = from + 1;
  for (uint64_t eight; last - end >= 7; end += 8) {
    std::memcpy(&eight, &colours[static_cast<size_t>(end)], sizeof eight);
    if (eight != all_c) break;
  }
  while (end <= last && colours[static_cast<size_t>(end)] == c) ++end;
  return end;
}

// Draws squares, sending a colour only when it changes. The dark shades
// need bold switched off first, and the fleet's grey square leaves the
// terminal bold with no colour the door knows of. The squares of one
// colour go out in one write, at the next change or the row's end.
class ColourPainter {
 public:
  // Paints the squares of columns left to right and rows bottom to top,
  // those off the map left out. Their colours are looked up first, column
  // by column as the grid keeps its sectors, so the walk goes through
  // memory in order rather than a column's width apart.
  ColourPainter(Session& s, int left, int right, int bottom, int top)
      : d_(s.door),
        left_(std::max(left, 1)),
        right_(std::min(right, MapWidth)),
        bottom_(std::max(bottom, 1)),
        top_(std::min(top, MapHeight)) {
    const Side side(s);
    fleet_x_ = side.fleet_x;
    fleet_y_ = side.fleet_y;
    for (int x = left_; x <= right_; ++x) {
      // A whole column, rows of the window or not: a count known when
      // compiled lets the loop be laid out flat.
#pragma GCC unroll 16
      for (int y = 1; y <= MapHeight; ++y) {
        colours_[static_cast<size_t>(y)][static_cast<size_t>(x)] =
            LookOf(side.game.sector(x, y), side).colour;
      }
    }
  }

  void RowStart(int y) {
    WriteSquares();
    d_.DoorColor(kWhite);
    WriteRowLabel(d_, y);
    if (selected_) Select(current_, kBlack);
  }

  // The squares of row y.
  void Cells(int y) {
    if (y < bottom_ || y > top_) return;
    const ColourRow& colours = colours_[static_cast<size_t>(y)];
    const int fleet_x = y == fleet_y_ ? fleet_x_ : 0;
    for (int x = left_; x <= right_;) {
      const PcColor c = colours[static_cast<size_t>(x)];
      if (x == fleet_x) {
        FleetSquare(c);
        ++x;
        continue;
      }
      // The run of this colour stops short of the fleet's square.
      const int end = RunEnd(colours, x, fleet_x > x ? std::min(fleet_x - 1, right_) : right_);
      if (!selected_ || current_ != c) {
        WriteSquares();
        Select(c, kBlack);
        current_ = c;
        selected_ = true;
      }
      const size_t run = static_cast<size_t>(end - x);
      if (held_ + run > MapWidth) WriteSquares();
      held_ += run;
      x = end;
    }
  }

  void RowEnd() { WriteSquares(); }

 private:
  void WriteSquares() {
    if (held_ > 0) d_.DoorWrite(kSquareRow.substr(0, 2 * held_));
    held_ = 0;
  }

  void FleetSquare(PcColor c) {
    WriteSquares();
    d_.DoorWrite(" ");
    Select(c, kLightGrey);
    d_.DoorWrite(kSquare);
    d_.DoorColor(kBlack);
    d_.DoorSendRaw("\x1b[1m");
    selected_ = false;
  }

  void Select(PcColor c, PcColor background) {
    if (c == kBlue || c == kRed) d_.DoorSendRaw("\x1b[0m");
    d_.DoorColor(c, background);
  }

  Door& d_;
  const int left_, right_, bottom_, top_;
  int fleet_x_, fleet_y_;
  std::array<ColourRow, MapHeight + 1> colours_{};
  // False while nothing is selected yet, or what is in force is unknown.
  bool selected_ = false;
  PcColor current_ = kBlack;
  // The squares of the current colour not written yet: a row at most.
  size_t held_ = 0;
};

void WriteCharacterLegend(Door& d) {
  d.DoorWriteLn("                * = Your Sectors          @ = Your Allys Sectors");
  d.DoorWriteLn("                - = Un-Occupied Sectors   & = Occupied Sectors");
  d.DoorWriteLn("                      X = Where your Main Fleet is Located");
}

}  // namespace

void ViewMap(Session& s) {
  Door& d = s.door;
  d.DoorClearScreen();
  if (d.AnsiGraphics != 0) {
    ColourPainter paint(s, 1, MapWidth, 1, MapHeight);
    for (int y = MapHeight; y >= 1; --y) {
      d.DoorNewLines(1);
      paint.RowStart(y);
      paint.Cells(y);
      paint.RowEnd();
    }
    d.DoorNewLines(1);
    d.DoorColor(kWhite);
    d.DoorWriteLn(kHeaderTens);
    d.DoorWriteLn(kHeaderOnes);
    d.DoorNewLines(1);
    if (!s.ExpertMode) {
      d.DoorCenter(kGoodsLine);
      d.DoorNewLines(1);
      d.DoorColor(kLightBlue);
      d.DoorWrite("     Blue    = Your Sectors       ");
      d.DoorColor(kLightRed);
      d.DoorWriteLn("     Red     = Your Allys Sectors");
      d.DoorColor(kYellow);
      d.DoorWrite("     Yellow  = Un-Occupied Sectors");
      d.DoorColor(kLightMagenta);
      d.DoorWriteLn("     Magenta = Occupied Sectors");
      d.DoorColor(kLightGrey);
      d.DoorCursorRight(15);
      d.DoorWriteLn(kFleetMark);
    }
  } else {
    d.DoorNewLines(1);
    const Side side(s);
    for (int y = MapHeight; y >= 1; --y) {
      WriteRowLabel(d, y);
      for (int x = 1; x <= MapWidth; ++x) WriteCharacterCell(d, side, x, y);
      d.DoorNewLines(1);
    }
    d.DoorWriteLn(kHeaderTens);
    d.DoorWriteLn(kHeaderOnes);
    if (!s.ExpertMode) {
      d.DoorNewLines(2);
      WriteCharacterLegend(d);
    }
  }
  d.DoorPause();
}

void NextSectors(Session& s) {
  Door& d = s.door;
  const int fx = s.me().FleetX;
  const int fy = s.me().FleetY;
  const bool colour = d.AnsiGraphics != 0;
  d.DoorNewLines(2);
  // Both renderings start the window on a line of its own.
  d.DoorNewLines(1);
  std::optional<ColourPainter> paint;
  if (colour) paint.emplace(s, fx - 2, fx + 2, fy - 2, fy + 2);
  const Side side(s);
  for (int y = fy + 2; y >= fy - 2; --y) {
    if (colour) {
      paint->RowStart(y);
      paint->Cells(y);
      paint->RowEnd();
    } else {
      WriteRowLabel(d, y);
      for (int x = fx - 2; x <= fx + 2; ++x) {
        if (OnMap(x, y)) WriteCharacterCell(d, side, x, y);
      }
    }
    if (y >= 1) d.DoorNewLines(1);
  }
  // With the blanks of the rows below the map this always makes two.
  if (colour) d.DoorColor(kWhite);
  if (fy - 2 == 0) d.DoorWrite(" ");
  if (fy - 2 >= 1) d.DoorWrite("  ");
  for (int x = fx - 2; x <= fx + 2; ++x) {
    if (x < 1 || x > MapWidth) continue;
    d.DoorWrite(" ");
    d.DoorWriteNum(x % 10);
  }
  d.DoorNewLines(2);
  if (!s.ExpertMode) {
    if (colour) {
      d.DoorCenter(kGoodsLine);
      d.DoorNewLines(1);
      d.DoorColor(kLightBlue);
      d.DoorCursorRight(5);
      d.DoorWrite("Blue    = Your Sectors");
      d.DoorCursorRight(7);
      d.DoorColor(kLightRed);
      d.DoorWriteLn("Red     = Your Allys Sectors");
      d.DoorCursorRight(5);
      d.DoorColor(kYellow);
      d.DoorWrite("Yellow  = Un-Occupied Sectors");
      d.DoorCursorRight(5);
      d.DoorColor(kLightMagenta);
      d.DoorWriteLn("Magenta = Occupied Sectors");
      d.DoorCursorRight(5);
      d.DoorColor(kLightGrey);
      d.DoorCursorRight(15);
      d.DoorWriteLn(kFleetMark);
    } else {
      WriteCharacterLegend(d);
    }
  }
  d.DoorNewLines(2);
  if (!s.ExpertMode) d.DoorPause();
}

}  // namespace mossgate
