#include "state/node_registry.h"

#include <set>
#include <sstream>

#include "base/control_bytes.h"
#include "platform/files.h"

namespace mossgate {

std::vector<NodeEntry> ReadNodes(Files& files) {
  std::vector<NodeEntry> nodes;
  std::string data;
  if (files.Read(kNodeFile, data) != 0) return nodes;
  std::istringstream in(data);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream fields(line);
    NodeEntry e;
    std::string date, time;
    if (!(fields >> e.node >> e.process >> date >> time >> e.player)) continue;
    std::getline(fields >> std::ws, e.name);
    if (e.node < 1 || e.process < 1) continue;
    e.since = date + " " + time;
    e.name = WithoutControlBytes(e.name);
    nodes.push_back(e);
  }
  return nodes;
}

int WriteNodes(Files& files, const std::vector<NodeEntry>& nodes) {
  std::string data;
  for (const NodeEntry& e : nodes) {
    data += std::to_string(e.node) + " " + std::to_string(e.process) + " " + e.since + " " +
            std::to_string(e.player) + " " + e.name + "\r\n";
  }
  return files.Replace(kNodeFile, data);
}

int FreeNodeNumber(const std::vector<NodeEntry>& nodes) {
  std::set<int> taken;
  for (const NodeEntry& e : nodes) taken.insert(e.node);
  int n = 1;
  while (taken.count(n) != 0) ++n;
  return n;
}

}  // namespace mossgate
