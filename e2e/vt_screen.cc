#include "vt_screen.h"

#include <algorithm>

#include "base/cp437.h"

namespace mossgate::e2e {

namespace {

// The DEC special graphics set that ESC ( 0 selects, as far as curses uses it.
char32_t DecGraphic(char32_t c) {
  switch (c) {
    case 'j': return U'\u2518';
    case 'k': return U'\u2510';
    case 'l': return U'\u250c';
    case 'm': return U'\u2514';
    case 'n': return U'\u253c';
    case 'q': return U'\u2500';
    case 't': return U'\u251c';
    case 'u': return U'\u2524';
    case 'v': return U'\u2534';
    case 'w': return U'\u252c';
    case 'x': return U'\u2502';
    case 'a': return U'\u2592';
    case '0': return U'\u2588';
    case '~': return U'\u00b7';
    case '`': return U'\u25c6';
    default: return c;
  }
}

}  // namespace

VtGrid::VtGrid(int cols, int rows) : cols_(cols), rows_(rows), cells_(static_cast<size_t>(cols * rows)) {}

std::string VtGrid::Row(int row) const {
  std::string out;
  for (int col = 1; col <= cols_; ++col) AppendUtf8(out, At(col, row).ch);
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
    std::string r = Row(row);
    size_t at = r.find(text);
    if (at == std::string::npos) continue;
    // Count the characters before the match, not the bytes.
    int col = 1;
    for (size_t i = 0; i < at; ++i) {
      if ((static_cast<uint8_t>(r[i]) & 0xC0) != 0x80) ++col;
    }
    return {row, col};
  }
  return {0, 0};
}

VtScreen::VtScreen(int cols, int rows)
    : cols_(cols), rows_(rows), main_(cols, rows), alternate_(cols, rows), bottom_(rows - 1) {}

VtCell VtScreen::Blank() const {
  VtCell c;
  c.bg = pen_.bg;  // erasing fills with the current background
  return c;
}

int VtScreen::Param(size_t i, int fallback) const {
  return i < args_.size() && args_[i] > 0 ? args_[i] : fallback;
}

void VtScreen::Clamp() {
  x_ = std::clamp(x_, 0, cols_ - 1);
  y_ = std::clamp(y_, 0, rows_ - 1);
  wrap_pending_ = false;
}

void VtScreen::Feed(std::string_view bytes) {
  for (char ch : bytes) {
    uint8_t b = static_cast<uint8_t>(ch);
    switch (state_) {
      case State::kEscape: Escape(b); continue;
      case State::kCsi:
        if (b >= 0x40 && b <= 0x7E) {
          args_.clear();
          int value = -1;
          for (char p : params_) {
            if (p >= '0' && p <= '9') {
              value = (value < 0 ? 0 : value * 10) + (p - '0');
              if (value > 100000) value = 100000;
            } else if (p == ';' || p == ':') {
              args_.push_back(value);
              value = -1;
            }
          }
          args_.push_back(value);
          state_ = State::kText;
          Csi(b);
        } else if (b == 0x1B) {
          state_ = State::kEscape;
        } else if (b >= 0x3C && b <= 0x3F && params_.empty() && private_ == 0) {
          private_ = static_cast<char>(b);
        } else {
          params_.push_back(static_cast<char>(b));
        }
        continue;
      case State::kOsc:
        if (b == 0x07) state_ = State::kText;
        if (b == 0x1B) state_ = State::kOscEscape;
        continue;
      case State::kOscEscape: state_ = b == '\\' ? State::kText : State::kOsc; continue;
      case State::kCharset:
        dec_graphics_ = b == '0';
        state_ = State::kText;
        continue;
      case State::kSkipOne: state_ = State::kText; continue;
      case State::kText: break;
    }
    if (utf8_left_ > 0) {
      if ((b & 0xC0) == 0x80) {
        utf8_ = (utf8_ << 6) | (b & 0x3F);
        if (--utf8_left_ == 0) Print(utf8_);
        continue;
      }
      utf8_left_ = 0;
      Print(U'\uFFFD');
    }
    if (b < 0x20 || b == 0x7F) {
      Control(b);
    } else if (b < 0x80) {
      Print(dec_graphics_ ? DecGraphic(b) : b);
    } else if ((b & 0xE0) == 0xC0) {
      utf8_ = b & 0x1F;
      utf8_left_ = 1;
    } else if ((b & 0xF0) == 0xE0) {
      utf8_ = b & 0x0F;
      utf8_left_ = 2;
    } else if ((b & 0xF8) == 0xF0) {
      utf8_ = b & 0x07;
      utf8_left_ = 3;
    } else {
      Print(U'\uFFFD');
    }
  }
}

void VtScreen::Print(char32_t c) {
  if (wrap_pending_ && autowrap_) {
    x_ = 0;
    LineFeed();
  }
  wrap_pending_ = false;
  VtCell cell = pen_;
  cell.ch = c;
  Grid().At(x_ + 1, y_ + 1) = cell;
  last_printed_ = c;
  if (x_ == cols_ - 1) {
    wrap_pending_ = true;
  } else {
    ++x_;
  }
}

void VtScreen::Control(uint8_t c) {
  switch (c) {
    case 0x07: ++bells_; break;
    case 0x08:
      if (x_ > 0) --x_;
      wrap_pending_ = false;
      break;
    case 0x09:
      x_ = std::min(cols_ - 1, (x_ / 8 + 1) * 8);
      wrap_pending_ = false;
      break;
    case 0x0A:
    case 0x0B:
    case 0x0C: LineFeed(); break;
    case 0x0D:
      x_ = 0;
      wrap_pending_ = false;
      break;
    case 0x0E: dec_graphics_ = true; break;
    case 0x0F: dec_graphics_ = false; break;
    case 0x1B: state_ = State::kEscape; break;
    default: break;
  }
}

void VtScreen::Escape(uint8_t c) {
  state_ = State::kText;
  switch (c) {
    case '[':
      state_ = State::kCsi;
      params_.clear();
      private_ = 0;
      break;
    case ']':
    case 'P':
    case '_':
    case '^': state_ = State::kOsc; break;
    case '(': state_ = State::kCharset; break;
    case ')':
    case '*':
    case '+':
    case '#':
    case '%': state_ = State::kSkipOne; break;
    case '7':
      saved_x_ = x_;
      saved_y_ = y_;
      saved_pen_ = pen_;
      break;
    case '8':
      x_ = saved_x_;
      y_ = saved_y_;
      pen_ = saved_pen_;
      Clamp();
      break;
    case 'D': LineFeed(); break;
    case 'E':
      x_ = 0;
      LineFeed();
      break;
    case 'M':
      wrap_pending_ = false;
      if (y_ == top_) {
        ScrollDown(top_, bottom_, 1);
      } else if (y_ > 0) {
        --y_;
      }
      break;
    case 'c': *this = VtScreen(cols_, rows_); break;
    default: break;
  }
}

void VtScreen::LineFeed() {
  wrap_pending_ = false;
  if (y_ == bottom_) {
    ScrollUp(top_, bottom_, 1);
  } else if (y_ < rows_ - 1) {
    ++y_;
  }
}

void VtScreen::ScrollUp(int top, int bottom, int n) {
  VtGrid& g = Grid();
  for (int i = 0; i < n; ++i) {
    for (int row = top; row < bottom; ++row) {
      for (int col = 0; col < cols_; ++col) g.At(col + 1, row + 1) = g.At(col + 1, row + 2);
    }
    EraseCells(bottom, 0, cols_ - 1);
  }
}

void VtScreen::ScrollDown(int top, int bottom, int n) {
  VtGrid& g = Grid();
  for (int i = 0; i < n; ++i) {
    for (int row = bottom; row > top; --row) {
      for (int col = 0; col < cols_; ++col) g.At(col + 1, row + 1) = g.At(col + 1, row);
    }
    EraseCells(top, 0, cols_ - 1);
  }
}

void VtScreen::EraseCells(int row, int from, int to) {
  VtGrid& g = Grid();
  for (int col = std::max(from, 0); col <= std::min(to, cols_ - 1); ++col) g.At(col + 1, row + 1) = Blank();
}

void VtScreen::Csi(uint8_t final) {
  if (private_ == '?' || private_ == '>' || private_ == '=') {
    if (private_ == '?' && (final == 'h' || final == 'l')) SetMode(final == 'h');
    return;
  }
  if (!params_.empty() && (params_.back() == ' ' || params_.back() == '!' || params_.back() == '$')) return;
  int n = Param(0, 1);
  VtGrid& g = Grid();
  switch (final) {
    case 'A':
      y_ -= n;
      if (y_ < top_ && y_ + n >= top_) y_ = top_;
      Clamp();
      break;
    case 'B':
    case 'e':
      y_ += n;
      if (y_ > bottom_ && y_ - n <= bottom_) y_ = bottom_;
      Clamp();
      break;
    case 'C':
    case 'a':
      x_ += n;
      Clamp();
      break;
    case 'D':
      x_ -= n;
      Clamp();
      break;
    case 'E':
      x_ = 0;
      y_ += n;
      Clamp();
      break;
    case 'F':
      x_ = 0;
      y_ -= n;
      Clamp();
      break;
    case 'G':
    case '`':
      x_ = n - 1;
      Clamp();
      break;
    case 'd':
      y_ = n - 1;
      Clamp();
      break;
    case 'H':
    case 'f':
      y_ = Param(0, 1) - 1;
      x_ = Param(1, 1) - 1;
      Clamp();
      break;
    case 'J': {
      int mode = std::max(0, args_.empty() ? 0 : args_[0]);
      if (mode == 0) {
        EraseCells(y_, x_, cols_ - 1);
        for (int row = y_ + 1; row < rows_; ++row) EraseCells(row, 0, cols_ - 1);
      } else if (mode == 1) {
        for (int row = 0; row < y_; ++row) EraseCells(row, 0, cols_ - 1);
        EraseCells(y_, 0, x_);
      } else {
        for (int row = 0; row < rows_; ++row) EraseCells(row, 0, cols_ - 1);
      }
      break;
    }
    case 'K': {
      int mode = std::max(0, args_.empty() ? 0 : args_[0]);
      if (mode == 0) EraseCells(y_, x_, cols_ - 1);
      if (mode == 1) EraseCells(y_, 0, x_);
      if (mode == 2) EraseCells(y_, 0, cols_ - 1);
      wrap_pending_ = false;
      break;
    }
    case 'X': EraseCells(y_, x_, x_ + n - 1); break;
    case '@':
      for (int col = cols_ - 1; col >= x_; --col) {
        g.At(col + 1, y_ + 1) = col - n >= x_ ? g.At(col - n + 1, y_ + 1) : Blank();
      }
      break;
    case 'P':
      for (int col = x_; col < cols_; ++col) {
        g.At(col + 1, y_ + 1) = col + n < cols_ ? g.At(col + n + 1, y_ + 1) : Blank();
      }
      break;
    case 'L':
      if (y_ >= top_ && y_ <= bottom_) ScrollDown(y_, bottom_, n);
      x_ = 0;
      break;
    case 'M':
      if (y_ >= top_ && y_ <= bottom_) ScrollUp(y_, bottom_, n);
      x_ = 0;
      break;
    case 'S': ScrollUp(top_, bottom_, n); break;
    case 'T': ScrollDown(top_, bottom_, n); break;
    case 'b':
      for (int i = 0; i < n && i < cols_ * rows_; ++i) Print(last_printed_);
      break;
    case 'r': {
      int top = Param(0, 1) - 1;
      int bottom = Param(1, rows_) - 1;
      if (top < bottom && bottom < rows_) {
        top_ = top;
        bottom_ = bottom;
      }
      x_ = 0;
      y_ = 0;
      wrap_pending_ = false;
      break;
    }
    case 's':
      saved_x_ = x_;
      saved_y_ = y_;
      break;
    case 'u':
      x_ = saved_x_;
      y_ = saved_y_;
      Clamp();
      break;
    case 'm': Sgr(); break;
    default: break;
  }
}

void VtScreen::Sgr() {
  for (size_t i = 0; i < args_.size(); ++i) {
    int a = std::max(0, args_[i]);
    if (a == 0) {
      pen_ = VtCell{};
    } else if (a == 1) {
      pen_.bold = true;
    } else if (a == 22) {
      pen_.bold = false;
    } else if (a == 7) {
      pen_.reverse = true;
    } else if (a == 27) {
      pen_.reverse = false;
    } else if (a >= 30 && a <= 37) {
      pen_.fg = a - 30;
    } else if (a == 39) {
      pen_.fg = -1;
    } else if (a >= 40 && a <= 47) {
      pen_.bg = a - 40;
    } else if (a == 49) {
      pen_.bg = -1;
    } else if (a >= 90 && a <= 97) {
      pen_.fg = a - 90 + 8;
    } else if (a >= 100 && a <= 107) {
      pen_.bg = a - 100 + 8;
    } else if ((a == 38 || a == 48) && i + 1 < args_.size()) {
      int& target = a == 38 ? pen_.fg : pen_.bg;
      if (args_[i + 1] == 5 && i + 2 < args_.size()) {
        target = std::clamp(args_[i + 2], 0, 255);
        i += 2;
      } else if (args_[i + 1] == 2) {
        i += 4;  // direct colour: not used by curses here
      }
    }
  }
}

void VtScreen::SetMode(bool on) {
  for (int mode : args_) {
    switch (mode) {
      case 7: autowrap_ = on; break;
      case 47:
      case 1047:
      case 1049:
        if (on == alternate_active_) break;
        if (on) {
          if (mode == 1049) {
            saved_x_ = x_;
            saved_y_ = y_;
            saved_pen_ = pen_;
          }
          alternate_active_ = true;
          if (mode != 47) {
            for (int row = 0; row < rows_; ++row) EraseCells(row, 0, cols_ - 1);
          }
        } else {
          alternate_active_ = false;
          if (mode == 1049) {
            x_ = saved_x_;
            y_ = saved_y_;
            pen_ = saved_pen_;
            Clamp();
          }
        }
        break;
      default: break;
    }
  }
}

}  // namespace mossgate::e2e
