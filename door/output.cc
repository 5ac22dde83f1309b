// Output to the caller and its mirror on the local screen.
#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <utility>

#include "base/control_bytes.h"
#include "base/cp437.h"
#include "base/saturate.h"
#include "door/door.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/hangup.h"
#include "platform/serial_port.h"

namespace mossgate {

namespace {
std::string_view Cut255(std::string_view text) { return text.substr(0, 255); }

// A colour as the caller's terminal gets it, and the bold state after it
// (-1: as it was).
struct ColourChange {
  char bytes[16];  // the sequence, and room to copy it in one move
  uint8_t size;
  int8_t bright;
};

constexpr ColourChange MakeColourChange(int fg, int bg, bool bright_on) {
  // The ANSI number of each foreground; whether bold goes with it is decided below.
  constexpr const char* kCode[16] = {"0",  "34", "32", "36", "31", "35", "33", "37",
                                     "30", "34", "32", "36", "31", "35", "33", "37"};
  constexpr const char* kBack[8] = {"", ";44", ";42", ";46", ";41", ";45", ";43", ";47"};
  ColourChange c{{kEsc, '['}, 2, -1};
  auto add = [&c](const char* part) {
    while (*part != 0) c.bytes[c.size++] = *part++;
  };
  if (fg == 0) {
    add("0");
    c.bright = 0;
  } else if (fg >= 1 && fg <= 7) {
    if (bright_on) add("0;");
    add(kCode[fg]);
    c.bright = 0;
  } else if (fg == 9) {
    // Light blue never switches bold on by itself.
    add(kCode[fg]);
  } else if (fg >= 10 && fg <= 15) {
    if (!bright_on) add("1;");
    add(kCode[fg]);
    c.bright = 1;
  }
  if (bg <= kLightGrey) add(kBack[bg]);
  add("m");
  return c;
}

// Foregrounds beyond the palette send no colour, as dark grey does;
// backgrounds beyond the first eight send none.
constexpr size_t ColourIndex(int fg, int bg, bool bright_on) {
  size_t f = static_cast<size_t>(fg <= kWhite ? fg : kDarkGrey);
  size_t b = static_cast<size_t>(bg <= kLightGrey ? bg : 8);
  return (f * 9 + b) * 2 + (bright_on ? 1 : 0);
}

// Built once, here, from the rules above: a colour is sent as often as
// text is, and a look-up costs less than putting the sequence together.
constexpr auto kColourChanges = [] {
  std::array<ColourChange, 16 * 9 * 2> table{};
  for (int fg = 0; fg <= kWhite; ++fg) {
    for (int bg = 0; bg <= 8; ++bg) {
      for (bool bright_on : {false, true})
        table[ColourIndex(fg, bg, bright_on)] = MakeColourChange(fg, bg, bright_on);
    }
  }
  return table;
}();

}  // namespace

Door::Door(DoorPlatform& platform) : platform_(platform) {
  // Whatever fits the local run has its room.
  local_.Room(kLocalRunBytes);
  mirror_.KeepTranscript(platform_.console.ReadsTranscript());
  platform_.serial.SetWaitWatch([this] { return WatchHeldOutput(); });
}

Door::~Door() { platform_.serial.SetWaitWatch(nullptr); }

SpeedText& SpeedText::operator=(std::string text) {
  text_ = std::move(text);
  pacing_ms_ = text_ == "300" ? 30 : text_ == "1200" ? 7 : text_ == "2400" ? 3 : 0;
  return *this;
}

void Door::LocalWrite(std::string_view text) {
  // Gathered, as the line's output is: the screen takes a run at a time.
  local_.Add(text);
  if (local_.size() >= kLocalRunBytes) FlushLocal();
}

void Door::LocalNewLine() { LocalWrite("\r\n"); }

void Door::FlushLocal() {
  if (local_.empty()) return;
  mirror_.Write(local_.View(), local_colours_.View());
  local_.clear();
  local_colours_.clear();
}

Screen& Door::Local() {
  FlushLocal();
  return mirror_;
}

bool Door::LineUp() {
  // The line's carrier changes only in its passes, and no pass runs while
  // a run gathers: the look at the run's start holds for all of it.
  return !out_.empty() || platform_.serial.CarrierPresent();
}

void Door::CheckCarrier() {
  if (HangupRequested() || (!LocalMode && !LineUp())) DoorExit();
}

SerialPort& Door::Line() {
  FlushOutput();
  return platform_.serial;
}

void Door::FlushOutput() {
  if (out_.empty()) return;
  // The line's wait may run the watch, which may write the goodbye and
  // hand it over too: that nests in a run of its own.
  Gathered run;
  run.swap(out_);
  run_bytes_ = 0;
  if (caller_utf8_) {
    Gathered form;
    form.swap(line_form_);
    form.clear();
    form.Added(WriteCp437AsUtf8(form.Room(Utf8RoomFor(run.size())), run.View()));
    platform_.serial.SerialSendRun(form.View());
    if (line_form_.empty()) line_form_.swap(form);
  } else {
    platform_.serial.SerialSendRun(run.View());
  }
  // The room stays for the next run.
  if (out_.empty()) {
    run.clear();
    out_.swap(run);
  }
}

void Door::SetCallerUtf8(bool utf8) {
  // What gathered was written for the character set it had.
  FlushOutput();
  caller_utf8_ = utf8;
  caller_keys_.SetUtf8(utf8);
}

inline bool Door::OnlyGathers(size_t n) const {
  // An open run has found the carrier there, and told how much makes a run;
  // with none open nothing fits, and what fits has its room.
  return out_.size() + n < run_bytes_ && !HangupRequested() && !LocalMode && BaudText.PacingMs() == 0 &&
         LocalDisplay && IdleReferenceMinute == IdleCheckMinute;
}

inline void Door::Gather(std::string_view text, const char* padded) {
  if (padded != nullptr) {
    out_.PutPadded(padded, text.size());
  } else {
    out_.Put(text);
  }
  BytesSent = SatAdd(BytesSent, static_cast<int64_t>(text.size()));
}

inline void Door::Send(std::string_view text, const char* padded) {
  if (OnlyGathers(text.size())) {
    Gather(text, padded);
  } else {
    SendRaw(text, !LocalMode && !HangupRequested() && LineUp(), padded);
  }
}

void Door::DoorSendRaw(std::string_view text) { Send(text, nullptr); }

void Door::SendPaced(std::string_view text, int pace) {
  FlushOutput();
  // The pace is a character's time, whatever its bytes.
  for (char c : text) {
    if (caller_utf8_) {
      platform_.serial.SerialSendRun(Cp437LineForm(static_cast<uint8_t>(c)));
    } else {
      platform_.serial.SerialSend(static_cast<uint8_t>(c));
    }
    platform_.serial.Delay(pace);
  }
}

void Door::ShowBytesSent() {
  Screen& screen = Local();
  screen.GotoXY(30, 10);
  screen.Write("Bytes Sent: " + std::to_string(BytesSent));
}

// The long ways are kept out of line, so that the short ones need no frame
// of their own.
[[gnu::noinline]] void Door::SendRaw(std::string_view text, bool line_up, const char* padded) {
  if (line_up) {
    if (int pace = BaudText.PacingMs(); pace != 0) {
      SendPaced(text, pace);
    } else {
      if (out_.empty()) {
        run_bytes_ = platform_.serial.RunBytes();
        out_.Room(run_bytes_ + 16);
      }
      if (padded != nullptr && out_.Fits(16)) {
        out_.PutPadded(padded, text.size());
      } else {
        out_.Add(text);
      }
      if (out_.size() >= run_bytes_) FlushOutput();
    }
  }
  BytesSent = SatAdd(BytesSent, static_cast<int64_t>(text.size()));
  if (!LocalDisplay) ShowBytesSent();
  if (IdleReferenceMinute != IdleCheckMinute) {
    IdleReferenceMinute = platform_.clock.Minute();
    IdleCheckMinute = IdleReferenceMinute;
  }
}

void Door::DoorWrite(std::string_view text) {
  std::string_view t = Cut255(text);
  if (OnlyGathers(t.size()) && local_.size() + t.size() < kLocalRunBytes) {
    Gather(t, nullptr);
    local_.Put(t);
  } else {
    WriteChecked(t);
  }
}

[[gnu::noinline]] void Door::WriteChecked(std::string_view t) {
  CheckCarrier();
  // The check has just found the line there, and nothing since could end it.
  SendRaw(t, !LocalMode);
  if (LocalDisplay) LocalWrite(t);
}

void Door::DoorWriteLn(std::string_view text) {
  DoorWrite(text);
  DoorNewLines(1);
}

namespace {
// A number's decimal digits, without a string to build: numbers are written
// as often as text is.
struct Decimal {
  explicit Decimal(int32_t n)
      : size(static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, n).ptr - digits)) {}
  std::string_view View() const { return {digits, size}; }
  char digits[12];
  size_t size;
};
}  // namespace

void Door::DoorWriteNum(int32_t n) { DoorWrite(Decimal(n).View()); }

void Door::DoorWriteNumLn(int32_t n) { DoorWriteLn(Decimal(n).View()); }

void Door::DoorNewLines(int n) {
  for (int i = 0; i < n; ++i) {
    // Local line ends bypass DoorSendRaw and so stay out of BytesSent.
    if (!LocalMode) DoorSendRaw("\r\n");
    if (LocalDisplay) LocalNewLine();
  }
}

void Door::DoorClearScreen() {
  if (AnsiGraphics != 0) {
    DoorSendRaw("\x1b[2J");
    if (LocalDisplay) Local().ClearWindow();
  } else {
    DoorNewLines(3);
  }
}

void Door::SendCursorRight(int32_t n) {
  char seq[16] = {kEsc, '['};
  char* end = std::to_chars(seq + 2, seq + sizeof seq - 1, n).ptr;
  *end++ = 'C';
  // As a colour is: the sequence fits the sixteen bytes moved at once.
  Send(std::string_view(seq, static_cast<size_t>(end - seq)), seq);
}

void Door::DoorCursorRight(int32_t n) {
  if (AnsiGraphics != 0) {
    SendCursorRight(n);
  } else {
    for (int32_t i = 0; i < n; ++i) DoorSendRaw(" ");
  }
  if (LocalDisplay) {
    Screen& screen = Local();
    screen.GotoXY(static_cast<int>(SatAdd(screen.WhereX(), n)), screen.WhereY());
  }
}

void Door::DoorCenter(std::string_view text) {
  std::string_view t = Cut255(text);
  int offset = (80 - static_cast<int>(t.size())) / 2;
  if (AnsiGraphics != 0) {
    SendCursorRight(offset);
  } else {
    for (int i = 0; i < offset; ++i) DoorSendRaw(" ");
  }
  if (LocalDisplay) Local().GotoXY(offset, Local().WhereY());
  DoorWrite(t);
}

void Door::DoorCenterColor(std::string_view text, PcColor fg, PcColor bg) {
  std::string_view t = Cut255(text);
  int offset = (80 - static_cast<int>(t.size())) / 2;
  if (AnsiGraphics != 0) {
    SendCursorRight(offset);
  } else {
    for (int i = 0; i < offset; ++i) DoorWrite(" ");
  }
  if (LocalDisplay) Local().GotoXY(offset, Local().WhereY());
  DoorColor(fg, bg);
  DoorWrite(t);
  DoorColor(kBlack);
}

void Door::DoorColor(PcColor fg, PcColor bg) {
  if (AnsiGraphics != 1) return;
  if (LocalDisplay) {
    int back = bg % 8;
    if (local_.empty()) {
      mirror_.SetForeground(fg);
      mirror_.SetBackground(back);
    } else {
      local_colours_.Add(
          {static_cast<uint32_t>(local_.size()), static_cast<uint8_t>(fg), static_cast<uint8_t>(back)});
    }
  }
  const ColourChange& change = kColourChanges[ColourIndex(fg, bg, BrightOn != 0)];
  if (change.bright >= 0) BrightOn = change.bright;
  Send(std::string_view(change.bytes, change.size), change.bytes);
}

}  // namespace mossgate
