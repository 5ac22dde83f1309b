// Local console seam: the sysop's keyboard and the device the screen model
// is shown on. The Linux front end draws on the controlling terminal; without
// a terminal, and in tests, the screen lives in memory only.
#pragma once

#include "platform/screen.h"

namespace mossgate {

class LocalConsole {
 public:
  virtual ~LocalConsole() = default;
  virtual bool KeyReady() = 0;
  // Next key; function, cursor and editing keys arrive as 0 and then their
  // PC scan code (F5 0 63, F9 0 67, F10 0 68). 0 when no key is ready.
  virtual int ReadKey() = 0;
  // Brings the visible screen up to date with the model (batched).
  virtual void Show(const Screen& screen) = 0;
  // Hands the terminal back to normal mode (for a shell) and takes it again.
  virtual void Suspend() = 0;
  virtual void Resume() = 0;
  // Descriptor that becomes readable when a key arrives, or -1.
  virtual int InputFd() const = 0;
  // False when nobody can type: the door has no terminal of its own.
  virtual bool HasKeyboard() const = 0;
  // Whether it shows colours and places its cursor; a plain teletype-like
  // terminal gets the game as a caller without ANSI does.
  virtual bool ShowsAnsi() const = 0;
  // Whether Show prints the screen's transcript: a screen shown on any
  // other console need not keep one.
  virtual bool ReadsTranscript() const = 0;
};

// Blocks until input may be ready on one of the session's lines or the
// timeout passes. Never spins.
class InputWait {
 public:
  virtual ~InputWait() = default;
  virtual void WaitForInput(int timeout_ms) = 0;
};

}  // namespace mossgate
