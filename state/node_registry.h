// MOSSGATE.NOD, the nodes playing the game folder now: one text line per
// node, "NODE PROCESS IDENTITY YYYY-MM-DD HH:MM PLAYER NAME", written whole
// under the game lock. IDENTITY tells the node's process from a later one
// that got its number (NodeProcesses::Identity), "-" where the host could
// not tell. A node that ends takes its line out; the line of one that was
// killed is dropped by the next node that finds its process gone.
#pragma once

#include <string>
#include <vector>

namespace mossgate {

class Files;
class NodeProcesses;

inline const char* const kNodeFile = "MOSSGATE.NOD";

struct NodeEntry {
  int node = 0;
  int process = 0;
  std::string since;  // "YYYY-MM-DD HH:MM"
  int player = 0;
  std::string name;      // the player's UserName
  std::string identity;  // of the process; empty when unknown

  bool operator==(const NodeEntry&) const = default;
};

// The most entries the file holds: one a player.
constexpr size_t kMostNodes = 99;
// The entries of the file; a missing file or a damaged line gives none,
// and no more than kMostNodes are read. whole, when given, says whether
// the file held just those (false for a damaged line or too many, so
// that the next writer rewrites it).
std::vector<NodeEntry> ReadNodes(Files& files, bool* whole = nullptr);
// Replaces the file; the error number, or 0.
int WriteNodes(Files& files, const std::vector<NodeEntry>& nodes);
// Whether the node's own process still plays, not another that has its
// number since.
bool NodeRuns(NodeProcesses& processes, const NodeEntry& node);
// The smallest node number from 1 that no entry has.
int FreeNodeNumber(const std::vector<NodeEntry>& nodes);

}  // namespace mossgate
