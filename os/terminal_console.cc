#include "os/terminal_console.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include "base/cp437.h"
#include "os/key_map.h"
#include "os/terminal_signals.h"
#include "os/terminal_type.h"

namespace mossgate {

namespace {

// PC colour numbers 0 to 7 as curses colours.
constexpr short kCursesColor[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Pair numbers are chosen so that light grey on black, the PC's normal
// colours, is pair 0 (the terminal's default pair after
// assume_default_colors).
short PairFor(int fg, int bg, int fg_count) { return static_cast<short>(bg * fg_count + (fg ^ 7)); }

// Says on the terminal why the game is not shown, in as many lines as the
// width allows.
void SayTooSmall() {
  std::string text =
      "This terminal is " + std::to_string(COLS) + " by " + std::to_string(LINES) +
      "; MossGate needs 80 by 24 or more. Please make it larger: the game shows again at once.";
  erase();
  int width = std::max(COLS, 1);
  int row = 0;
  size_t at = 0;
  while (at < text.size() && row < LINES) {
    size_t take = std::min(text.size() - at, static_cast<size_t>(width));
    if (at + take < text.size()) {
      size_t space = text.rfind(' ', at + take);
      if (space != std::string::npos && space > at) take = space - at;
    }
    mvaddnstr(row++, 0, text.c_str() + at, static_cast<int>(take));
    at += take;
    while (at < text.size() && text[at] == ' ') ++at;
  }
  refresh();
}

}  // namespace

TerminalConsole::TerminalConsole(bool utf8) : utf8_(utf8) {
  const char* term = std::getenv("TERM");
  std::string problem = TerminalTypeProblem(term != nullptr ? term : "");
  if (!problem.empty()) throw std::runtime_error(problem);
  SaveTerminalState(STDIN_FILENO);
  term_ = newterm(nullptr, stdout, stdin);
  if (term_ == nullptr) {
    ForgetTerminalState();
    throw std::runtime_error(std::string("curses cannot drive the terminal type ") + term);
  }
  open_ = true;
  set_term(term_);
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  leaveok(stdscr, FALSE);
  set_escdelay(25);

  if (has_colors() && start_color() == OK) {
    assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    int fg_count = 0;
    if (COLORS >= 16 && COLOR_PAIRS >= 128) {
      colors_ = Colors::kSixteen;
      fg_count = 16;
    } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
      colors_ = Colors::kEight;
      fg_count = 8;
    }
    for (int bg = 0; bg < 8 && fg_count > 0; ++bg) {
      for (int fg = 0; fg < fg_count; ++fg) {
        short pair = PairFor(fg, bg, fg_count);
        short curses_fg = static_cast<short>(kCursesColor[fg & 7] + (fg & 8));
        if (pair != 0) init_pair(pair, curses_fg, kCursesColor[bg]);
      }
    }
  }
}

TerminalConsole::~TerminalConsole() { Close(); }

void TerminalConsole::Close() {
  if (!open_) return;
  if (suspended_) {
    reset_prog_mode();
    suspended_ = false;
  }
  curs_set(1);
  endwin();
  delscreen(term_);
  term_ = nullptr;
  open_ = false;
  ForgetTerminalState();
}

int TerminalConsole::InputFd() const { return open_ && !suspended_ ? STDIN_FILENO : -1; }

bool TerminalConsole::Fill() {
  while (pending_.empty()) {
    if (!open_ || suspended_) return false;
    wint_t wch = 0;
    int r = wget_wch(stdscr, &wch);
    if (r == ERR) return false;
    if (r == KEY_CODE_YES && wch == KEY_RESIZE) {
      redraw_ = true;
      continue;
    }
    for (int code : TranslateKey(static_cast<uint32_t>(wch), r == KEY_CODE_YES)) pending_.push_back(code);
  }
  return true;
}

bool TerminalConsole::KeyReady() { return Fill(); }

int TerminalConsole::ReadKey() {
  if (!Fill()) return 0;
  int k = pending_.front();
  pending_.pop_front();
  return k;
}

void TerminalConsole::Show(const Screen& screen) {
  last_shown_ = screen;
  if (!open_ || suspended_) return;
  if (drawn_ && !redraw_ && screen.Version() == drawn_version_ && screen.Bells() == sounded_bells_) return;
  if (!drawn_ || redraw_ || screen.Version() != drawn_version_) Draw(screen);
  if (screen.Bells() > sounded_bells_) beep();
  sounded_bells_ = screen.Bells();
}

void TerminalConsole::Draw(const Screen& screen) {
  if (redraw_) clearok(curscr, TRUE);
  redraw_ = false;
  drawn_ = true;
  drawn_version_ = screen.Version();
  // Never a clipped screen: too small a terminal is told so until it grows
  // (a resize comes as a key, and everything is drawn again).
  if (COLS < Screen::kCols || LINES < Screen::kRows - 1) {
    SayTooSmall();
    return;
  }
  // One row short: the status line is left out, unless the cursor is on
  // the last row (before the status line exists), when the top row is.
  int top = LINES >= Screen::kRows ? 1 : (screen.WindowTop() + screen.WhereY() - 1 == Screen::kRows ? 2 : 1);
  int rows = std::min(LINES, Screen::kRows);
  int cols = Screen::kCols;
  for (int y = 1; y <= rows; ++y) {
    for (int x = 1; x <= cols; ++x) {
      const Screen::Cell& cell = screen.At(x, y + top - 1);
      int fg = cell.attr & 0x0F;
      int bg = (cell.attr >> 4) & 0x07;
      attr_t attrs = A_NORMAL;
      short pair = 0;
      switch (colors_) {
        case Colors::kSixteen: pair = PairFor(fg, bg, 16); break;
        case Colors::kEight:
          pair = PairFor(fg & 7, bg, 8);
          if (fg & 8) attrs |= A_BOLD;
          break;
        case Colors::kNone:
          if (fg & 8) attrs |= A_BOLD;
          if (bg != 0) attrs |= A_REVERSE;
          break;
      }
      wchar_t glyph[2] = {
          static_cast<wchar_t>(utf8_ ? Cp437ToUnicode(cell.ch) : static_cast<uint8_t>(Cp437ToAscii(cell.ch))),
          L'\0'};
      cchar_t cc;
      setcchar(&cc, glyph, attrs, pair, nullptr);
      // The bottom-right cell cannot advance the cursor; curses says so,
      // but the glyph is placed.
      mvadd_wch(y - 1, x - 1, &cc);
    }
  }
  int cx = screen.WindowLeft() + screen.WhereX() - 2;
  int cy = screen.WindowTop() + screen.WhereY() - 1 - top;
  move(std::clamp(cy, 0, LINES - 1), std::min(cx, COLS - 1));
  refresh();
}

void TerminalConsole::Suspend() {
  if (!open_ || suspended_) return;
  def_prog_mode();
  endwin();
  suspended_ = true;
}

void TerminalConsole::Resume() {
  if (!open_ || !suspended_) return;
  reset_prog_mode();
  suspended_ = false;
  redraw_ = true;
}

}  // namespace mossgate
