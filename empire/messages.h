// Messages between players, kept in MOSSGATE.MSG (state/message_file.h):
// the editor, the scan at login and the deletion of a message read.
#pragma once

#include <string>
#include <vector>

#include "session/session.h"
#include "state/message_file.h"

namespace mossgate {

constexpr int kMessageWidth = 72;

// How a sender whose number names no player slot is shown.
inline const char* const kUnknownSender = "Unknown Sender";

// The numbered two-column list of the other living players.
void ListPlayers(Session& s);

// Removes the k-th record (from 1) of MOSSGATE.MSG and keeps every other
// line. The new file replaces the old one in one step, so a crash leaves one
// or the other. A failure ends the program with the error number.
void DeleteMessage(Session& s, int k);

}  // namespace mossgate
