/*
 * Loads the terminfo entry of a terminal type, checks it for the cursor-placing string cup, and
 * releases the entry again.
 */
#include "os/terminal_type.h"

#include <unistd.h>

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>

namespace mossgate {

std::string TerminalTypeProblem(const std::string& term) {
  std::string name = "the terminal type " + (term.empty() ? std::string("(unset)") : term);
  int err = 0;
  // Because err is passed, setupterm returns on failure; given a null pointer it would print a
  // message and exit.
  if (term.empty() || setupterm(term.c_str(), STDOUT_FILENO, &err) != OK) return name + " is unknown";
  char* cup = tigetstr(const_cast<char*>("cup"));
  // tigetstr gives null for an absent capability and -1 for a name that is not a string
  // capability.
  bool places = cup != nullptr && cup != reinterpret_cast<char*>(-1);
  del_curterm(cur_term);
  cur_term = nullptr;
  return places ? std::string() : name + " cannot place its cursor";
}

}  // namespace mossgate
