/*
 * Holds a list of whole-file replacements and removals and carries it out so that an interruption
 * can be finished later. Commit writes the list as a journal, applies it, then removes the
 * journal; a single change skips the journal. After a crash, CompleteInterruptedJournal reads the
 * journal back through Parse and repeats Apply from the first entry. Repeating is harmless because
 * an entry either replaces a file whole or removes it. Parse must therefore accept exactly what
 * Journal writes, so the two have to change together.
 */
#include "state/file_changes.h"

#include <cerrno>

#include "platform/files.h"
#include "platform/program_exit.h"
#include "state/game_state.h"
#include "state/last_played.h"
#include "state/message_file.h"
#include "state/node_registry.h"

namespace mossgate {

namespace {

const std::string_view kHead = "MOSSGATE JOURNAL 1\r\n";
const std::string_view kEnd = "END\r\n";

// A journal names only the game's own files: one written by anyone else
// must not reach any other file.
bool IsGameFile(std::string_view name) {
  // The whole name must match, so a path in front of it is refused as well.
  for (const char* ok : {"MOSSGATE.DAT", "MOSSGATE.CLK", "MOSSGATE.MSG", "MOSSGATE.HST", "MOSSGATE.PLY"}) {
    if (name == ok) return true;
  }
  return false;
}

// Reads up to the next CR LF; false when there is none.
bool TakeLine(std::string_view& in, std::string_view& line) {
  size_t end = in.find("\r\n");
  if (end == std::string_view::npos) return false;
  line = in.substr(0, end);
  in.remove_prefix(end + 2);
  return true;
}

}  // namespace

void FileChanges::Replace(std::string name, std::string data) {
  Add({std::move(name), false, std::move(data)});
}

void FileChanges::Remove(std::string name) { Add({std::move(name), true, {}}); }

// False both for a file that is replaced and for one not named at all. Content is null for the
// latter too, so Parse needs both to tell whether a name was used.
bool FileChanges::Removes(std::string_view name) const {
  for (const Change& c : changes_) {
    if (c.name == name) return c.remove;
  }
  return false;
}

const std::string* FileChanges::Content(std::string_view name) const {
  for (const Change& c : changes_) {
    if (c.name == name) return c.remove ? nullptr : &c.data;
  }
  return nullptr;
}

// A later change takes over the earlier one's place in the list, so Apply works in the order in
// which files were first named.
void FileChanges::Add(Change change) {
  for (Change& c : changes_) {
    if (c.name == change.name) {
      c = std::move(change);
      return;
    }
  }
  changes_.push_back(std::move(change));
}

// The data follows its line directly and ends without a line break: "new cloak" for the cloak file
// gives "R MOSSGATE.CLK 9", CR LF and those 9 bytes. The size alone marks the end, so data may
// itself contain CR LF.
std::string FileChanges::Journal() const {
  std::string out(kHead);
  for (const Change& c : changes_) {
    if (c.remove) {
      out += "D " + c.name + "\r\n";
    } else {
      out += "R " + c.name + " " + std::to_string(c.data.size()) + "\r\n" + c.data;
    }
  }
  out += kEnd;
  return out;
}

bool FileChanges::Parse(std::string_view in) {
  // When Parse fails, entries read so far stay in the list: apply it only after true.
  changes_.clear();
  if (in.substr(0, kHead.size()) != kHead) return false;
  in.remove_prefix(kHead.size());
  // Journal() names each file once: which of two entries counts would
  // depend on their order.
  auto named = [&](std::string_view name) { return Content(name) != nullptr || Removes(name); };
  // Only an exact END line as the whole remainder ends the loop. Bytes after it make END an
  // ordinary line, refused because its second character is no blank.
  while (in != kEnd) {
    std::string_view line;
    if (!TakeLine(in, line) || line.size() < 3 || line[1] != ' ') return false;
    std::string_view rest = line.substr(2);
    if (line[0] == 'D') {
      // The door never removes the galaxy through a journal.
      if (!IsGameFile(rest) || rest == kGameFile || named(rest)) return false;
      Remove(std::string(rest));
      continue;
    }
    size_t blank = rest.find(' ');
    if (line[0] != 'R' || blank == std::string_view::npos || !IsGameFile(rest.substr(0, blank))) return false;
    std::string_view digits = rest.substr(blank + 1);
    // Written by Journal() alone: no sign, no leading zero.
    if (digits.empty() || digits.size() > 9 || (digits.size() > 1 && digits[0] == '0')) return false;
    // Nine digits at most keep the sum below 1,000,000,000, so it cannot overflow even 32 bits.
    size_t size = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return false;
      size = size * 10 + static_cast<size_t>(c - '0');
    }
    std::string_view name = rest.substr(0, blank);
    if (size > in.size() || named(name)) return false;
    // Nor cuts it below a record.
    if (name == kGameFile && size < static_cast<size_t>(kRecordSize)) return false;
    Replace(std::string(name), std::string(in.substr(0, size)));
    in.remove_prefix(size);
  }
  return true;
}

void FileChanges::Apply(Files& files) const {
  for (const Change& c : changes_) {
    int err = c.remove ? files.Remove(c.name) : files.Replace(c.name, c.data);
    // A removal may find the file already gone when a journal is repeated, so ENOENT counts as
    // done there.
    if (err != 0 && !(c.remove && err == ENOENT)) FatalIoError(err, c.name);
  }
}

void FileChanges::Commit(Files& files) const {
  // One file alone is replaced in one step already.
  if (changes_.size() == 1) {
    Apply(files);
    return;
  }
  // The journal must be stored before the first file is touched: if this write fails, the game
  // files are all still old.
  if (int err = files.Replace(kJournalFile, Journal()); err != 0) FatalIoError(err, kJournalFile);
  Apply(files);
  // A journal left behind would be carried out again over later changes.
  if (int err = files.Remove(kJournalFile); err != 0) FatalIoError(err, kJournalFile);
}

std::vector<std::string> FilesReplacedWhole(const std::string& plain_bulletin,
                                            const std::string& ansi_bulletin) {
  std::vector<std::string> names = {kGameFile,      kCloakFile,   kMessageFile, kMessageTemp,
                                    "MOSSGATE.HST", kJournalFile, kNodeFile,    kLastPlayedFile};
  for (const std::string& path : {plain_bulletin, ansi_bulletin}) {
    if (!path.empty()) names.push_back(path);
  }
  return names;
}

JournalFound CompleteInterruptedChanges(Files& files) {
  RemoveLeftoverCopies(files, FilesReplacedWhole());
  return CompleteInterruptedJournal(files);
}

JournalFound CompleteInterruptedJournal(Files& files) {
  if (!files.Exists(kJournalFile)) return JournalFound::kNone;
  std::string journal;
  int err = files.Read(kJournalFile, journal);
  // The file can vanish between the look and the read; that counts as no journal.
  if (err == ENOENT) return JournalFound::kNone;
  if (err != 0) FatalIoError(err, kJournalFile);
  FileChanges changes;
  bool whole = changes.Parse(journal);
  // Applied before the journal goes, so a crash in between only repeats the work at the next call.
  // A journal that fails Parse is removed too, and is thus reported once.
  if (whole) changes.Apply(files);
  if (int e = files.Remove(kJournalFile); e != 0) FatalIoError(e, kJournalFile);
  return whole ? JournalFound::kCompleted : JournalFound::kDropped;
}

}  // namespace mossgate
