// The drop file a BBS writes for each call: its layouts, the type a file's
// name gives, and the line the caller is on.
//
// Who is local is decided by how the door was started, never by the drop
// file: only `mossgate L` is the sysop's own game on the local console. A
// drop file that says local (port 0, COM0:, DOOR32.SYS comm type 0) means
// what today's Linux hosts mean by it: the caller is on the door's standard
// input and output.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mossgate {

class Files;
struct DoorConfig;

// What a drop file gives. Fields its layout does not set keep these values.
struct DropFileValues {
  std::string first, last;  // the caller's name, as in the file
  int16_t port = 0;         // 0: no serial line
  std::string baud;
  uint8_t ansi = 0;
  int16_t minutes = 100;
  int16_t page_length = 23;
  // DOOR32.SYS telnet: the descriptor the host handed over (a socket, or
  // anything else for standard input and output).
  std::optional<int> inherited;
};

// A kind of drop file the door reads: the word that names it on
// configuration line 6, the name BBSes give the file, and its layout.
struct DropFileType {
  const char* name;
  // In capitals; one '*' stands for any run of characters (a node number).
  const char* file_name;
  DropFileValues (*parse)(const std::string& data);

  // Whether a file's name (without its folder) is this type's, in any case.
  bool NameFits(std::string_view file) const;
  // A name of this type's rule, for tests and samples.
  std::string SampleName() const;
};

// Every type, in the order the sysop is told them.
std::span<const DropFileType> DropFileTypes();
// The type a word of line 6 names, in any case and between blanks; null
// for none. The one place a word becomes a type.
const DropFileType* FindDropFileType(std::string_view name);
// "GAP, QBBS, ...": every type's word, for the sysop.
std::string DropFileTypeNames();

// Reads data by the layout of the type named; any other type reads nothing.
DropFileValues ParseDropFile(const std::string& type, const std::string& data);

// The type the drop file is read by: configuration line 6, except that a
// drop file named with -D while line 6 is empty or AUTO is read by the type
// its name gives.
std::string DropFileTypeFor(const std::vector<std::string>& args, const DoorConfig& config);

// The type whose file name a drop file's path ends in, in any case. Empty
// for any other name.
std::string DropFileTypeOfName(const std::string& path);

// The descriptor given to SerialOpenInherited for the door's own standard
// input and output; it never names a socket.
inline constexpr int kStandardIoLine = -1;

struct CallerLine {
  enum class Kind {
    kLocalGame,   // started with L: the sysop's own game
    kSerialPort,  // number is the port (1, 2, or one the driver cannot open)
    kDescriptor,  // number is the descriptor a host handed over
    kStandardIo,  // the drop file says local
    kUnknown,     // no configuration or drop file to go by
  };
  Kind kind = Kind::kUnknown;
  int number = 0;
};

// The line a door session's drop file puts the caller on.
CallerLine CallerLineOf(const DropFileValues& values);

// Before the door opens, the front end must know whether the terminal it
// was started on may be the caller's, to keep it for the caller alone. This
// reads the configuration and the drop file as DoorStart will. Only reads;
// nothing is logged: DoorStart reports any failure itself.
CallerLine PeekCallerLine(Files& files, const std::vector<std::string>& args, const std::string& config_file);

}  // namespace mossgate
