// Game files that change together. A crash at any moment leaves all of
// them as they were or all as they are meant to be, never a mix: the new
// contents go first, whole, into MOSSGATE.JNL, then the files are replaced
// from it and the journal removed. A journal found at the next start is
// carried out again before the game is read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mossgate {

class Files;

inline const char* const kJournalFile = "MOSSGATE.JNL";

class FileChanges {
 public:
  // A later change of a file takes the place of an earlier one.
  void Replace(std::string name, std::string data);
  void Remove(std::string name);
  bool empty() const { return changes_.empty(); }
  // What a Replace of the file holds; null when there is none.
  const std::string* Content(std::string_view name) const;
  bool Removes(std::string_view name) const;

  // Carries the changes out; a failure ends the program with the error
  // number and the file. Once the journal is written the changes hold: a
  // failure after it leaves the journal for the next start to complete.
  void Commit(Files& files) const;

  // The journal's bytes, and the changes they hold. Parse is false for
  // anything Journal() never writes: not whole, a file not of the game,
  // one file named twice, or the game file removed or cut below a record.
  std::string Journal() const;
  bool Parse(std::string_view journal);
  // The changes themselves, without a journal: what a journal found at the
  // start is carried out by.
  void Apply(Files& files) const;

 private:
  struct Change {
    std::string name;
    bool remove = false;
    std::string data;
  };
  void Add(Change change);
  std::vector<Change> changes_;
};

// Every file the door replaces whole, the bulletins at the paths given
// (empty for none) among them: where a crash may leave a copy behind.
std::vector<std::string> FilesReplacedWhole(const std::string& plain_bulletin = {},
                                            const std::string& ansi_bulletin = {});

enum class JournalFound { kNone, kCompleted, kDropped };
// What the error log says of a journal that was dropped.
inline const char* const kJournalDropped = "MOSSGATE.JNL is not whole and was dropped";

// Completes the changes of a journal that a crash cut short; a journal that
// is not whole (never one of ours) is dropped and changes nothing. Call
// with the game lock held.
JournalFound CompleteInterruptedChanges(Files& files);
// The journal alone, for a node that holds the game for one command: the
// copies a crash left are removed when a session starts.
JournalFound CompleteInterruptedJournal(Files& files);

}  // namespace mossgate
