// Messages between players, kept in MOSSGATE.MSG: a DOS text file of
// 12-line records (recipient, sender, ten message lines), oldest first.
// Unused line slots hold FillerLine.
#pragma once

#include <string>
#include <vector>

#include "flow/session.h"

namespace mossgate {

inline const char* const kMessageFile = "MOSSGATE.MSG";
inline const char* const kMessageTemp = "TEMP.$$$";
constexpr int kMessageRecordLines = 12;
constexpr int kMessageLines = 10;
constexpr int kMessageWidth = 72;
// A line of the single character 254, the same as EmptyInput.
inline const std::string FillerLine = std::string(1, static_cast<char>(254));

// How a sender whose number names no player slot is shown.
inline const char* const kUnknownSender = "Unknown Sender";

// The numbered two-column list of the other living players.
void ListPlayers(Session& s);

// Removes the k-th record (from 1) of MOSSGATE.MSG and keeps every other
// line. The new file replaces the old one in one step, so a crash leaves one
// or the other. A failure ends the program with the error number.
void DeleteMessage(Session& s, int k);

// The lines of a message file: CR LF, LF and a lone CR end a line, and each
// is cut to 255 characters. A Ctrl-Z is text except as the very last byte,
// so that a typed one cannot hide the records after it.
std::vector<std::string> SplitMessageLines(std::string_view data);

// A number from the file or the keyboard as a player number is stored: its
// low 16 bits, signed.
int16_t MessagePlayerNumber(std::string_view text);

}  // namespace mossgate
