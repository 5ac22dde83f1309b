// What the Linux front end needs from a local console beyond the seam: the
// last screen it was shown (printed and dumped at the end of the run) and
// an explicit hand-back of the terminal.
#pragma once

#include "platform/console.h"

namespace mossgate {

class LinuxConsole : public LocalConsole {
 public:
  // The screen as of the last Show; blank before the first.
  const Screen& LastShown() const { return last_shown_; }
  // Gives the terminal back as it was found. Safe to call more than once;
  // the console does not draw again afterwards.
  virtual void Close() {}
  // True when the session was drawn on a real terminal.
  virtual bool UsesTerminal() const { return false; }

 protected:
  Screen last_shown_;
};

}  // namespace mossgate
