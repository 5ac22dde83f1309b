#include "os/terminal_console.h"

#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include "os/key_map.h"
#include "os/terminal_signals.h"

namespace mossgate {

namespace {

// PC colour numbers 0 to 7 as curses colours.
constexpr short kCursesColor[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Pair numbers are chosen so that light grey on black, the PC's normal
// colours, is pair 0 (the terminal's default pair after
// assume_default_colors).
short PairFor(int fg, int bg, int fg_count) { return static_cast<short>(bg * fg_count + (fg ^ 7)); }

void UseUtf8Glyphs() {
  std::setlocale(LC_ALL, "");
  // Without a locale the box and block glyphs could not be shown at all;
  // a terminal today speaks UTF-8.
  if (std::strcmp(nl_langinfo(CODESET), "ANSI_X3.4-1968") == 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

}  // namespace

TerminalConsole::TerminalConsole() {
  UseUtf8Glyphs();
  SaveTerminalState(STDIN_FILENO);
  term_ = newterm(nullptr, stdout, stdin);
  if (term_ == nullptr) {
    ForgetTerminalState();
    const char* term = std::getenv("TERM");
    throw std::runtime_error(std::string("cannot drive the terminal type ") + (term ? term : "(unset)"));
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
  int rows = std::min(LINES, Screen::kRows);
  int cols = std::min(COLS, Screen::kCols);
  for (int y = 1; y <= rows; ++y) {
    for (int x = 1; x <= cols; ++x) {
      const Screen::Cell& cell = screen.At(x, y);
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
      wchar_t glyph[2] = {static_cast<wchar_t>(Cp437ToUnicode(cell.ch)), L'\0'};
      cchar_t cc;
      setcchar(&cc, glyph, attrs, pair, nullptr);
      // The bottom-right cell cannot advance the cursor; curses says so,
      // but the glyph is placed.
      mvadd_wch(y - 1, x - 1, &cc);
    }
  }
  int cx = screen.WindowLeft() + screen.WhereX() - 2;
  int cy = screen.WindowTop() + screen.WhereY() - 2;
  move(std::min(cy, LINES - 1), std::min(cx, COLS - 1));
  refresh();
  redraw_ = false;
  drawn_ = true;
  drawn_version_ = screen.Version();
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
