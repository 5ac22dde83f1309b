// What today's BBS hosts add to the classic drop files: DOOR32.SYS, drop
// files whose names come in another case, and the drop file's path on the
// command line (-D PATH), so one game directory serves every node.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mossgate {

class Files;

inline constexpr const char* kDoor32Type = "DOOR32";

// The fields of DOOR32.SYS the door uses.
struct Door32Values {
  int32_t comm_type = 0;  // 0 local, 1 serial, 2 telnet
  int32_t handle = 0;     // the serial port or the socket descriptor
  std::string name;       // the caller's real name
  int16_t minutes = 0;
  uint8_t ansi = 0;
};

Door32Values ParseDoor32(const std::string& data);

// Comm type 2 (and any type besides 0 and 1): the caller is on an
// inherited descriptor, or on standard input and output.
inline bool Door32Inherited(const Door32Values& v) { return v.comm_type != 0 && v.comm_type != 1; }

// Reads a drop file; when it does not exist, a file of the same folder
// whose name differs only in case is read instead. The error number of the
// read otherwise.
int ReadDropFileAnyCase(Files& files, const std::string& path, std::string& out);

// The drop file the session reads: PATH of "-D PATH" as the first two
// program parameters, else configuration line 3.
std::string DropFileFor(const std::vector<std::string>& args, const std::string& configured);

// True when the first program parameter asks for a local session.
bool LocalParameter(const std::vector<std::string>& args);

}  // namespace mossgate
