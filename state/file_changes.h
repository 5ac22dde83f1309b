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
  void Replace(std::string name, std::string data);
  void Remove(std::string name);
  bool empty() const { return changes_.empty(); }

  // Carries the changes out; a failure ends the program with the error
  // number and the file. Once the journal is written the changes hold: a
  // failure after it leaves the journal for the next start to complete.
  void Commit(Files& files) const;

  // The journal's bytes, and the changes they hold. Parse is false for
  // anything that is not a whole journal naming only game files.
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
  std::vector<Change> changes_;
};

// Completes the changes of a journal that a crash cut short; a journal that
// is not whole (never one of ours) is dropped. Call with the game lock held.
// True when there was one to complete.
bool CompleteInterruptedChanges(Files& files);

}  // namespace mossgate
