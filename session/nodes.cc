/*
 * Keeps the list of nodes that play the same game folder, as sessions join it, leave it and show
 * it. Each use of the list runs inside CommitForNode, so reading, checking and writing it are one
 * step to the other nodes. Entries whose process no longer runs are dropped after reading, so a
 * killed node does not block its player. Without shared play or a source of processes the registry
 * is left alone.
 */
#include "session/nodes.h"

#include <algorithm>
#include <cstdio>

#include "platform/clock.h"
#include "platform/game_lock.h"
#include "platform/hangup.h"
#include "platform/serial_port.h"
#include "state/node_registry.h"

namespace mossgate {

namespace {

// Ticks are hundredths of a second: 4722000 make 47220 seconds, shown as 13:07.
std::string Since(Clock& clock) {
  Date d = clock.Today();
  uint32_t seconds = clock.Ticks() / 100;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02u:%02u", d.year, d.month, d.day, (seconds / 3600) % 24,
                (seconds / 60) % 60);
  return buf;
}

// The entries of nodes that still run, this one's left out.
std::vector<NodeEntry> OtherLiveNodes(Session& s, bool* whole = nullptr) {
  NodeProcesses& processes = *s.platform.processes;
  std::vector<NodeEntry> nodes = ReadNodes(s.platform.files, whole);
  // This node's own entry goes too: joining adds it afresh, and leaving only has to write what
  // remains.
  std::erase_if(nodes,
                [&](const NodeEntry& e) { return e.process == processes.Self() || !NodeRuns(processes, e); });
  return nodes;
}

}  // namespace

bool JoinNodes(Session& s) {
  if (!s.shared || s.platform.processes == nullptr) return true;
  return s.CommitForNode([&](GameChange&) {
    bool whole = true;
    std::vector<NodeEntry> nodes = OtherLiveNodes(s, &whole);
    const Player& me = s.me();
    for (const NodeEntry& e : nodes) {
      // Slot and name must both match, as a newcomer may have taken the slot since the entry was
      // written.
      if (e.player == s.CurrentPlayer && e.name == me.UserName) {
        // A damaged registry is rewritten all the same.
        if (!whole && WriteNodes(s.platform.files, nodes) != 0)
          s.door.DoorLogError(LogCode::kNodeRegistry, kNodeFile);
        return false;
      }
    }
    NodeProcesses& processes = *s.platform.processes;
    // The number is picked from the list without the dead, so one that a killed node held is free
    // again.
    nodes.push_back({FreeNodeNumber(nodes), processes.Self(), Since(s.platform.clock), s.CurrentPlayer,
                     me.UserName, processes.Identity(processes.Self())});
    // For the list only: the session plays on without it.
    if (WriteNodes(s.platform.files, nodes) != 0) s.door.DoorLogError(LogCode::kNodeRegistry, kNodeFile);
    return true;
  });
}

bool JoinNodesWaiting(Session& s) {
  if (JoinNodes(s)) return true;
  Door& d = s.door;
  d.DoorColor(kLightCyan);
  d.DoorWriteLn(kOtherSessionEnding);
  constexpr int kLookMs = 500;
  // Up to 20 more tries, 500 ms apart; each is a commit of its own, so the other node can leave in
  // between.
  for (int waited = 0; waited < kOtherSessionWaitMs; waited += kLookMs) {
    // The line keeps moving, and a caller who hangs up ends the wait.
    if (d.LocalMode) {
      s.platform.clock.DelayMs(kLookMs);
    } else {
      d.Line().Delay(kLookMs);
    }
    if (HangupRequested() || (!d.LocalMode && !s.platform.serial.CarrierPresent())) d.DoorExit();
    if (JoinNodes(s)) return true;
  }
  return false;
}

void LeaveNodes(Session& s) {
  if (!s.shared || s.platform.processes == nullptr) return;
  s.CommitForNode([&](GameChange&) {
    bool whole = true;
    std::vector<NodeEntry> before = ReadNodes(s.platform.files);
    std::vector<NodeEntry> nodes = OtherLiveNodes(s, &whole);
    // A damaged line yields no entry, so both lists can be equal while the file still needs
    // rewriting; whole tells that.
    if ((nodes != before || !whole) && WriteNodes(s.platform.files, nodes) != 0)
      s.door.DoorLogError(LogCode::kNodeRegistry, kNodeFile);
  });
}

void ShowWhoIsOnline(Session& s) {
  Door& d = s.door;
  std::vector<NodeEntry> nodes;
  if (s.shared && s.platform.processes != nullptr) {
    // The list is copied out of the commit, so the screen is written after it has ended. This
    // node's own entry stays in, unlike in OtherLiveNodes.
    nodes = s.CommitForNode([&](GameChange&) {
      std::vector<NodeEntry> all = ReadNodes(s.platform.files);
      std::erase_if(all, [&](const NodeEntry& e) { return !NodeRuns(*s.platform.processes, e); });
      return all;
    });
  }
  d.DoorNewLines(2);
  d.DoorColor(kLightCyan);
  d.DoorWriteLn("Commanders Online Now:");
  d.DoorNewLines(1);
  if (nodes.empty()) {
    d.DoorColor(kYellow);
    d.DoorWriteLn(" Only you.");
  }
  for (const NodeEntry& e : nodes) {
    int p = PlayerNumber(e.player);
    d.DoorColor(kWhite);
    d.DoorWrite(" Node ");
    d.DoorWriteNum(e.node);
    d.DoorWrite("  ");
    d.DoorColor(kLightMagenta);
    d.DoorWrite(p != 0 ? s.game.player(p).Alias : std::string());
    d.DoorColor(kYellow);
    d.DoorWriteLn("  since " + e.since);
  }
  d.DoorNewLines(1);
}

}  // namespace mossgate
