// One entry per parser of what reaches the door from outside: drop files,
// the configuration, the stored game, the message and text files, the
// telnet layer and the caller's keys with the menus behind them. The same
// entries run under libFuzzer (scripts/fuzz) and, for every file of the
// corpus in fuzz/corpus/NAME/, in the normal tests.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mossgate::fuzz {

struct FuzzTarget {
  std::string name;
  // Feeds one input through the parser and whatever acts on its result.
  // Empty when every property held, else what broke.
  std::function<std::string(std::string_view data)> run;
  // The longest input worth trying.
  size_t max_len;
};

const std::vector<FuzzTarget>& FuzzTargets();
// Null when there is no target of that name.
const FuzzTarget* FindFuzzTarget(std::string_view name);

}  // namespace mossgate::fuzz
