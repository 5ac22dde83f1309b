#include "door/drop_file.h"

#include "base/saturate.h"
#include "door/config.h"
#include "door/door.h"
#include "door/door32.h"
#include "platform/files.h"

namespace mossgate {

namespace {

// Reads a drop file the way the BBS's own tools do: by lines, and where the
// layout asks for it, by single characters (line ends included).
class DropReader {
 public:
  explicit DropReader(const std::string& data) : data_(data) {}

  // A byte 26 ends the text as in DOS files, even with data behind it. All reading checks here
  // first, so the position never moves past it.
  bool Eof() const { return pos_ >= data_.size() || data_[pos_] == '\x1a'; }

  // A single character; line-end bytes come back as themselves. 26 at the end.
  char ReadChar() { return Eof() ? '\x1a' : data_[pos_++]; }

  // CR, LF and CR LF each count as one line end. At the end of the data the result is an empty
  // line, so parsers may read on without checking.
  std::string ReadLine() {
    std::string line;
    while (!Eof() && data_[pos_] != '\r' && data_[pos_] != '\n') {
      // Characters past 255 are dropped but still consumed, so that the next read starts on the
      // next line.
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
  // Only a reference: the string has to outlive the reader.
  const std::string& data_;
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
    // Digits stop counting at this size, which keeps the sum far from overflow; the result is
    // beyond 32767 minutes by then anyway.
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
  // The whole text must be a number: "5400.50" gives 90 minutes, but "." or a trailing blank gives
  // 0.
  if (digits == 0 || i != text.size()) return 0;
  int64_t minutes = seconds / 60;
  return Saturate16(negative ? -minutes : minutes);
}

// Splits at the first blank only: "JANE Q PUBLIC" gives JANE and "Q PUBLIC".
void SplitName(const std::string& field, DropFileValues& v) {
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

DropFileValues ParseGap(const std::string& data) {
  DropReader in(data);
  DropFileValues v;
  char c = 0;
  // The fourth character is the port digit, the 1 of "COM1:"; the ReadLine after it drops the rest
  // of the line.
  for (int i = 0; i < 4; ++i) c = in.ReadChar();
  in.ReadLine();
  v.port = Value16(std::string(1, c));
  v.baud = in.ReadLine();
  in.SkipLines(7);
  std::string line = in.ReadLine();
  size_t i = 0;
  while (i < line.size() && line[i] != ' ' && v.first != "SYSOP") v.first.push_back(line[i++]);
  // The loop stops as soon as the first name spells SYSOP, and whatever follows on the line is
  // then ignored. Otherwise i stands on the blank, which is left out.
  if (v.first != "SYSOP" && i < line.size()) v.last = line.substr(i + 1);
  in.SkipLines(8);
  v.minutes = Value16(in.ReadLine());
  v.ansi = in.ReadLine().substr(0, 2) == "GR" ? 1 : 0;
  v.page_length = Value16(in.ReadLine());
  return v;
}

DropFileValues ParseQbbs(const std::string& data) {
  DropReader in(data);
  DropFileValues v;
  in.SkipLines(3);
  char c = 0;
  for (int i = 0; i < 4; ++i) c = in.ReadChar();
  v.port = Value16(std::string(1, c));
  // Starts right behind the port digit, so the line end before the speed becomes part of it. The
  // second test ends the loop when the data holds no blank.
  for (char b = in.ReadChar(); b != ' ' && !(b == '\x1a' && in.Eof()); b = in.ReadChar()) {
    if (v.baud.size() < 255) v.baud.push_back(b);
  }
  in.ReadLine();
  in.ReadLine();
  v.first = in.ReadLine();
  v.last = in.ReadLine();
  in.ReadLine();
  v.ansi = ParseNumber(in.ReadLine()) != 0 ? 1 : 0;
  in.ReadLine();
  v.minutes = Value16(in.ReadLine());
  return v;
}

DropFileValues ParsePcb14(const std::string& data) {
  DropFileValues v;
  auto byte = [&](size_t off) -> uint8_t { return off < data.size() ? static_cast<uint8_t>(data[off]) : 0; };
  // substr throws when the offset lies past the end, hence the check; a field that is merely cut
  // short is returned as far as it goes.
  auto field = [&](size_t off, size_t len) {
    return off < data.size() ? data.substr(off, len) : std::string();
  };
  v.ansi = byte(11) == 'Y' ? 1 : 0;
  v.baud = field(18, 5);
  SplitName(field(84, 25), v);
  // Low byte first: 44 and 1 make 300. The upper half of the range comes out negative, not
  // saturated.
  v.minutes = static_cast<int16_t>(static_cast<uint16_t>(byte(109) | (byte(110) << 8)));
  v.port = Value16(std::string(1, static_cast<char>(byte(125))));
  return v;
}

DropFileValues ParseWwiv(const std::string& data) {
  DropReader in(data);
  DropFileValues v;
  in.ReadLine();
  v.first = in.ReadLine();
  in.SkipLines(11);
  v.ansi = in.ReadLine() == "1" ? 1 : 0;
  bool port_zero = in.ReadLine() == "0";
  v.minutes = SecondsToMinutes(in.ReadLine());
  in.SkipLines(3);
  v.baud = in.ReadLine();
  std::string port = in.ReadLine();
  v.port = port_zero ? 0 : Value16(port);
  return v;
}

DropFileValues ParseDoor32Drop(const std::string& data) {
  DropFileValues v;
  Door32Values d32 = ParseDoor32(data);
  v.first = d32.name;
  v.minutes = d32.minutes;
  v.ansi = d32.ansi;
  if (d32.comm_type == 1) {
    // Saturated so that a huge handle cannot wrap into a small, valid port number. Comm type 0
    // sets neither field and leaves port 0.
    v.port = Saturate16(d32.handle);
  } else if (Door32Inherited(d32)) {
    v.inherited = d32.handle;
  }
  return v;
}

// Names are in capitals because lookups compare capitals. FindDropFileType hands out pointers into
// this array, and its order is the one the sysop sees.
constexpr DropFileType kTypes[] = {
    {"GAP", "DOOR.SYS", ParseGap},
    {"QBBS", "DORINFO*.DEF", ParseQbbs},
    {"PCB14", "PCBOARD.SYS", ParsePcb14},
    {"WWIV", "CHAIN.TXT", ParseWwiv},
    {kDoor32Type, "DOOR32.SYS", ParseDoor32Drop},
};

}  // namespace

std::span<const DropFileType> DropFileTypes() { return kTypes; }

const DropFileType* FindDropFileType(std::string_view name) {
  std::string word = ConfigWord(name);
  for (const DropFileType& t : kTypes) {
    if (word == t.name) return &t;
  }
  return nullptr;
}

std::string DropFileTypeNames() {
  std::string names;
  for (const DropFileType& t : kTypes) names += std::string(names.empty() ? "" : ", ") + t.name;
  return names;
}

bool DropFileType::NameFits(std::string_view file) const {
  std::string upper = UpperCase(file);
  std::string_view rule = file_name;
  size_t star = rule.find('*');
  if (star == std::string_view::npos) return upper == rule;
  std::string_view head = rule.substr(0, star), tail = rule.substr(star + 1);
  // The length check keeps head and tail from overlapping and the subtraction from going below
  // zero. The star may stand for nothing: DORINFO.DEF fits.
  return upper.size() >= head.size() + tail.size() && upper.compare(0, head.size(), head) == 0 &&
         upper.compare(upper.size() - tail.size(), tail.size(), tail) == 0;
}

std::string DropFileType::SampleName() const {
  std::string_view rule = file_name;
  size_t star = rule.find('*');
  if (star == std::string_view::npos) return std::string(rule);
  return std::string(rule.substr(0, star)) + "1" + std::string(rule.substr(star + 1));
}

DropFileValues ParseDropFile(const std::string& type, const std::string& data) {
  const DropFileType* t = FindDropFileType(type);
  // An unknown type gives the defaults: no name, port 0, 100 minutes.
  return t == nullptr ? DropFileValues{} : t->parse(data);
}

std::string DropFileTypeOfName(const std::string& path) {
  // Without a slash rfind gives npos, and npos + 1 is 0, so the whole path is the name.
  std::string_view name = std::string_view(path).substr(path.rfind('/') + 1);
  for (const DropFileType& t : kTypes) {
    if (t.NameFits(name)) return t.name;
  }
  return std::string();
}

std::string DropFileTypeFor(const std::vector<std::string>& args, const DoorConfig& config) {
  if (config.TypeFromName() && args.size() >= 2 && args[0] == "-D") return DropFileTypeOfName(args[1]);
  return config.drop_file_type;
}

CallerLine CallerLineOf(const DropFileValues& values) {
  // Comes first because a telnet drop file leaves the port at 0, which would otherwise pass for
  // standard input and output.
  if (values.inherited) return {CallerLine::Kind::kDescriptor, *values.inherited};
  if (values.port == 0) return {CallerLine::Kind::kStandardIo, kStandardIoLine};
  return {CallerLine::Kind::kSerialPort, values.port};
}

CallerLine PeekCallerLine(Files& files, const std::vector<std::string>& args,
                          const std::string& config_file) {
  // Answered before any file is read, so a local start needs no configuration here.
  if (LocalParameter(args)) return {CallerLine::Kind::kLocalGame, 0};
  DoorConfig config;
  if (ReadDoorConfig(files, config_file, config) != 0) return {};
  std::string data;
  if (ReadDropFileAnyCase(files, DropFileFor(args, config.drop_file), data) != 0) return {};
  return CallerLineOf(ParseDropFile(DropFileTypeFor(args, config), data));
}

}  // namespace mossgate
