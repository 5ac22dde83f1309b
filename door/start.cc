// Opening the door session: configuration, drop files, the local name
// prompt and the sysop-may-watch question.
#include <cerrno>
#include <string>

#include "door/door.h"
#include "door/door32.h"
#include "door/serial/serial_port.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/hangup.h"
#include "platform/program_exit.h"
#include "state/saturate.h"

namespace mossgate {

std::vector<std::string> SplitTextLines(std::string_view data) {
  return SplitLines(data.substr(0, data.find('\x1a')));
}

std::vector<std::string> SplitLines(std::string_view data) {
  std::vector<std::string> lines;
  size_t i = 0;
  while (i < data.size()) {
    size_t j = i;
    while (j < data.size() && data[j] != '\r' && data[j] != '\n') ++j;
    lines.emplace_back(data.substr(i, std::min<size_t>(j - i, 255)));
    if (j < data.size() && data[j] == '\r') ++j;
    if (j < data.size() && data[j] == '\n') ++j;
    i = j;
  }
  return lines;
}

namespace {

// Reads a drop file the way the BBS's own tools do: by lines, and where the
// layout asks for it, by single characters (line ends included).
class DropReader {
 public:
  explicit DropReader(std::string data) : data_(std::move(data)) {}

  bool Eof() const { return pos_ >= data_.size() || data_[pos_] == '\x1a'; }

  // A single character; line-end bytes come back as themselves. 26 at the end.
  char ReadChar() { return Eof() ? '\x1a' : data_[pos_++]; }

  std::string ReadLine() {
    std::string line;
    while (!Eof() && data_[pos_] != '\r' && data_[pos_] != '\n') {
      if (line.size() < 255) line.push_back(data_[pos_]);
      ++pos_;
    }
    if (!Eof() && data_[pos_] == '\r') ++pos_;
    if (!Eof() && data_[pos_] == '\n') ++pos_;
    return line;
  }

  void SkipLines(int n) {
    for (int i = 0; i < n; ++i) ReadLine();
  }

 private:
  std::string data_;
  size_t pos_ = 0;
};

// The number the whole text forms after its leading blanks, else 0.
int16_t Value16(const std::string& text) { return Saturate16(ParseNumber(text)); }

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Seconds that may carry a fraction, as whole minutes.
int16_t SecondsToMinutes(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t seconds = 0;
  size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    if (seconds < 100000000000LL) seconds = seconds * 10 + (text[i] - '0');
    ++i;
    ++digits;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      ++i;
      ++digits;
    }
  }
  if (digits == 0 || i != text.size()) return 0;
  int64_t minutes = seconds / 60;
  return Saturate16(negative ? -minutes : minutes);
}

struct DropValues {
  std::string first, last;
};

void SplitName(const std::string& field, DropValues& v) {
  std::string name = TrimRight(field);
  if (name == "SYSOP") {
    v.first = name;
    return;
  }
  size_t space = name.find(' ');
  if (space == std::string::npos) {
    v.first = name;
  } else {
    v.first = name.substr(0, space);
    v.last = name.substr(space + 1);
  }
}

}  // namespace

void Door::ReadDropFile() {
  std::string data;
  int err = ReadDropFileAnyCase(platform_.files, DropFilePath, data);
  if (err != 0) FatalIoError(err);
  DropReader in(data);
  DropValues v;
  if (DropFileType == "GAP") {
    char c = 0;
    for (int i = 0; i < 4; ++i) c = in.ReadChar();
    in.ReadLine();
    ComPort = Value16(std::string(1, c));
    BaudText = in.ReadLine();
    in.SkipLines(7);
    std::string line = in.ReadLine();
    size_t i = 0;
    while (i < line.size() && line[i] != ' ' && v.first != "SYSOP") v.first.push_back(line[i++]);
    if (v.first != "SYSOP" && i < line.size()) v.last = line.substr(i + 1);
    in.SkipLines(8);
    MinutesLeft = Value16(in.ReadLine());
    AnsiGraphics = in.ReadLine().substr(0, 2) == "GR" ? 1 : 0;
    PageLength = Value16(in.ReadLine());
  } else if (DropFileType == "QBBS") {
    in.SkipLines(3);
    char c = 0;
    for (int i = 0; i < 4; ++i) c = in.ReadChar();
    ComPort = Value16(std::string(1, c));
    BaudText.clear();
    for (char b = in.ReadChar(); b != ' ' && !(b == '\x1a' && in.Eof()); b = in.ReadChar()) {
      if (BaudText.size() < 255) BaudText.push_back(b);
    }
    in.ReadLine();
    in.ReadLine();
    v.first = in.ReadLine();
    v.last = in.ReadLine();
    in.ReadLine();
    AnsiGraphics = ParseNumber(in.ReadLine()) != 0 ? 1 : 0;
    in.ReadLine();
    MinutesLeft = Value16(in.ReadLine());
    PageLength = 23;
  } else if (DropFileType == "PCB14") {
    auto byte = [&](size_t off) -> uint8_t {
      return off < data.size() ? static_cast<uint8_t>(data[off]) : 0;
    };
    auto field = [&](size_t off, size_t len) {
      return off < data.size() ? data.substr(off, len) : std::string();
    };
    AnsiGraphics = byte(11) == 'Y' ? 1 : 0;
    BaudText = field(18, 5);
    SplitName(field(84, 25), v);
    MinutesLeft = static_cast<int16_t>(static_cast<uint16_t>(byte(109) | (byte(110) << 8)));
    ComPort = Value16(std::string(1, static_cast<char>(byte(125))));
    PageLength = 23;
  } else if (DropFileType == "WWIV") {
    in.ReadLine();
    v.first = in.ReadLine();
    in.SkipLines(11);
    AnsiGraphics = in.ReadLine() == "1" ? 1 : 0;
    bool port_zero = in.ReadLine() == "0";
    MinutesLeft = SecondsToMinutes(in.ReadLine());
    in.SkipLines(3);
    BaudText = in.ReadLine();
    std::string port = in.ReadLine();
    ComPort = port_zero ? 0 : Value16(port);
  } else if (DropFileType == kDoor32Type) {
    Door32Values d32 = ParseDoor32(data);
    v.first = d32.name;
    MinutesLeft = d32.minutes;
    AnsiGraphics = d32.ansi;
    PageLength = 23;
    if (d32.comm_type == 0) {
      ComPort = 0;
    } else if (d32.comm_type == 1) {
      ComPort = Saturate16(d32.handle);
    } else {
      InheritedLine = d32.handle;
    }
  }
  CallerName = UpperCase(v.last.empty() ? v.first : v.first + " " + v.last);
}

std::string Door::LocalPromptName() {
  LocalConsole& console = platform_.console;
  for (;;) {
    screen_.Write("Enter your Name: ");
    std::string name;
    for (;;) {
      // SIGHUP or SIGTERM: the terminal is gone or the BBS wants the node.
      if (HangupRequested()) DoorExit();
      if (!console.KeyReady()) {
        console.Show(screen_);
        platform_.wait.WaitForInput(kWaitSliceMs);
        continue;
      }
      int k = console.ReadKey();
      if (k == 0) {
        console.ReadKey();
        continue;
      }
      if (k == 13) break;
      if (k == 8) {
        if (!name.empty()) {
          name.pop_back();
          screen_.Write("\b \b");
        }
        continue;
      }
      if (k < 32 || name.size() >= 255) continue;
      name.push_back(static_cast<char>(k));
      screen_.Put(static_cast<uint8_t>(k));
    }
    screen_.Write("\r\n");
    // An empty name would match an empty player slot.
    if (name.find_first_not_of(' ') != std::string::npos) return UpperCase(name);
  }
}

void Door::DoorStart(const std::string& door_name, const std::string& config_file) {
  LocalDisplay = true;
  screen_.SetForeground(7);
  BytesSent = 0;
  LastTimeMinute = IdleCheckMinute = IdleReferenceMinute = platform_.clock.Minute();
  DoorName = door_name;

  std::string config;
  if (platform_.files.Read(config_file, config) != 0) DoorLogError(1, config_file, true);
  std::vector<std::string> lines = SplitTextLines(config);
  lines.resize(6);
  BbsName = lines[0];
  SysopName = lines[1];
  DropFilePath = lines[2];
  PlainBulletinPath = lines[3];
  AnsiBulletinPath = lines[4];
  DropFileType = lines[5];
  DropFilePath = DropFileFor(platform_.args, DropFilePath);

  MinutesLeft = 100;
  if (LocalParameter(platform_.args)) {
    AnsiGraphics = 1;
    LocalMode = true;
    CallerName = LocalPromptName();
  } else {
    ReadDropFile();
    if (CallerName.find_first_not_of(' ') == std::string::npos) {
      // Without a name the caller would match an empty slot; stop before
      // the game is touched.
      std::string why = DropFilePath + " GIVES NO CALLER NAME";
      screen_.Write("The drop file " + DropFilePath + " gives no caller name; the door cannot start.\r\n");
      platform_.console.Show(screen_);
      DoorLogError(3, why, false);
      throw ProgramExit{1};
    }
    if (InheritedLine) {
      platform_.serial.SerialOpenInherited(*InheritedLine);
      LocalMode = false;
    } else if (ComPort == 0) {
      LocalMode = true;
    } else {
      // A port the driver cannot open leaves no line: the session ends at
      // the first write as if the carrier were lost. Say why in the log.
      if (ComPort != 1 && ComPort != 2) DoorLogError(25, "COM" + std::to_string(ComPort), false);
      platform_.serial.SerialOpen(ComPort);
      if ((ComPort == 1 || ComPort == 2) && !platform_.serial.IsOpen()) {
        DoorLogError(25, "COM" + std::to_string(ComPort) + " " + platform_.serial.OpenFailure(), false);
      }
      LocalMode = false;
    }
  }
  if (MinutesLeft < 1) DeferTimeLimit = true;
  if (AnsiGraphics != 0) {
    DoorSendRaw("\x1b[0m");
    BrightOn = 0;
  }
  if (!LocalMode) {
    DoorWrite("Do you want the SysOp to View your game? (Y/N) ");
    std::string answer = DoorReadLineMax(1);
    if (!answer.empty() && (answer[0] == 'N' || answer[0] == 'n')) {
      LocalDisplay = false;
      screen_.ClearWindow();
    } else {
      LocalDisplay = true;
    }
  } else {
    LocalDisplay = true;
  }
}

}  // namespace mossgate
