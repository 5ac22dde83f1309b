// Sysop chat and shell.
#include <string>
#include <string_view>

#include "door/door.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/serial_port.h"

namespace mossgate {

namespace {

constexpr size_t kChatWordMax = 30;
constexpr int kChatWrapColumn = 75;
constexpr PcColor kSysopColor = kWhite;
constexpr PcColor kCallerColor = kYellow;
constexpr int kShellLookMs = 50;
const char kSysopShellSwitch[] = "MOSSGATE_SYSOP_SHELL";

}  // namespace

void Door::DoorChat() {
  if (!LocalDisplay) return;
  std::string word;
  bool sysop_last = true;
  bool done = false;
  auto add = [&word](char c) {
    if (word.size() < kChatWordMax) word.push_back(c);
  };

  DoorNewLines(2);
  DoorWriteLn("     You are now chatting with the Sysop!");
  LocalWrite("            Press <ESC> to Exit");
  DoorNewLines(1);
  DoorColor(kSysopColor);
  DoorNewLines(2);
  while (!done) {
    bool idle = true;
    if (LocalKeyReady()) {
      idle = false;
      int k = ReadLocalKey();
      if (k == 0) k = ReadLocalKey();
      if (k == 27) {
        done = true;
      } else if (k == 13) {
        DoorNewLines(1);
        word.clear();
      } else if (k == 8) {
        DoorWrite("\b");
        DoorWrite(" ");
        DoorWrite("\b");
        if (!word.empty()) word.pop_back();
      } else {
        if (!sysop_last) DoorColor(kSysopColor);
        sysop_last = true;
        char c = static_cast<char>(k);
        DoorWrite(std::string(1, c));
        add(c);
        if (c == ' ') word.clear();
      }
    }
    if (!LocalMode && Line().SerialCharWaiting()) {
      idle = false;
      char c = static_cast<char>(TakeCallerByte());
      if (sysop_last) DoorColor(kCallerColor);
      sysop_last = false;
      if (c == 13) {
        DoorNewLines(1);
        word.clear();
      } else if (c == ' ') {
        word.clear();
        DoorWrite(" ");
      } else if (c == 8 || c == 127) {
        // DEL is what most of today's clients send for Backspace.
        DoorWrite("\b \b");
        if (!word.empty()) word.pop_back();
      } else {
        // ESC too: only the sysop ends the chat.
        DoorWrite(std::string(1, c));
        add(c);
      }
    }
    if (Local().WhereX() > kChatWrapColumn && !word.empty()) {
      for (size_t i = 0; i < word.size(); ++i) DoorWrite("\b \b");
      DoorNewLines(1);
      DoorWrite(word);
      word.clear();
    }
    if (word.size() == kChatWordMax) word.erase(0, 1);
    // A caller who is gone, or a BBS that asks the door to stop, ends the
    // session now rather than at the sysop's next key, even while the
    // caller sends without pause.
    if (!done) CheckCarrier();
    if (idle && !done) Wait();
  }
}

bool Door::SysopShellSwitchedOn() const {
  return platform_.getenv && platform_.getenv(kSysopShellSwitch) == "1";
}

void Door::DoorShell() {
  DoorNewLines(2);
  DoorWrite("The Sysop has exited to Dos, Please wait...");
  platform_.console.Show(Local());
  platform_.console.Suspend();
  if (platform_.run_shell) {
    // The line keeps moving meanwhile: what the caller types is queued and
    // the rest of the text above goes out.
    platform_.run_shell([this] {
      if (!LocalMode && Line().CarrierPresent()) {
        platform_.serial.Delay(kShellLookMs);
      } else {
        platform_.clock.DelayMs(kShellLookMs);
      }
    });
  }
  platform_.console.Resume();
  DoorNewLines(1);
  DoorWriteLn("Thank you for waiting.");
  DoorNewLines(1);
  DoorStatusLine();
}

}  // namespace mossgate
