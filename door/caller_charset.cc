/*
 * Settles the character set for a caller from up to three named choices, and reads the column out
 * of a terminal's reply for the case where it is asked. The functions keep no state; an unknown
 * word counts as no choice, so the next one is tried.
 */
#include "door/caller_charset.h"

#include "base/control_bytes.h"
#include "door/door.h"

namespace mossgate {

std::optional<CallerCharset> ParseCallerCharset(std::string_view name) {
  std::string word = UpperCase(name);
  // For a word of blanks alone this erases everything; the next line's npos + 1 then wraps to 0,
  // which is a valid position in an empty string.
  word.erase(0, word.find_first_not_of(' '));
  word.erase(word.find_last_not_of(' ') + 1);
  if (word == "CP437") return CallerCharset::kCp437;
  if (word == "UTF8" || word == "UTF-8") return CallerCharset::kUtf8;
  if (word == "AUTO") return CallerCharset::kAuto;
  return std::nullopt;
}

std::optional<std::string_view> CharsetOptionValue(std::string_view parameter) {
  std::string_view prefix = kCharsetOption;
  if (parameter.substr(0, prefix.size()) != prefix) return std::nullopt;
  return parameter.substr(prefix.size());
}

CallerCharset ChooseCallerCharset(std::string_view option, std::string_view variable,
                                  std::string_view folder) {
  for (std::string_view choice : {option, variable, folder}) {
    if (auto charset = ParseCallerCharset(choice)) return *charset;
  }
  return CallerCharset::kCp437;
}

int ReportedColumn(std::string_view reply) {
  int column = 0;
  for (size_t start = reply.find(kEsc); start != std::string_view::npos;
       start = reply.find(kEsc, start + 1)) {
    size_t i = start + 1;
    if (i >= reply.size() || reply[i] != '[') continue;
    int numbers[2] = {0, 0};
    int n = 0;
    bool digits = false;
    for (++i; i < reply.size(); ++i) {
      char c = reply[i];
      if (c >= '0' && c <= '9') {
        // A terminal's column has three digits at most; more is no report.
        if (numbers[n] > 9999) break;
        // The check above keeps this at 99999 or less, so it cannot overflow.
        numbers[n] = numbers[n] * 10 + (c - '0');
        digits = true;
      } else if (c == ';' && n == 0 && digits) {
        n = 1;
        digits = false;
      } else {
        // The semicolon cleared digits, so a column without a digit of its own is refused.
        if (c == 'R' && n == 1 && digits) column = numbers[1];
        break;
      }
    }
  }
  return column;
}

}  // namespace mossgate
