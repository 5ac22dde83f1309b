// Output to the caller and its mirror on the local screen.
#include <string>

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
}  // namespace

Door::Door(DoorPlatform& platform) : platform_(platform) {
  platform_.serial.SetWaitWatch([this] { return WatchHeldOutput(); });
}

Door::~Door() { platform_.serial.SetWaitWatch(nullptr); }

int Door::PacingMs() const {
  // A view compares the length first: most speeds cost one compare.
  std::string_view baud = BaudText;
  if (baud == "300") return 30;
  if (baud == "1200") return 7;
  if (baud == "2400") return 3;
  return 0;
}

void Door::LocalWrite(std::string_view text) { screen_.Write(text); }

void Door::LocalNewLine() { screen_.Write("\r\n"); }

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
  std::string run;
  run.swap(out_);
  if (caller_utf8_) {
    std::string form;
    form.swap(line_form_);
    form.clear();
    AppendCp437AsUtf8(form, run);
    platform_.serial.SerialSendRun(form);
    if (line_form_.empty()) line_form_.swap(form);
  } else {
    platform_.serial.SerialSendRun(run);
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

void Door::DoorSendRaw(std::string_view text) { SendRaw(text, !LocalMode && !HangupRequested() && LineUp()); }

void Door::SendRaw(std::string_view text, bool line_up) {
  if (line_up) {
    int pace = PacingMs();
    if (pace == 0) {
      // Gathered into runs: one call into the line for hundreds of writes.
      if (out_.empty()) run_bytes_ = platform_.serial.RunBytes();
      out_.append(text);
      if (out_.size() >= run_bytes_) FlushOutput();
    } else {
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
  }
  BytesSent = SatAdd(BytesSent, static_cast<int64_t>(text.size()));
  if (!LocalDisplay) {
    screen_.GotoXY(30, 10);
    screen_.Write("Bytes Sent: " + std::to_string(BytesSent));
  }
  if (IdleReferenceMinute != IdleCheckMinute) {
    IdleReferenceMinute = platform_.clock.Minute();
    IdleCheckMinute = IdleReferenceMinute;
  }
}

void Door::DoorWrite(std::string_view text) {
  CheckCarrier();
  std::string_view t = Cut255(text);
  // The check has just found the line there, and nothing since could end it.
  SendRaw(t, !LocalMode);
  if (LocalDisplay) LocalWrite(t);
}

void Door::DoorWriteLn(std::string_view text) {
  DoorWrite(text);
  DoorNewLines(1);
}

void Door::DoorWriteNum(int32_t n) { DoorWrite(std::to_string(n)); }

void Door::DoorWriteNumLn(int32_t n) { DoorWriteLn(std::to_string(n)); }

void Door::DoorNewLines(int n) {
  for (int i = 0; i < n; ++i) {
    if (!LocalMode) DoorSendRaw("\r\n");
    if (LocalDisplay) LocalNewLine();
  }
}

void Door::DoorClearScreen() {
  if (AnsiGraphics != 0) {
    DoorSendRaw(std::string{kEsc} + "[2J");
    if (LocalDisplay) screen_.ClearWindow();
  } else {
    DoorNewLines(3);
  }
}

void Door::DoorCursorRight(int32_t n) {
  if (AnsiGraphics != 0) {
    DoorSendRaw(std::string{kEsc} + "[");
    DoorSendRaw(std::to_string(n) + "C");
  } else {
    for (int32_t i = 0; i < n; ++i) DoorSendRaw(" ");
  }
  if (LocalDisplay) screen_.GotoXY(static_cast<int>(SatAdd(screen_.WhereX(), n)), screen_.WhereY());
}

void Door::DoorCenter(std::string_view text) {
  std::string_view t = Cut255(text);
  int offset = (80 - static_cast<int>(t.size())) / 2;
  if (AnsiGraphics != 0) {
    DoorSendRaw(std::string{kEsc} + "[");
    DoorSendRaw(std::to_string(offset) + "C");
  } else {
    for (int i = 0; i < offset; ++i) DoorSendRaw(" ");
  }
  if (LocalDisplay) screen_.GotoXY(offset, screen_.WhereY());
  DoorWrite(t);
}

void Door::DoorCenterColor(std::string_view text, PcColor fg, PcColor bg) {
  std::string_view t = Cut255(text);
  int offset = (80 - static_cast<int>(t.size())) / 2;
  if (AnsiGraphics != 0) {
    DoorSendRaw(std::string{kEsc} + "[" + std::to_string(offset) + "C");
  } else {
    for (int i = 0; i < offset; ++i) DoorWrite(" ");
  }
  if (LocalDisplay) screen_.GotoXY(offset, screen_.WhereY());
  DoorColor(fg, bg);
  DoorWrite(t);
  DoorColor(kBlack);
}

void Door::DoorColor(PcColor fg, PcColor bg) {
  if (AnsiGraphics != 1) return;
  if (LocalDisplay) {
    screen_.SetForeground(fg);
    screen_.SetBackground(bg % 8);
  }
  // Foreground codes: the ANSI colour number, and whether it needs bold.
  static const char* const kCode[16] = {"0",  "34", "32", "36", "31", "35", "33", "37",
                                        "30", "34", "32", "36", "31", "35", "33", "37"};
  // The whole sequence in one run: a colour is sent as often as text is.
  // It fits the string's own room, so nothing is allocated.
  std::string seq{kEsc, '['};
  auto add = [&](const char* part) { seq += part; };
  if (fg == 0) {
    add("0");
    BrightOn = 0;
  } else if (fg >= 1 && fg <= 7) {
    if (BrightOn != 0) add("0;");
    add(kCode[fg]);
    BrightOn = 0;
  } else if (fg == 9) {
    // Light blue never switches bold on by itself.
    add(kCode[fg]);
  } else if (fg >= 10 && fg <= 15) {
    if (BrightOn == 0) add("1;");
    add(kCode[fg]);
    BrightOn = 1;
  }
  static const char* const kBack[8] = {"", ";44", ";42", ";46", ";41", ";45", ";43", ";47"};
  if (bg <= kLightGrey) add(kBack[bg]);
  add("m");
  DoorSendRaw(seq);
}

}  // namespace mossgate
