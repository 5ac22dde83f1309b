#include "door/ansi_screen.h"

#include <algorithm>

#include "base/control_bytes.h"

namespace mossgate {

namespace {

// Longer parameter lists than this come only from damaged files.
constexpr size_t kMaxParams = 32;
constexpr int kMaxValue = 9999;

// ANSI colour index (30 + i, 40 + i) to the PC palette.
constexpr int kPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The numbers of a parameter list; an empty field is 0.
std::vector<int> SplitParams(const std::string& params) {
  std::vector<int> values(1, 0);
  for (char c : params) {
    if (c == ';') {
      values.push_back(0);
    } else if (c >= '0' && c <= '9') {
      values.back() = std::min(values.back() * 10 + (c - '0'), kMaxValue);
    }
  }
  return values;
}

// Cursor counts and positions treat 0 like an absent parameter.
int Count(const std::vector<int>& values, size_t n) {
  return n < values.size() && values[n] > 0 ? values[n] : 1;
}

}  // namespace

AnsiScreenWriter::AnsiScreenWriter(Screen& screen) : screen_(screen) {
  int fg = screen.Foreground();
  bold_ = fg >= 8;
  fg_ = static_cast<int>(std::find(kPcColour, kPcColour + 8, fg & 7) - kPcColour);
  bg_ = static_cast<int>(std::find(kPcColour, kPcColour + 8, screen.Background() & 7) - kPcColour);
}

void AnsiScreenWriter::Write(std::string_view bytes) {
  for (char c : bytes) Put(static_cast<uint8_t>(c));
}

void AnsiScreenWriter::Put(uint8_t c) {
  switch (state_) {
    case State::kText:
      if (c == kEsc) {
        state_ = State::kEscape;
      } else {
        screen_.Put(c);
      }
      return;
    case State::kEscape:
      if (c == '[') {
        state_ = State::kCsi;
        params_.clear();
        overflow_ = false;
        private_ = false;
      } else if (c != kEsc && (c < 0x20 || c > 0x2F)) {
        // The end of an escape this screen has no use for (ESC, any
        // intermediate bytes, one final byte).
        state_ = State::kText;
      }
      return;
    case State::kCsi:
      if (c >= 0x30 && c <= 0x3F) {
        if (c != ';' && (c < '0' || c > '9')) private_ = true;
        if (params_.size() < kMaxParams) {
          params_.push_back(static_cast<char>(c));
        } else {
          overflow_ = true;
        }
      } else if (c >= 0x20 && c <= 0x2F) {
        private_ = true;
      } else if (c >= 0x40 && c <= 0x7E) {
        state_ = State::kText;
        if (!overflow_ && !private_) RunCsi(c);
      } else if (c == kEsc) {
        state_ = State::kEscape;
      } else {
        // A broken sequence: drop it and show the byte that broke it.
        state_ = State::kText;
        screen_.Put(c);
      }
      return;
  }
}

void AnsiScreenWriter::MoveTo(int x, int y) {
  int width = screen_.WindowRight() - screen_.WindowLeft() + 1;
  int height = screen_.WindowBottom() - screen_.WindowTop() + 1;
  screen_.GotoXY(std::clamp(x, 1, width), std::clamp(y, 1, height));
}

void AnsiScreenWriter::RunCsi(uint8_t final_byte) {
  std::vector<int> values = SplitParams(params_);
  int x = screen_.WhereX();
  int y = screen_.WhereY();
  switch (final_byte) {
    case 'm': SelectGraphics(values); break;
    case 'A': MoveTo(x, y - Count(values, 0)); break;
    case 'B': MoveTo(x, y + Count(values, 0)); break;
    case 'C': MoveTo(x + Count(values, 0), y); break;
    case 'D': MoveTo(x - Count(values, 0), y); break;
    case 'H':
    case 'f': MoveTo(Count(values, 1), Count(values, 0)); break;
    case 'J':
      if (values[0] == 2) screen_.ClearWindow();
      break;
    case 'K':
      if (values[0] == 0) screen_.ClearToEol();
      break;
    case 's':
      saved_x_ = x;
      saved_y_ = y;
      break;
    case 'u': MoveTo(saved_x_, saved_y_); break;
    default: break;
  }
}

void AnsiScreenWriter::SelectGraphics(const std::vector<int>& codes) {
  for (int code : codes) {
    if (code == 0) {
      fg_ = 7;
      bg_ = 0;
      bold_ = false;
      reverse_ = false;
    } else if (code == 1) {
      bold_ = true;
    } else if (code == 7) {
      reverse_ = true;
    } else if (code >= 30 && code <= 37) {
      fg_ = code - 30;
    } else if (code >= 40 && code <= 47) {
      bg_ = code - 40;
    }
    // 5 (blink) is accepted: the screen model has no blinking cells.
  }
  ApplyColours();
}

void AnsiScreenWriter::ApplyColours() {
  int fg = kPcColour[fg_];
  int bg = kPcColour[bg_];
  if (reverse_) std::swap(fg, bg);
  screen_.SetForeground(fg | (bold_ ? 8 : 0));
  screen_.SetBackground(bg);
}

}  // namespace mossgate
