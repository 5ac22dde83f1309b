// The error log and the one way a session ends.
#include <string>

#include "door/door.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/program_exit.h"
#include "platform/serial_port.h"

namespace mossgate {

void Door::AppendErrorLog(const std::string& line) {
  int err = platform_.files.Append("MOSSGATE.ERR", line + "\r\n");
  if (err != 0) FatalIoError(err);
}

void Door::DoorLogError(int code, const std::string& subject, bool halt) {
  AppendErrorLog("ERROR:" + std::to_string(code & 0xFF) + "   Invoving: " + subject);
  if (halt) throw ProgramExit{1};
}

void Door::DoorExit() {
  // Nothing below can call DoorExit again; a second call only unwinds.
  if (exiting_) throw ProgramExit{0};
  exiting_ = true;
  SerialPort& serial = platform_.serial;
  auto say = [&](std::string_view text) {
    DoorSendRaw(text);
    if (LocalDisplay) LocalWrite(text);
  };
  if (!LocalMode && !serial.CarrierPresent()) {
    screen_.Write("*** CARRIER LOST ***");
    LocalNewLine();
  }
  DoorColor(kWhite);
  DoorColor(kLightRed);
  say("Closing Door . . .");
  if (save_game) save_game();
  say(" . ");
  if (write_bulletins) write_bulletins(AnsiBulletinPath, PlainBulletinPath);
  if (release_game) release_game();
  DoorColor(kLightGreen);
  say("Slam! Crash! Bang!  (Click) ");
  DoorNewLines(1);
  DoorColor(kLightCyan);
  say("Now Loading ");
  DoorColor(kLightBlue);
  say(BbsName);
  DoorColor(kLightCyan);
  say(", Please Wait . . .");
  if (serial.IsOpen()) serial.SerialClose();
  screen_.SetWindow(1, 1, 80, 25);
  screen_.GotoXY(1, 25);
  LocalNewLine();
  LocalNewLine();
  platform_.console.Show(screen_);
  throw ProgramExit{0};
}

}  // namespace mossgate
