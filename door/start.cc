// Opening the door session: configuration, drop files, the local name
// prompt and the sysop-may-watch question.
#include <cerrno>
#include <cstring>
#include <string>

#include "base/control_bytes.h"
#include "door/caller_charset.h"
#include "door/config.h"
#include "door/door.h"
#include "door/door32.h"
#include "door/drop_file.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/hangup.h"
#include "platform/program_exit.h"
#include "platform/serial_port.h"

namespace mossgate {

CallerLine Door::ReadDropFile() {
  std::string data;
  int err = ReadDropFileAnyCase(platform_.files, DropFilePath, data);
  if (err != 0) {
    // The status stays the error number; the sysop learns which file and
    // why, on the shell and in the log.
    std::string why = DropFilePath + ": " + std::strerror(err);
    if (platform_.tell_sysop) platform_.tell_sysop("mossgate: cannot read the drop file " + why);
    try {
      DoorLogError(LogCode::kDropFileRead, why);
    } catch (const ProgramExit&) {
      // An error log that cannot be written either changes nothing here.
    }
    FatalIoError(err);
  }
  DropFileValues v = ParseDropFile(DropFileType, data);
  ComPort = v.port;
  BaudText = v.baud;
  AnsiGraphics = v.ansi;
  MinutesLeft = v.minutes;
  PageLength = v.page_length;
  CallerName = UpperCase(WithoutControlBytes(v.last.empty() ? v.first : v.first + " " + v.last));
  return CallerLineOf(v);
}

std::string Door::LocalPromptName() {
  LocalConsole& console = platform_.console;
  if (!console.HasKeyboard()) {
    // A cron job or a script: waiting for a name nobody can type would
    // hang it.
    if (platform_.tell_sysop) {
      platform_.tell_sysop("mossgate: a local game needs a terminal on standard input and output");
    }
    throw ProgramExit{2};
  }
  for (;;) {
    Local().Write("Enter your Name: ");
    std::string name;
    for (;;) {
      // SIGHUP or SIGTERM: the terminal is gone or the BBS wants the node.
      if (HangupRequested()) DoorExit();
      if (!console.KeyReady()) {
        console.Show(Local());
        platform_.wait.WaitForInput(kWaitSliceMs);
        continue;
      }
      int k = console.ReadKey();
      if (k == 0) {
        console.ReadKey();
        continue;
      }
      if (k == 13) break;
      // Esc, Ctrl-C or Ctrl-D: the sysop would rather not play after all.
      if (k == 27 || k == 3 || k == 4) {
        Local().Write("\r\n");
        console.Show(Local());
        throw ProgramExit{0};
      }
      if (k == 8) {
        if (!name.empty()) {
          name.pop_back();
          Local().Write("\b \b");
        }
        continue;
      }
      if (IsControlByte(k) || name.size() >= 255) continue;
      name.push_back(static_cast<char>(k));
      Local().Put(static_cast<uint8_t>(k));
    }
    Local().Write("\r\n");
    // An empty name would match an empty player slot.
    if (name.find_first_not_of(' ') != std::string::npos) return UpperCase(name);
  }
}

void Door::StopForUnknownType(const DoorConfig& config) {
  std::string told, logged;
  if (!config.TypeFromName()) {
    told = std::string(kConfigFile) + " line 6 names the drop-file type '" + config.drop_file_type +
           "', which the door does not read";
    logged = "LINE 6 NAMES NO DROP-FILE TYPE (" + config.drop_file_type + ")";
  } else if (platform_.args.size() >= 2 && platform_.args[0] == "-D") {
    told = "the name of the drop file " + DropFilePath + " gives no drop-file type (" + kConfigFile +
           " line 6 leaves the type to it)";
    logged = "ITS NAME GIVES NO DROP-FILE TYPE";
  } else {
    told = std::string(kConfigFile) + " line 6 leaves the drop-file type to the name given with -D PATH, " +
           "and the door was started without one";
    logged = "NO -D PATH FOR LINE 6 (" +
             (config.drop_file_type.empty() ? std::string("EMPTY") : config.drop_file_type) + ")";
  }
  if (platform_.tell_sysop) {
    platform_.tell_sysop("mossgate: " + told + "; the drop file " + DropFilePath +
                         " was not read. Line 6 takes " + DropFileTypeNames() + ", or AUTO with -D PATH");
  }
  DoorStopWithError(LogCode::kDropFileName, UpperCase(DropFilePath + " NOT READ: " + logged));
}

void Door::OpenSerialLine() {
  SerialPort& serial = Line();
  std::string port = "COM" + std::to_string(ComPort);
  if (ComPort == 1 || ComPort == 2) serial.SerialOpen(ComPort);
  if (!serial.IsOpen()) {
    // Nobody can be reached: a failure, not a caller who hung up.
    int status = 1;
    std::string why = port;
    std::string told = "the drop file " + DropFilePath + " names " + port + "; the door has COM1 and COM2";
    if (ComPort == 1 || ComPort == 2) {
      why.append(" ").append(serial.OpenFailure());
      told = std::string("cannot open ").append(why).append(" (MOSSGATE_COM").append(std::to_string(ComPort));
      told.append(" names another device)");
      if (serial.OpenError() != 0) status = serial.OpenError();
    }
    if (platform_.tell_sysop) platform_.tell_sysop("mossgate: " + told + "; the session was not started");
    DoorLogError(LogCode::kSerialPort, why);
    throw ProgramExit{status};
  }
  // The modem may raise its carrier a moment after DTR comes on; a line
  // that never does has no caller, and the session ends as a lost carrier.
  for (int waited = 0; !serial.CarrierPresent(); waited += kWaitSliceMs) {
    if (HangupRequested()) DoorExit();
    if (waited >= kCarrierWaitMs) {
      if (platform_.tell_sysop) {
        platform_.tell_sysop("mossgate: " + port + " raised no carrier within " +
                             std::to_string(kCarrierWaitMs / 1000) + " seconds: no caller is on it");
      }
      DoorLogError(LogCode::kSerialPort, port + " NO CARRIER");
      return;
    }
    platform_.wait.WaitForInput(kWaitSliceMs);
  }
}

void Door::DoorReadConfig(const std::string& config_file, DoorConfig& config) {
  int err = ReadDoorConfig(platform_.files, config_file, config);
  if (err == 0) return;
  if (platform_.tell_sysop) {
    std::string folder = platform_.folder.empty() ? std::string("this folder") : platform_.folder;
    platform_.tell_sysop(
        "mossgate: " + folder + " is no game folder: " + config_file + " " +
        (err == ENOENT ? std::string("is missing") : "cannot be read: " + std::string(std::strerror(err))) +
        ". Start the door in its game folder, or set one up with: mossgate init DIR");
  }
  DoorStopWithError(LogCode::kConfigFile, config_file);
}

bool Door::ProbeCallerUtf8() {
  // Back to the first column, é in UTF-8, and the question.
  DoorSendRaw("\r\xc3\xa9\x1b[6n");
  const int64_t deadline = platform_.clock.MonotonicMs() + kCharsetProbeMs;
  std::string reply;
  int column = 0;
  for (;;) {
    while (column == 0 && Line().SerialCharWaiting()) {
      uint8_t b = TakeCallerByte();
      if (b == 227 && !platform_.serial.CarrierPresent()) DoorExit();
      // A report is a dozen bytes; what came before it is not kept.
      if (reply.size() >= 32) reply.erase(0, 16);
      reply.push_back(static_cast<char>(b));
      if (b == 'R') column = ReportedColumn(reply);
    }
    int64_t left = deadline - platform_.clock.MonotonicMs();
    if (column != 0 || left <= 0) break;
    platform_.wait.WaitForInput(static_cast<int>(left < kWaitSliceMs ? left : kWaitSliceMs));
  }
  // The probe's two glyphs go again.
  DoorSendRaw("\r\x1b[K");
  return column == 2;
}

void Door::DoorStart(const std::string& door_name, const std::string& config_file) {
  LocalDisplay = true;
  Local().SetForeground(kLightGrey);
  BytesSent = 0;
  LastTimeMinute = IdleCheckMinute = IdleReferenceMinute = platform_.clock.Minute();
  DoorName = door_name;

  DoorConfig config;
  DoorReadConfig(config_file, config);
  BbsName = config.bbs_name;
  SysopName = config.sysop_name;
  PlainBulletinPath = config.plain_bulletin;
  AnsiBulletinPath = config.ansi_bulletin;
  DropFileType = DropFileTypeFor(platform_.args, config);
  DropFilePath = DropFileFor(platform_.args, config.drop_file);

  MinutesLeft = 100;
  if (LocalParameter(platform_.args)) {
    // A plain console shows the plain game: the map in letters, no colour.
    AnsiGraphics = platform_.console.ShowsAnsi() ? 1 : 0;
    LocalMode = true;
    CallerName = LocalPromptName();
  } else {
    if (FindDropFileType(DropFileType) == nullptr) StopForUnknownType(config);
    CallerLine line = ReadDropFile();
    if (CallerName.find_first_not_of(' ') == std::string::npos) {
      // Without a name the caller would match an empty slot; stop before
      // the game is touched.
      std::string why = DropFilePath + " GIVES NO CALLER NAME";
      Local().Write("The drop file " + DropFilePath + " gives no caller name; the door cannot start.\r\n");
      platform_.console.Show(Local());
      DoorStopWithError(LogCode::kDropFileName, why);
    }
    LocalMode = false;
    if (line.kind == CallerLine::Kind::kSerialPort) {
      OpenSerialLine();
    } else {
      // A handed-over descriptor, or standard input and output for a drop
      // file that says local: the caller is there, never at the console.
      platform_.serial.SerialOpenInherited(line.number);
    }
  }
  // A drop file with no time left would leave the caller without a limit
  // until the login; the 100 minutes hold from the start instead.
  if (MinutesLeft < 1) MinutesLeft = 100;
  if (AnsiGraphics != 0) {
    DoorSendRaw("\x1b[0m");
    BrightOn = 0;
  }
  if (!LocalMode) {
    CallerCharset charset = ChooseCallerCharset(
        platform_.charset, platform_.getenv ? platform_.getenv(kCharsetVariable) : "", config.charset);
    // Only an ANSI terminal is asked: the question is an ANSI sequence.
    if (charset == CallerCharset::kAuto) {
      charset = AnsiGraphics != 0 && ProbeCallerUtf8() ? CallerCharset::kUtf8 : CallerCharset::kCp437;
    }
    SetCallerUtf8(charset == CallerCharset::kUtf8);
  }
  if (!LocalMode) {
    DoorWrite("Do you want the SysOp to View your game? (Y/N) ");
    std::string answer = DoorReadLineMax(1);
    if (!answer.empty() && (answer[0] == 'N' || answer[0] == 'n')) {
      LocalDisplay = false;
      Local().ClearWindow();
    } else {
      LocalDisplay = true;
    }
  } else {
    LocalDisplay = true;
  }
}

}  // namespace mossgate
