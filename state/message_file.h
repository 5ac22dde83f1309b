// MOSSGATE.MSG, the messages between players: a DOS text file of 12-line
// records (recipient, sender, ten message lines), oldest first. Unused line
// slots hold FillerLine. The file belongs to the player slots it names, so a
// slot that is cleared takes its mail with it.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace mossgate {

class Files;
class FileChanges;

inline const char* const kMessageFile = "MOSSGATE.MSG";
inline const char* const kMessageTemp = "TEMP.$$$";
constexpr int kMessageRecordLines = 12;
constexpr int kMessageLines = 10;
// What one caller can store for the others: unread messages for one player,
// and messages in the whole file.
constexpr int kMailboxSize = 100;
constexpr int kMessageFileSize = 2000;
// A line of the single character 254, the same as EmptyInput.
inline const std::string FillerLine = std::string(1, static_cast<char>(254));

// The lines of a message file: CR LF, LF and a lone CR end a line, and each
// is cut to 255 characters. A Ctrl-Z is text except as the very last byte,
// so that a typed one cannot hide the records after it.
std::vector<std::string> SplitMessageLines(std::string_view data);

// The lines of MOSSGATE.MSG as it is now; none when it is missing. A
// failure to read ends the program with the error number.
std::vector<std::string> ReadMessageFile(Files& files);

// Takes the record that starts at line first out of lines (what there is
// of it, when the file ends inside it).
void EraseRecord(std::vector<std::string>& lines, size_t first);

// A number from the file or the keyboard as a player number is stored: its
// low 16 bits, signed.
int16_t MessagePlayerNumber(std::string_view text);

enum class MailRoom { kRoom, kMailboxFull, kFileFull };
// Whether the file of these lines takes one more message for recipient.
MailRoom RoomForMessage(const std::vector<std::string>& lines, int recipient);

// MOSSGATE.MSG while the login's scan shows the caller's messages: read
// once, and written back once, when the scan ends or the session does.
struct MailScan {
  std::vector<std::string> lines;
  bool changed = false;
};

// Writes lines, each with CR LF, as the new MOSSGATE.MSG. The copy is
// complete on disk (TEMP.$$$) before it takes the file's name, so a crash
// leaves one or the other. A failure ends the program with the error number.
void ReplaceMessageFile(Files& files, const std::vector<std::string>& lines);

// Drops every record addressed to or sent from one of the slots: a cleared
// slot's mail must neither reach the next commander in it nor show as that
// commander's. Adds the new file to changes, to be written with the slots
// it belongs to; nothing when no record goes (a missing file stays
// missing). A failure to read ends the program with the error number.
void DropMailOfSlots(Files& files, const std::set<int>& slots, FileChanges& changes);

}  // namespace mossgate
