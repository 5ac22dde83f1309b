/*
 * Reads, edits and rewrites the messages as a flat list of lines, where a record is a run of
 * kMessageRecordLines positions with no marker of its own. The loops step from 0 by that length,
 * so lines must leave or join in whole records, or all later records shift. Writing goes one of
 * two ways: at once, through a temporary file and a rename, or into a FileChanges that is stored
 * later with other files.
 */
#include "state/message_file.h"

#include <algorithm>
#include <cerrno>

#include "base/text.h"
#include "platform/files.h"
#include "platform/program_exit.h"
#include "state/file_changes.h"

namespace mossgate {

std::vector<std::string> SplitMessageLines(std::string_view data) {
  // Only one Ctrl-Z comes off: of two at the end, the first stays as text.
  if (!data.empty() && data.back() == '\x1a') data.remove_suffix(1);
  return SplitLines(data);
}

std::vector<std::string> ReadMessageFile(Files& files) {
  std::string data;
  int err = files.Read(kMessageFile, data);
  if (err == ENOENT) return {};
  if (err != 0) FatalIoError(err, kMessageFile);
  return SplitMessageLines(data);
}

void EraseRecord(std::vector<std::string>& lines, size_t first) {
  if (first >= lines.size()) return;
  lines.erase(
      lines.begin() + static_cast<std::ptrdiff_t>(first),
      lines.begin() + static_cast<std::ptrdiff_t>(std::min(lines.size(), first + kMessageRecordLines)));
}

int16_t MessagePlayerNumber(std::string_view text) {
  // The unsigned steps cut the value to 16 bits before the sign is read: a parsed 65537 gives 1,
  // and 65535 gives -1.
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(ParseNumber(text))));
}

MailRoom RoomForMessage(const std::vector<std::string>& lines, int recipient) {
  int messages = 0;
  int for_recipient = 0;
  for (size_t first = 0; first < lines.size(); first += kMessageRecordLines) {
    // A record cut short at the end counts as a whole message: 25 lines make three.
    ++messages;
    if (MessagePlayerNumber(lines[first]) == recipient) ++for_recipient;
  }
  // Tested first, so a recipient at the limit gets this answer even when the file is full too.
  if (for_recipient >= kMailboxSize) return MailRoom::kMailboxFull;
  if (messages >= kMessageFileSize) return MailRoom::kFileFull;
  return MailRoom::kRoom;
}

void ReplaceMessageFile(Files& files, const std::vector<std::string>& lines) {
  std::string data;
  for (const std::string& line : lines) data += line + "\r\n";
  if (int err = files.Replace(kMessageTemp, data); err != 0) FatalIoError(err, kMessageTemp);
  if (int err = files.Rename(kMessageTemp, kMessageFile); err != 0) {
    // No copy is left beside the file it failed to replace.
    // The rename's error is the one that ends the program.
    (void)files.Remove(kMessageTemp);
    FatalIoError(err, kMessageFile);
  }
}

void DropMailOfSlots(Files& files, const std::set<int>& slots, FileChanges& changes) {
  if (slots.empty()) return;
  std::vector<std::string> lines = ReadMessageFile(files);
  std::vector<std::string> kept;
  bool dropped = false;
  for (size_t first = 0; first < lines.size(); first += kMessageRecordLines) {
    size_t end = std::min(lines.size(), first + kMessageRecordLines);
    // A record cut short by a damaged file has no sender; it goes by its
    // recipient alone.
    bool goes = slots.count(MessagePlayerNumber(lines[first])) != 0 ||
                (first + 1 < end && slots.count(MessagePlayerNumber(lines[first + 1])) != 0);
    if (goes) {
      dropped = true;
    } else {
      kept.insert(kept.end(), lines.begin() + static_cast<std::ptrdiff_t>(first),
                  lines.begin() + static_cast<std::ptrdiff_t>(end));
    }
  }
  if (!dropped) return;
  std::string out;
  for (const std::string& line : kept) out += line + "\r\n";
  changes.Replace(kMessageFile, out);
}

}  // namespace mossgate
