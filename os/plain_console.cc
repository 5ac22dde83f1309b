#include "os/plain_console.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "os/key_map.h"
#include "os/screen_text.h"
#include "os/terminal_signals.h"

namespace mossgate {

namespace {

// How long the rest of an escape sequence may take to follow its ESC.
constexpr int kSequenceWaitMs = 50;

void WriteAll(const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(STDOUT_FILENO, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// Keys one at a time, no echo and no signals from the keyboard: the door
// echoes what it takes, as on a line.
void TakeTerminal(const struct termios& saved) {
  struct termios t = saved;
  t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR);
  // With VMIN and VTIME at 0, read returns 0 at once when no key is there, which is what lets Fill
  // give up instead of blocking.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &t);
}

// The length of a UTF-8 character from its first byte; 0 for a byte that
// cannot start one.
size_t Utf8Length(uint8_t b) {
  if (b < 0x80) return 1;
  if ((b & 0xE0) == 0xC0) return 2;
  if ((b & 0xF0) == 0xE0) return 3;
  if ((b & 0xF8) == 0xF0) return 4;
  return 0;
}

char32_t DecodeUtf8(const std::string& s) {
  // The mask strips the length bits: for the two bytes C3 A9 it is 0x1F, leaving 3, and (3 << 6) |
  // 0x29 is 0xE9.
  char32_t c = static_cast<uint8_t>(s[0]) & (0x7F >> s.size());
  for (size_t i = 1; i < s.size(); ++i) c = (c << 6) | (static_cast<uint8_t>(s[i]) & 0x3F);
  return c;
}

}  // namespace

PlainConsole::PlainConsole(bool utf8) : utf8_(utf8) {
  if (tcgetattr(STDIN_FILENO, &saved_) == 0) {
    have_saved_ = true;
    // Called before the mode changes, while the terminal is still as it was found.
    SaveTerminalState(STDIN_FILENO);
    TakeTerminal(saved_);
  }
  open_ = true;
}

PlainConsole::~PlainConsole() { Close(); }

void PlainConsole::Close() {
  if (!open_) return;
  if (have_saved_) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
    ForgetTerminalState();
  }
  WriteAll("\r\n");
  open_ = false;
}

int PlainConsole::InputFd() const { return open_ && !suspended_ ? STDIN_FILENO : -1; }

bool PlainConsole::NextByte(uint8_t& byte, int wait_ms) {
  if (wait_ms > 0) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (poll(&p, 1, wait_ms) != 1) return false;
  }
  char b = 0;
  if (read(STDIN_FILENO, &b, 1) != 1) return false;
  byte = static_cast<uint8_t>(b);
  return true;
}

bool PlainConsole::Fill() {
  while (pending_.empty()) {
    if (!open_ || suspended_) return false;
    uint8_t byte = 0;
    if (!NextByte(byte, 0)) return false;
    char b = static_cast<char>(byte);
    bool after_cr = last_was_cr_;
    last_was_cr_ = byte == 13;
    if (byte == 27 && partial_utf8_.empty()) {
      // A terminal sends a key's sequence at once; what has not come within
      // a moment is not on its way, and ESC alone is the key ESC.
      std::string after;
      EscapeKeys keys;
      uint8_t next = 0;
      while (!(keys = TranslateEscape(after)).complete && NextByte(next, kSequenceWaitMs)) {
        after.push_back(static_cast<char>(next));
      }
      if (!keys.complete) keys.keys = after.empty() ? std::vector<int>{27} : std::vector<int>{};
      for (int code : keys.keys) pending_.push_back(code);
      continue;
    }
    if (!partial_utf8_.empty() || byte >= 0x80) {
      if (partial_utf8_.empty() && Utf8Length(byte) == 0) continue;
      partial_utf8_.push_back(b);
      if (partial_utf8_.size() < Utf8Length(static_cast<uint8_t>(partial_utf8_[0]))) continue;
      for (int code : TranslateKey(static_cast<uint32_t>(DecodeUtf8(partial_utf8_)), false)) {
        pending_.push_back(code);
      }
      partial_utf8_.clear();
      continue;
    }
    // CR LF from a terminal is one Enter.
    if (byte == 10 && after_cr) continue;
    for (int code : TranslateKey(byte, false)) pending_.push_back(code);
  }
  return true;
}

bool PlainConsole::KeyReady() { return Fill(); }

int PlainConsole::ReadKey() {
  if (!Fill()) return 0;
  int k = pending_.front();
  pending_.pop_front();
  return k;
}

void PlainConsole::Show(const Screen& screen) {
  last_shown_ = screen;
  // printed_ does not move while suspended, so the first Show after Resume starts with the text
  // missed meanwhile.
  if (!open_ || suspended_ || screen.TranscriptEnd() == printed_) return;
  std::string out;
  for (char c : screen.TranscriptFrom(printed_)) {
    uint8_t b = static_cast<uint8_t>(c);
    if (b == 7 || b == 8 || b == 10 || b == 13) {
      out.push_back(c);
    } else {
      AppendGlyph(out, b, utf8_);
    }
  }
  printed_ = screen.TranscriptEnd();
  WriteAll(out);
}

void PlainConsole::Suspend() {
  if (!open_ || suspended_) return;
  if (have_saved_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
  suspended_ = true;
}

void PlainConsole::Resume() {
  if (!open_ || !suspended_) return;
  if (have_saved_) TakeTerminal(saved_);
  suspended_ = false;
}

}  // namespace mossgate
