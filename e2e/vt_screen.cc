/*
 * Bytes written by a program go through libvterm, and the resulting screen is copied into a plain
 * grid of cells that can be searched as UTF-8 text. Feed only hands over the bytes and marks the
 * copy stale; the next call to Current reads the cells again. Rows, columns and cursor positions
 * are 1-based here and 0-based in libvterm, so the shift happens where the two meet.
 */
#include "vt_screen.h"

#include <vterm.h>

#include "base/cp437.h"

namespace mossgate::e2e {

VtGrid::VtGrid(int cols, int rows) : cols_(cols), rows_(rows), cells_(static_cast<size_t>(cols * rows)) {}

std::string VtGrid::Row(int row) const {
  std::string out;
  for (int col = 1; col <= cols_; ++col) {
    if (At(col, row).ch != U'\0') AppendUtf8(out, At(col, row).ch);
  }
  return out;
}

std::string VtGrid::RowText(int row) const {
  std::string out = Row(row);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string VtGrid::Text() const {
  std::string out;
  for (int row = 1; row <= rows_; ++row) out += RowText(row) + "\n";
  return out;
}

bool VtGrid::Contains(std::string_view text) const { return Find(text).first != 0; }

std::pair<int, int> VtGrid::Find(std::string_view text) const {
  for (int row = 1; row <= rows_; ++row) {
    // The row's text, and the column where each of its bytes was drawn.
    std::string r;
    std::vector<int> column;
    for (int col = 1; col <= cols_; ++col) {
      if (At(col, row).ch == U'\0') continue;
      AppendUtf8(r, At(col, row).ch);
      // Gives each byte just appended the same column, so a byte offset from find leads back to a
      // cell. With "░éx" from column 1, the bytes map to 1 1 1 2 2 3, and "x" at offset 5 is found
      // in column 3.
      column.resize(r.size(), col);
    }
    size_t at = r.find(text);
    if (at != std::string::npos) return {row, column[at]};
  }
  return {0, 0};
}

struct VtScreen::Terminal {
  // libvterm takes rows before columns, the reverse of the order used here.
  Terminal(int cols, int rows) : vt(vterm_new(rows, cols)), grid(cols, rows) {
    vterm_set_utf8(vt, 1);
    screen = vterm_obtain_screen(vt);
    // Without this libvterm keeps no second buffer, and a full-screen program would draw over the
    // text it found.
    vterm_screen_enable_altscreen(screen, 1);
    callbacks.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
      if (prop == VTERM_PROP_ALTSCREEN) static_cast<Terminal*>(user)->alternate = value->boolean != 0;
      // 1 accepts the change; on 0 libvterm would not store the new value.
      return 1;
    };
    callbacks.bell = [](void* user) {
      ++static_cast<Terminal*>(user)->bells;
      return 1;
    };
    // libvterm keeps both pointers rather than copies, so this object must stay at one address.
    // That is why it cannot be copied and why VtScreen holds it by unique_ptr, which lets a
    // VtScreen move without moving it.
    vterm_screen_set_callbacks(screen, &callbacks, this);
    vterm_screen_reset(screen, 1);
  }
  // Also frees the screen, which belongs to vt.
  ~Terminal() { vterm_free(vt); }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  VTerm* vt;
  VTermScreen* screen = nullptr;
  VTermScreenCallbacks callbacks{};
  bool alternate = false;
  int bells = 0;
  // The cells as last asked for, read again after new output.
  VtGrid grid;
  bool grid_stale = true;
};

namespace {

int Colour(const VTermColor& c, bool foreground) {
  // The default test comes first because a default colour also carries an ordinary colour type and
  // would otherwise be reported as 256 or an index.
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
  return 256;
}

}  // namespace

VtScreen::VtScreen(int cols, int rows) : terminal_(std::make_unique<Terminal>(cols, rows)) {}
VtScreen::~VtScreen() = default;
VtScreen::VtScreen(VtScreen&&) noexcept = default;
VtScreen& VtScreen::operator=(VtScreen&&) noexcept = default;

void VtScreen::Feed(std::string_view bytes) {
  vterm_input_write(terminal_->vt, bytes.data(), bytes.size());
  // What a terminal answers (to a query of the cursor, say) goes nowhere:
  // the tests type for the caller themselves.
  char answer[256];
  while (vterm_output_read(terminal_->vt, answer, sizeof answer) > 0) {
  }
  terminal_->grid_stale = true;
}

// The reference is to the one stored grid, which a later call overwrites after new output. Copy
// the grid to compare two moments.
const VtGrid& VtScreen::Current() const {
  Terminal& t = *terminal_;
  if (!t.grid_stale) return t.grid;
  for (int row = 1; row <= t.grid.rows(); ++row) {
    for (int col = 1; col <= t.grid.cols(); ++col) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(t.screen, VTermPos{row - 1, col - 1}, &cell);
      VtCell& out = t.grid.At(col, row);
      // A wide character's second column holds -1; an empty cell 0.
      out.ch = cell.chars[0] == 0xFFFFFFFFu ? U'\0' : cell.chars[0] == 0 ? U' ' : char32_t{cell.chars[0]};
      out.fg = Colour(cell.fg, true);
      out.bg = Colour(cell.bg, false);
      out.bold = cell.attrs.bold != 0;
      out.reverse = cell.attrs.reverse != 0;
    }
  }
  t.grid_stale = false;
  return t.grid;
}

bool VtScreen::AlternateActive() const { return terminal_->alternate; }

int VtScreen::CursorCol() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(terminal_->vt), &pos);
  return pos.col + 1;
}

int VtScreen::CursorRow() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(terminal_->vt), &pos);
  return pos.row + 1;
}

int VtScreen::Bells() const { return terminal_->bells; }

}  // namespace mossgate::e2e
