// Keys from the caller and the local keyboard, the two minute clocks and
// the sysop's status line.
#include <string>

#include "base/control_bytes.h"
#include "base/saturate.h"
#include "door/door.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/serial_port.h"

namespace mossgate {

namespace {
constexpr int kScanF5 = 63;
constexpr int kScanF9 = 67;
constexpr int kScanF10 = 68;
constexpr int kScanUp = 72;
constexpr int kScanDown = 80;
constexpr int kScanLeft = 75;
constexpr int kScanRight = 77;
// Clock minutes without activity that end the session.
constexpr int kIdleMinutes = 4;

// Clock minutes from one reading of the minute field to another.
int MinutesFrom(int from, int to) { return to >= from ? to - from : to + 60 - from; }

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The local keyboard's cursor keys, as the arrow keys they are.
int ArrowForScan(int scan) {
  switch (scan) {
    case kScanUp: return kKeyUp;
    case kScanDown: return kKeyDown;
    case kScanLeft: return kKeyLeft;
    case kScanRight: return kKeyRight;
    default: return 0;
  }
}

// An arrow key moves the fleet as the direction digit of its way does.
char DirectionOf(int arrow) {
  switch (arrow) {
    case kKeyUp: return '8';
    case kKeyDown: return '2';
    case kKeyRight: return '6';
    default: return '4';
  }
}
}  // namespace

std::string UpperCase(std::string_view text) {
  std::string s(text);
  for (char& c : s) c = Upper(c);
  return s;
}

bool IsYes(std::string_view answer) { return !answer.empty() && Upper(answer[0]) == 'Y'; }

void Door::Wait() {
  FlushOutput();
  platform_.console.Show(Local());
  platform_.wait.WaitForInput(kWaitSliceMs);
}

bool Door::CallerKeyWaiting() {
  if (LocalMode) return false;
  for (int taken = 0; taken < kCallerBytesPerLook && !caller_keys_.KeyReady() && Line().SerialCharWaiting();
       ++taken) {
    uint8_t b = TakeCallerByte();
    if (b == 227 && !platform_.serial.CarrierPresent()) DoorExit();
    caller_keys_.Feed(b);
  }
  return caller_keys_.KeyReady();
}

bool Door::LocalKeyReady() { return !local_keys_.empty() || platform_.console.KeyReady(); }

Door::InputMark Door::MarkInput() const {
  return {caller_taken_ + platform_.serial.SerialBytesHeld(), local_taken_};
}

uint8_t Door::TakeCallerByte() {
  ++caller_taken_;
  return Line().SerialReadChar();
}

int Door::TakeConsoleKey() {
  ++local_taken_;
  return platform_.console.ReadKey();
}

int Door::ReadLocalKey() {
  if (local_keys_.empty()) return TakeConsoleKey();
  int k = local_keys_.front();
  local_keys_.pop_front();
  return k;
}

bool Door::WatchHeldOutput() {
  if (exiting_) return false;
  LocalConsole& console = platform_.console;
  while (console.KeyReady()) {
    int k = TakeConsoleKey();
    bool extended = k == 0;
    if (extended) k = TakeConsoleKey();
    if (extended && k == kScanF9) DoorExit();
    if (local_keys_.size() + (extended ? 2 : 1) > kHeldLocalKeys) continue;
    if (extended) local_keys_.push_back(0);
    local_keys_.push_back(k);
  }
  // Only what ends the session acts here; a warning that leaves time to
  // play waits for the next wait for a key, as it always has.
  int now = platform_.clock.Minute();
  if (MinutesLeft - MinutesFrom(LastTimeMinute, now) < 1) DoorCheckTime();
  if (MinutesFrom(IdleReferenceMinute, now) >= kIdleMinutes) DoorCheckIdle();
  return true;
}

Door::Key Door::WaitKey() {
  for (;;) {
    DoorCheckTime();
    DoorCheckIdle();
    bool from_line = CallerKeyWaiting();
    if (from_line || LocalKeyReady()) {
      Key key;
      if (from_line) key.code = caller_keys_.TakeKey();
      // A local key wins over the caller's key of the same pass.
      if (LocalKeyReady()) {
        key.local = true;
        key.code = ReadLocalKey();
        if (key.code == 0) {
          key.extended = true;
          key.code = ReadLocalKey();
          if (int arrow = ArrowForScan(key.code)) key.code = arrow;
        }
      }
      return key;
    }
    if (caller_keys_.Pending()) {
      // The rest of an escape sequence comes with its first byte or not at
      // all; a moment's wait tells a lone ESC from a cursor key.
      platform_.wait.WaitForInput(kEscapeWaitMs);
      if (!Line().SerialCharWaiting()) caller_keys_.Flush();
      continue;
    }
    Wait();
  }
}

std::string Door::ReadLineImpl(LineMode mode, int max_length) {
  std::string buffer;
  for (;;) {
    Key key = WaitKey();
    int k = key.code;
    // Sysop keys come only from the local keyboard.
    if (key.local && key.extended) {
      if (k == kScanF5) {
        if (!SysopShellSwitchedOn()) continue;
        DoorShell();
        return "";
      }
      if (k == kScanF9) DoorExit();
      if (k == kScanF10) {
        DoorChat();
        return "";
      }
    }
    if (IsArrowKey(k)) {
      if (mode == LineMode::kCommand) return std::string(1, DirectionOf(k));
      continue;
    }
    // The line's editing keys act below; every other control byte is
    // dropped, never echoed or kept.
    if (!IsControlByte(k) && (mode != LineMode::kMax || static_cast<int>(buffer.size()) < max_length)) {
      char c = static_cast<char>(k);
      DoorWrite(std::string(1, c));
      if (buffer.size() < 255) buffer.push_back(mode == LineMode::kMax ? c : Upper(c));
    }
    if (mode == LineMode::kCommand &&
        ((buffer.size() == 1 && k == '2') || k == '4' || k == '6' || k == '8')) {
      return std::string(1, static_cast<char>(k));
    }
    if (k == 8 && !buffer.empty()) {
      buffer.pop_back();
      DoorWrite("\b");
      DoorWrite(" ");
      DoorWrite("\b");
    }
    if (k == 13) return buffer.empty() ? EmptyInput : buffer;
  }
}

std::string Door::DoorGetLine() { return ReadLineImpl(LineMode::kGetLine, 255); }

std::string Door::DoorReadLine() {
  std::string line = ReadLineImpl(LineMode::kGetLine, 255);
  DoorNewLines(1);
  return line;
}

std::string Door::DoorReadLineMax(int max_length) {
  std::string line = ReadLineImpl(LineMode::kMax, max_length);
  DoorNewLines(1);
  return line;
}

std::string Door::DoorReadCommand() {
  std::string line = ReadLineImpl(LineMode::kCommand, 255);
  DoorNewLines(1);
  return line;
}

void Door::WaitAnyKey() { WaitKey(); }

void Door::DoorPause() {
  DoorColor(kLightMagenta);
  DoorWrite("Press any key to continue...");
  WaitAnyKey();
}

void Door::DoorMore() {
  DoorColor(kLightMagenta);
  DoorWrite("-More-");
  WaitAnyKey();
  DoorNewLines(1);
}

void Door::DoorCheckTime() {
  CheckCarrier();
  int now = platform_.clock.Minute();
  if (now != LastTimeMinute) {
    MinutesLeft = Saturate16(int64_t{MinutesLeft} - MinutesFrom(LastTimeMinute, now));
    if (MinutesLeft < 6) {
      DoorNewLines(1);
      DoorWrite("\a*** WARNING, ONLY ");
      DoorWriteNum(MinutesLeft);
      DoorWriteLn(" MINUTES LEFT ***");
    }
  }
  if (MinutesLeft < 1) {
    DoorWriteLn("\a*** YOU ARE OUT OF TIME ***");
    DoorExit();
  }
  LastTimeMinute = now;
}

void Door::DoorCheckIdle() {
  IdleCheckMinute = platform_.clock.Minute();
  if (MinutesFrom(IdleReferenceMinute, IdleCheckMinute) >= kIdleMinutes) {
    // A line whose carrier never drops (a port without modem lines, or a
    // modem that keeps it on) may have nobody on it at all.
    if (!LocalMode && caller_taken_ == 0 && platform_.tell_sysop) {
      platform_.tell_sysop("mossgate: nothing came from the caller's line" +
                           (ComPort > 0 ? " (COM" + std::to_string(ComPort) + ")" : std::string()) + " in " +
                           std::to_string(kIdleMinutes) + " minutes: the session ended as idle");
    }
    DoorWriteLn("*** KEYBOARD TIME EXPIRED ***");
    DoorExit();
  }
}

void Door::DoorStatusLine() {
  Screen& screen = Local();
  screen.ClearWindow();
  screen.SetWindow(1, 25, 80, 25);
  screen.SetBackground(kBlue);
  screen.SetForeground(kLightCyan);
  screen.ClearWindow();
  screen.GotoXY(3, 1);
  screen.Write(DoorName);
  screen.GotoXY((60 - static_cast<int>(CallerName.size())) / 2, 1);
  screen.SetForeground(kLightBlue);
  screen.Write("->");
  screen.SetForeground(kWhite);
  screen.Write(CallerName);
  screen.SetForeground(kLightBlue);
  screen.Write("<-");
  // Only the keys that work: F5 is there only when the sysop has switched
  // the shell on and the door can run it.
  bool shell = SysopShellSwitchedOn() && platform_.run_shell;
  screen.GotoXY(shell ? 50 : 58, 1);
  screen.SetForeground(kYellow);
  screen.Write(shell ? "F5-Dos  F9-Kick Off  F10-Chat" : "F9-Kick Off  F10-Chat");
  screen.SetBackground(kBlack);
  screen.SetWindow(1, 1, 80, 24);
}

}  // namespace mossgate
