// Messages between players, kept in MOSSGATE.MSG (state/message_file.h):
// the editor, the scan at login and the deletion of a message read.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "session/session.h"
#include "state/message_file.h"

namespace mossgate {

constexpr int kMessageWidth = 72;

// How a sender whose number names no player slot is shown.
inline const char* const kUnknownSender = "Unknown Sender";

// What the message editor took: up to ten lines, count of them typed
// (the empty line that ended it among them, as EmptyInput).
struct MessageLines {
  std::array<std::string, kMessageLines> lines;
  int count = 0;
};
// The editor of a message: the ruler, up to ten lines, then abort or save;
// nothing when the caller aborted.
std::optional<MessageLines> EditMessage(Session& s);

// The numbered two-column list of the other living players.
void ListPlayers(Session& s);

inline const char* const kMailboxFull =
    "Sorry, that player`s mailbox is full; your message cannot be stored.";
inline const char* const kMessageFileFull = "Sorry, the message file is full; your message cannot be stored.";

// Removes the k-th record (from 1) of MOSSGATE.MSG and keeps every other
// line: from the scan's copy while the login's scan runs, else from the
// file, which the new one replaces in one step. A failure ends the program
// with the error number.
void DeleteMessage(Session& s, int k);

// Writes back what the login's scan deleted, once for all the messages it
// showed; nothing when no scan runs. Called when the scan ends and when the
// session does, so a caller who leaves during the scan sees no message
// twice that was shown and passed.
void FinishMailScan(Session& s);

// Whether a message from another player waits for the current one: shared
// play shows it before the next menu.
bool MailFromOthersWaiting(Session& s);

}  // namespace mossgate
