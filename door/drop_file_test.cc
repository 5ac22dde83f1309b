#include "door/drop_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "door/config.h"
#include "door/door.h"
#include "testing/fakes.h"

namespace mossgate {
namespace {

std::string Join(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

// Only the comm type and the handle vary, as they alone decide the caller's line in this layout.
std::string Door32(const std::string& comm, const std::string& handle) {
  return Join({comm, handle, "38400", "Some BBS 1.0", "7", "Jane", "Alias", "20", "42", "1", "3"});
}

// A DOOR.SYS of 21 lines, the last one the GAP layout reads. The port is taken from the fourth
// character of the first line, so "COM0:" means port 0.
std::string Gap(const std::string& port) {
  std::vector<std::string> l(21, "x");
  l[0] = port;
  l[9] = "JANE";
  return Join(l);
}

// Each row gives a drop file and parameters with the kind and number they must lead to. The two
// telnet rows show that -1 from a host stays a descriptor, although kStandardIoLine has the same
// value.
TEST(PeekCallerLine, SaysBeforeTheDoorOpensWhereTheCallerIs) {
  using Kind = CallerLine::Kind;
  struct Case {
    const char* what;
    std::string type, drop;
    std::vector<std::string> args;
    Kind kind;
    int number;
  } cases[] = {
      {"telnet with a socket", "DOOR32", Door32("2", "9"), {}, Kind::kDescriptor, 9},
      {"telnet without one", "DOOR32", Door32("2", "-1"), {}, Kind::kDescriptor, -1},
      {"through -D and another case",
       "DOOR32",
       Door32("2", "4"),
       {"-D", "/n1/DOOR32.SYS"},
       Kind::kDescriptor,
       4},
      {"serial", "DOOR32", Door32("1", "2"), {}, Kind::kSerialPort, 2},
      {"DOOR32.SYS comm type 0", "DOOR32", Door32("0", "0"), {}, Kind::kStandardIo, kStandardIoLine},
      {"DOOR.SYS COM0:", "GAP", Gap("COM0:"), {}, Kind::kStandardIo, kStandardIoLine},
      {"DOOR.SYS COM1:", "GAP", Gap("COM1:"), {}, Kind::kSerialPort, 1},
      // An unknown type reads no port, and DoorStart then stops for want of
      // a name; until then the caller may be on the terminal.
      {"an unknown type", "NOSUCH", Gap("COM1:"), {}, Kind::kStandardIo, kStandardIoLine},
      {"the local parameter", "DOOR32", Door32("2", "9"), {"/L"}, Kind::kLocalGame, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::FakeFiles files;
    files.files["MOSSGATE.CFG"] = Join({"BBS", "Sysop", "drop.sys", "B", "B", c.type});
    files.files["drop.sys"] = c.drop;
    // Stored in lower case, so the row that asks for /n1/DOOR32.SYS finds it only through the
    // search that ignores case.
    files.files["/n1/door32.sys"] = c.drop;
    CallerLine line = PeekCallerLine(files, c.args, "MOSSGATE.CFG");
    EXPECT_EQ(line.kind, c.kind);
    EXPECT_EQ(line.number, c.number);
    for (const std::string& entry : files.log) {
      // rfind with position 0 looks only at the start of the entry, so this asks whether it begins
      // with "read ".
      EXPECT_EQ(entry.rfind("read ", 0), 0u) << "only reads: " << entry;
    }
  }
  // Nothing to go by.
  testing::FakeFiles empty;
  // With no configuration the peek stops at its first read, and the next check makes sure it
  // created nothing.
  EXPECT_EQ(PeekCallerLine(empty, {}, "MOSSGATE.CFG").kind, Kind::kUnknown);
  EXPECT_TRUE(empty.files.empty());
  testing::FakeFiles no_drop;
  no_drop.files["MOSSGATE.CFG"] = Join({"BBS", "Sysop", "drop.sys", "B", "B", "GAP"});
  // The configuration is there but the drop file it names is not, which must also give kUnknown
  // rather than standard input and output.
  EXPECT_EQ(PeekCallerLine(no_drop, {}, "MOSSGATE.CFG").kind, Kind::kUnknown);
}

TEST(DropFileType, ComesFromTheNameOfADashDFileWhenLineSixIsEmptyOrAuto) {
  struct Case {
    std::vector<std::string> args;
    const char* configured;
    const char* type;
  } cases[] = {
      {{"-D", "/bbs/node1/door32.sys"}, "AUTO", "DOOR32"},
      {{"-D", "/bbs/node1/DOOR.SYS"}, "", "GAP"},
      {{"-D", "Door.Sys"}, "AUTO", "GAP"},
      {{"-D", "/bbs/node2/DORINFO1.DEF"}, "AUTO", "QBBS"},
      {{"-D", "dorinfo12.def"}, "AUTO", "QBBS"},
      {{"-D", "DORINFO.DEF"}, "AUTO", "QBBS"},
      {{"-D", "/bbs/pcboard.sys"}, "AUTO", "PCB14"},
      {{"-D", "/bbs/CHAIN.TXT"}, "AUTO", "WWIV"},
      // Names that give no type, and folders that look like a drop file.
      {{"-D", "/bbs/door32.sys.bak"}, "AUTO", ""},
      {{"-D", "/bbs/DOOR.SYS/drop"}, "AUTO", ""},
      {{"-D", "/bbs/XDORINFO1.DEF"}, "AUTO", ""},
      {{"-D", "/bbs/DORINF1.DEF"}, "AUTO", ""},
      // Line 6 names a type: it holds for every file.
      {{"-D", "/bbs/node1/door32.sys"}, "GAP", "GAP"},
      // Only a file named with -D: line 3 and every other start keep line 6.
      {{}, "AUTO", "AUTO"},
      {{}, "", ""},
      {{"L", "-D", "door32.sys"}, "AUTO", "AUTO"},
      {{"-D"}, "AUTO", "AUTO"},
      // The word in any case, like every type word.
      {{"-D", "door32.sys"}, "auto", "DOOR32"},
      {{"-D", "door32.sys"}, "gap", "gap"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.args.size() > 1 ? c.args[1] : "(no path)") + std::string(" with ") + c.configured);
    DoorConfig config;
    config.drop_file_type = c.configured;
    EXPECT_EQ(DropFileTypeFor(c.args, config), c.type);
  }
}

// One configuration serves both files, so layout and path can come only from the -D parameter.
TEST(DropFileType, ByNameLetsOneGameServeTwoHosts) {
  for (const char* file : {"/bbs/a/door32.sys", "/bbs/b/DORINFO3.DEF"}) {
    SCOPED_TRACE(file);
    testing::Rig rig;
    rig.WriteConfig("UNUSED", "AUTO");
    rig.files.files["/bbs/a/door32.sys"] = Door32("2", "-1");
    rig.files.files["/bbs/b/DORINFO3.DEF"] =
        Join({"BBS", "SYS", "OP", "COM0", "0 BAUD,N,8,1", "0", "Jane", "Roe", "City", "1", "5", "33"});
    rig.platform->args = {"-D", file};
    rig.serial.Type("y\r");
    EXPECT_EQ(rig.Run([&] { rig.door().DoorStart("MossGate", "MOSSGATE.CFG"); }), std::nullopt);
    bool door32 = std::string(file).find("door32") != std::string::npos;
    EXPECT_EQ(rig.door().DropFileType, door32 ? "DOOR32" : "QBBS");
    // DOOR32.SYS gives the whole name in one line, here "Jane"; the QBBS layout has two lines,
    // which the door joins with a blank.
    EXPECT_EQ(rig.door().CallerName, door32 ? "JANE" : "JANE ROE");
    // Comm type 2 gives a descriptor even with -1, while COM0 gives port 0 and so standard input
    // and output.
    EXPECT_EQ(PeekCallerLine(rig.files, rig.platform->args, "MOSSGATE.CFG").kind,
              door32 ? CallerLine::Kind::kDescriptor : CallerLine::Kind::kStandardIo);
  }
}

TEST(DropFileType, EveryTypeIsFoundByItsWordAndItsFileName) {
  std::set<std::string> words;
  for (const DropFileType& t : DropFileTypes()) {
    SCOPED_TRACE(t.name);
    EXPECT_TRUE(words.insert(t.name).second) << "named twice";
    EXPECT_EQ(FindDropFileType(t.name), &t);
    EXPECT_EQ(DropFileTypeOfName("/bbs/node7/" + t.SampleName()), t.name);
  }
  EXPECT_EQ(FindDropFileType("AUTO"), nullptr);
  EXPECT_EQ(FindDropFileType(""), nullptr);
  EXPECT_EQ(ParseDropFile("NOSUCH", Gap("COM1:")).first, "");
}

// The words in a README row of line 6, in the content cell before what it
// says of AUTO.
std::set<std::string> ReadmeWords(const std::string& row) {
  std::string cell = row.substr(0, row.find(';'));
  std::set<std::string> named;
  for (size_t at = cell.find('`'); at != std::string::npos; at = cell.find('`', at)) {
    size_t end = cell.find('`', at + 1);
    if (end == std::string::npos) return {};
    named.insert(cell.substr(at + 1, end - at - 1));
    at = end + 1;
  }
  return named;
}

// The words of a manual line such as .RB ( GAP ", " QBBS " or " WWIV , :
// what stands outside the quoted separators, less the brackets and commas.
std::set<std::string> ManualWords(const std::string& line) {
  std::set<std::string> named;
  std::string word;
  bool quoted = false;
  for (char c : line.substr(line.find(' ') + 1) + " ") {
    if (c == '"') quoted = !quoted;
    if (!quoted && c != '"' && c != ' ') {
      word += c;
    } else if (!word.empty()) {
      if (word != "(" && word != ",") named.insert(word);
      word.clear();
    }
  }
  return named;
}

// The sysop reads the types on line 6 in the README and in the manual:
// every one, and no other.
TEST(DropFileType, TheReadmeAndTheManualNameEveryType) {
  struct Document {
    const char* path;
    // The heading line of the part that describes MOSSGATE.CFG, and how
    // the line with the list begins there.
    const char* part;
    const char* row;
    std::set<std::string> (*words)(const std::string& line);
  };
  std::set<std::string> types;
  for (const DropFileType& t : DropFileTypes()) types.insert(t.name);
  for (const Document& d : {Document{"README.md", "### MOSSGATE.CFG", "| 6 |", ReadmeWords},
                            Document{"doc/mossgate.6.in", ".B MOSSGATE.CFG", ".RB (", ManualWords}}) {
    SCOPED_TRACE(d.path);
    std::ifstream in(std::string(MOSSGATE_SOURCE_DIR) + "/" + d.path);
    std::string line, row;
    bool part = false;
    while (row.empty() && std::getline(in, line)) {
      if (line.rfind("### ", 0) == 0 || line.rfind(".TP", 0) == 0 || line.rfind(".SH", 0) == 0) part = false;
      if (line == d.part) part = true;
      if (part && line.rfind(d.row, 0) == 0) row = line;
    }
    ASSERT_FALSE(row.empty());
    EXPECT_EQ(d.words(row), types);
  }
}

}  // namespace
}  // namespace mossgate
