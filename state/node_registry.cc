/*
 * Turns the node file into entries and back, and answers two questions about them: whether an
 * entry's process still runs, and which number is free. Reading skips lines that do not parse and
 * reports through whole that something was left out. Writing replaces the file from the list
 * alone, so an entry missing from the list is gone afterwards.
 */
#include "state/node_registry.h"

#include <set>
#include <sstream>

#include "base/control_bytes.h"
#include "platform/files.h"
#include "platform/game_lock.h"

namespace mossgate {

namespace {

const char* const kUnknownIdentity = "-";

// "YYYY-MM-DD HH:MM": a line of another layout never passes for a node's.
bool IsSince(const std::string& since) {
  static const char* const kShape = "dddd-dd-dd dd:dd";
  if (since.size() != std::char_traits<char>::length(kShape)) return false;
  for (size_t i = 0; i < since.size(); ++i) {
    bool digit = since[i] >= '0' && since[i] <= '9';
    if (kShape[i] == 'd' ? !digit : since[i] != kShape[i]) return false;
  }
  return true;
}

}  // namespace

std::vector<NodeEntry> ReadNodes(Files& files, bool* whole) {
  std::vector<NodeEntry> nodes;
  std::string data;
  bool all = true;
  if (whole != nullptr) *whole = true;
  // Any read error, not just a missing file, gives an empty list with whole left true.
  if (files.Read(kNodeFile, data) != 0) return nodes;
  std::istringstream in(data);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // With 99 entries held, one more line of whatever kind ends the reading.
    if (nodes.size() == kMostNodes) {
      all = false;
      break;
    }
    std::istringstream fields(line);
    NodeEntry e;
    std::string date, time;
    // The name is not extracted here because it may hold spaces; it is the rest of the line.
    if (!(fields >> e.node >> e.process >> e.identity >> date >> time >> e.player)) {
      all = false;
      continue;
    }
    std::getline(fields >> std::ws, e.name);
    e.since = date + " " + time;
    if (e.node < 1 || e.process < 1 || !IsSince(e.since) || e.name.size() > 64) {
      all = false;
      continue;
    }
    if (e.identity == kUnknownIdentity) e.identity.clear();
    e.name = WithoutControlBytes(e.name);
    nodes.push_back(e);
  }
  if (whole != nullptr) *whole = all;
  return nodes;
}

int WriteNodes(Files& files, const std::vector<NodeEntry>& nodes) {
  std::string data;
  for (const NodeEntry& e : nodes) {
    // The dash keeps six fields before the name; an empty identity would let the date slip into
    // its place.
    data += std::to_string(e.node) + " " + std::to_string(e.process) + " " +
            (e.identity.empty() ? kUnknownIdentity : e.identity) + " " + e.since + " " +
            std::to_string(e.player) + " " + e.name + "\r\n";
  }
  return files.Replace(kNodeFile, data);
}

bool NodeRuns(NodeProcesses& processes, const NodeEntry& node) {
  return processes.StillRuns(node.process, node.identity);
}

int FreeNodeNumber(const std::vector<NodeEntry>& nodes) {
  std::set<int> taken;
  for (const NodeEntry& e : nodes) taken.insert(e.node);
  int n = 1;
  while (taken.count(n) != 0) ++n;
  // With 1, 2 and 4 taken this is 3.
  return n;
}

}  // namespace mossgate
