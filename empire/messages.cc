#include "empire/messages.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <string>

#include "base/control_bytes.h"
#include "empire/empire.h"
#include "empire/empire_common.h"
#include "platform/files.h"
#include "platform/program_exit.h"

namespace mossgate {

namespace {

// Reads a message file line by line; past the end every read is an empty
// line, so a record cut short never runs away.
class LineReader {
 public:
  explicit LineReader(const std::vector<std::string>& lines) : lines_(lines) {}
  bool Eof() const { return next_ >= lines_.size(); }
  std::string Read() { return Eof() ? std::string() : lines_[next_++]; }

 private:
  const std::vector<std::string>& lines_;
  size_t next_ = 0;
};

// The record from line first on, as the scan read it.
std::vector<std::string> RecordAt(const std::vector<std::string>& lines, size_t first) {
  std::vector<std::string> record;
  for (size_t i = first; i < first + kMessageRecordLines; ++i)
    record.push_back(i < lines.size() ? lines[i] : "");
  return record;
}

// Shared play: takes out the first record that is still the one shown,
// wherever the other nodes' changes have moved it.
void DeleteShownMessage(Session& s, const std::vector<std::string>& shown) {
  s.Commit([&](GameChange&) {
    std::vector<std::string> lines = ReadMessageFile(s.platform.files);
    for (size_t first = 0; first < lines.size(); first += kMessageRecordLines) {
      if (RecordAt(lines, first) != shown) continue;
      EraseRecord(lines, first);
      ReplaceMessageFile(s.platform.files, lines);
      return;
    }
  });
}

std::string SenderName(Session& s, int16_t sender) {
  int n = PlayerNumber(sender);
  return n == 0 ? std::string(kUnknownSender) : s.game.player(n).Alias;
}

}  // namespace

void ListPlayers(Session& s) {
  s.door.DoorNewLines(1);
  int k = 0;
  for (int i = 1; i <= MaxPlayers; ++i) {
    if (i != s.CurrentPlayer && s.game.player(i).Alive != 0) WritePlayerColumn(s, ++k, i);
  }
  s.door.DoorNewLines(1);
}

std::optional<MessageLines> EditMessage(Session& s) {
  Door& d = s.door;
  d.DoorNewLines(2);
  d.DoorColor(kLightCyan);
  d.DoorCursorRight(30);
  d.DoorWriteLn("Word Wrap Off");
  d.DoorWriteLn("Entering Message:    10 lines Max      Press <ENTER> on a blank line to stop");
  d.DoorColor(kLightGreen);
  d.DoorWriteLn("   [" + std::string(71, '-') + "]");

  MessageLines typed;
  std::array<std::string, kMessageLines>& lines = typed.lines;
  int& count = typed.count;
  do {
    ++count;
    d.DoorColor(kLightCyan);
    d.DoorWrite(std::string(count < 10 ? " " : "").append(std::to_string(count)));
    d.DoorWrite(": ");
    d.DoorColor(kYellow);
    lines[static_cast<size_t>(count - 1)] = d.DoorReadLineMax(kMessageWidth);
  } while (count < kMessageLines && lines[static_cast<size_t>(count - 1)] != EmptyInput);

  for (;;) {
    d.DoorWrite("[A]bort, [S]ave: ");
    std::string answer = d.DoorReadLine();
    if (answer.empty() || answer[0] != 'A') break;
    d.DoorWrite("\aAbort, are you sure? (Y/N) ");
    if (IsYes(d.DoorReadLine())) return std::nullopt;
  }

  return typed;
}

void EnterMessage(Session& s) {
  Door& d = s.door;
  d.DoorNewLines(3);
  ListPlayers(s);
  d.DoorColor(kYellow);
  d.DoorWrite("Enter # of player to send message to: ");
  int16_t r = MessagePlayerNumber(d.DoorGetLine());
  if (PlayerNumber(r) == 0 || s.game.player(r).Alive == 0) {
    d.DoorNewLines(2);
    d.DoorWriteLn("Sorry, but that is not a choice.");
    return;
  }
  // Before the editor, so that nothing is typed for nothing; in shared
  // play it is asked again when the message is stored.
  MailRoom room = RoomForMessage(ReadMessageFile(s.platform.files), r);
  if (room != MailRoom::kRoom) {
    d.DoorNewLines(2);
    d.DoorWriteLn(room == MailRoom::kMailboxFull ? kMailboxFull : kMessageFileFull);
    return;
  }
  std::optional<MessageLines> typed = EditMessage(s);
  if (!typed) return;
  const std::array<std::string, kMessageLines>& lines = typed->lines;
  int count = typed->count;

  std::string record = std::to_string(r) + "\r\n" + std::to_string(s.CurrentPlayer) + "\r\n";
  for (int j = 1; j <= kMessageLines; ++j) {
    record += (j <= count ? lines[static_cast<size_t>(j - 1)] : FillerLine) + "\r\n";
  }
  // Other nodes may have filled the mailbox while this one was typed.
  room = s.Commit([&](GameChange&) {
    MailRoom now = RoomForMessage(ReadMessageFile(s.platform.files), r);
    if (now == MailRoom::kRoom) {
      if (int err = s.platform.files.Append(kMessageFile, record); err != 0) FatalIoError(err, kMessageFile);
    }
    return now;
  });
  if (room != MailRoom::kRoom) {
    d.DoorWriteLn(room == MailRoom::kMailboxFull ? kMailboxFull : kMessageFileFull);
    return;
  }
  d.DoorWriteLn("Message Saved...");
}

bool ScanMessages(Session& s) {
  Door& d = s.door;
  d.DoorNewLines(3);
  d.DoorColor(kLightMagenta);
  d.DoorWrite("Scanning Messages");
  // In shared play every scan reads the file afresh, since other nodes
  // write to it; one node alone reads it once for the whole scan.
  std::optional<std::vector<std::string>> fresh;
  if (s.shared || !s.mail_scan) {
    std::string data;
    int err = s.Commit([&](GameChange&) { return s.platform.files.Read(kMessageFile, data); });
    if (err != 0) {
      d.DoorNewLines(2);
      d.DoorColor(kLightBlue);
      d.DoorWriteLn("Sorry, no messages for you.");
      return false;
    }
    if (s.shared) {
      fresh = SplitMessageLines(data);
    } else {
      s.mail_scan = MailScan{SplitMessageLines(data)};
    }
  }
  const std::vector<std::string>& lines = fresh ? *fresh : s.mail_scan->lines;
  LineReader file(lines);
  int k = 0;
  do {
    ++k;
    int16_t recipient = MessagePlayerNumber(file.Read());
    if (recipient == s.CurrentPlayer) {
      int16_t sender = MessagePlayerNumber(file.Read());
      d.DoorNewLines(2);
      d.DoorColor(kYellow);
      d.DoorWrite("Message From ");
      d.DoorColor(kLightRed);
      d.DoorWriteLn(SenderName(s, sender));
      d.DoorColor(kLightGreen);
      d.DoorWriteLn(std::string(73, '-'));
      d.DoorColor(kYellow);
      for (int j = 0; j < kMessageLines; ++j) {
        std::string line = file.Read();
        // Lines saved before control bytes were kept out may hold some.
        if (line != FillerLine) d.DoorWriteLn(WithoutControlBytes(line));
      }
      d.DoorNewLines(1);
      d.DoorPause();
      d.DoorNewLines(2);
      d.DoorColor(kLightBlue);
      d.DoorWrite("Deleting Message");
      if (s.shared) {
        DeleteShownMessage(s, RecordAt(lines, static_cast<size_t>(k - 1) * kMessageRecordLines));
      } else {
        DeleteMessage(s, k);
      }
      return true;
    }
    for (int j = 1; j < kMessageRecordLines; ++j) file.Read();
    d.DoorWrite(".");
  } while (!file.Eof());
  FinishMailScan(s);
  return false;
}

void DeleteMessage(Session& s, int k) {
  if (k < 1) return;
  Files& files = s.platform.files;
  std::vector<std::string> lines;
  if (s.mail_scan) {
    lines = std::move(s.mail_scan->lines);
  } else {
    std::string data;
    if (int err = files.Read(kMessageFile, data); err != 0) FatalIoError(err, kMessageFile);
    lines = SplitMessageLines(data);
  }
  EraseRecord(lines, static_cast<size_t>(k - 1) * kMessageRecordLines);
  if (s.mail_scan) {
    s.mail_scan->lines = std::move(lines);
    s.mail_scan->changed = true;
  } else {
    s.Commit([&](GameChange&) { ReplaceMessageFile(files, lines); });
  }
}

bool MailFromOthersWaiting(Session& s) {
  // Read without the lock, before every menu: the file is only ever
  // replaced whole or added to, so a record for this player that shows is
  // there, and one still on its way shows next time. A file that has not
  // changed since the last look holds what it held: its stamp, taken
  // before that read, says so once it has settled.
  FileStamp stamp;
  std::string none;
  int peeked = s.platform.files.Peek(kMessageFile, stamp, 0, 0, none);
  if (peeked == ENOENT) return false;
  if (peeked == 0 && s.mail_look && s.mail_look->stamp.settled && s.mail_look->stamp == stamp) {
    return s.mail_look->waiting;
  }
  std::vector<std::string> lines = ReadMessageFile(s.platform.files);
  bool waiting = false;
  for (size_t first = 0; first + 1 < lines.size() && !waiting; first += kMessageRecordLines) {
    waiting = MessagePlayerNumber(lines[first]) == s.CurrentPlayer &&
              MessagePlayerNumber(lines[first + 1]) != s.CurrentPlayer;
  }
  if (peeked == 0) {
    s.mail_look = Session::MailLook{stamp, waiting};
  } else {
    s.mail_look.reset();
  }
  return waiting;
}

void FinishMailScan(Session& s) {
  if (!s.mail_scan) return;
  MailScan scan = std::move(*s.mail_scan);
  s.mail_scan.reset();
  if (scan.changed) s.CommitForNode([&](GameChange&) { ReplaceMessageFile(s.platform.files, scan.lines); });
}

}  // namespace mossgate
