// The error log and the one way a session ends.
#include <cstring>
#include <string>

#include "door/door.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/program_exit.h"
#include "platform/serial_port.h"

namespace mossgate {

void Door::AppendErrorLog(const std::string& line) {
  int err = platform_.files.Append(kErrorLog, line + "\r\n");
  if (err != 0) FatalIoError(err, kErrorLog);
}

namespace {
std::string ErrorLogLine(LogCode code, const std::string& subject) {
  return "ERROR:" + std::to_string(static_cast<int>(code)) + "   Invoving: " + subject;
}
}  // namespace

void Door::DoorLogError(LogCode code, const std::string& subject) {
  AppendErrorLog(ErrorLogLine(code, subject));
}

void Door::DoorStopWithError(LogCode code, const std::string& subject) {
  DoorLogError(code, subject);
  throw ProgramExit{1};
}

void Door::ReportFileFailure(int error, const std::string& file) {
  std::string reason = std::strerror(error);
  std::string line = "*** A disk error ends the game (" + reason + "). Please tell the SysOp. ***";
  // Unchecked, as the goodbye: the carrier may be gone already.
  DoorSendRaw("\r\n" + line + "\r\n");
  LocalNewLine();
  LocalWrite(line);
  LocalNewLine();
  std::string told = "mossgate: " + file + ": " + reason + "; the session was ended";
  if (file != kErrorLog) {
    int err =
        platform_.files.Append(kErrorLog, ErrorLogLine(LogCode::kFileFailure, file + ": " + reason) + "\r\n");
    if (err != 0) told += std::string(" (nor could ") + kErrorLog + " take it: " + std::strerror(err) + ")";
  }
  if (platform_.tell_sysop) platform_.tell_sysop(told);
}

void Door::CloseLine() {
  // Nothing the watch of the line's waits does would reach anyone now;
  // a line that takes nothing gives the rest up.
  exiting_ = true;
  FlushOutput();
  if (platform_.serial.IsOpen()) platform_.serial.SerialClose();
}

void Door::DoorExit() {
  // Nothing below can call DoorExit again; a second call only unwinds.
  if (exiting_) throw ProgramExit{0};
  exiting_ = true;
  SerialPort& serial = Line();
  auto say = [&](std::string_view text) {
    DoorSendRaw(text);
    if (LocalDisplay) LocalWrite(text);
  };
  if (!LocalMode && !serial.CarrierPresent()) {
    Local().Write("*** CARRIER LOST ***");
    LocalNewLine();
  }
  DoorColor(kWhite);
  DoorColor(kLightRed);
  say("Closing Door . . .");
  // Told before each step that takes a while, as they come.
  FlushOutput();
  if (save_game) save_game();
  say(" . ");
  FlushOutput();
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
  CloseLine();
  Local().SetWindow(1, 1, 80, 25);
  Local().GotoXY(1, 25);
  LocalNewLine();
  LocalNewLine();
  platform_.console.Show(Local());
  throw ProgramExit{0};
}

}  // namespace mossgate
