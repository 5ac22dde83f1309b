// The local console on a terminal that cannot place its cursor (TERM unset,
// dumb, or unknown to terminfo): the local screen is printed as plain text,
// line after line, as a teletype prints it, and the keyboard is read as
// bytes. No curses and no control sequences.
#pragma once

#include <termios.h>

#include <cstdint>
#include <deque>

#include "os/linux_console.h"

namespace mossgate {

class PlainConsole : public LinuxConsole {
 public:
  // Takes the terminal on standard input and output; utf8 says whether
  // the PC's glyphs may be printed in UTF-8, else ASCII stands for them.
  explicit PlainConsole(bool utf8);
  ~PlainConsole() override;
  PlainConsole(const PlainConsole&) = delete;
  PlainConsole& operator=(const PlainConsole&) = delete;

  bool KeyReady() override;
  int ReadKey() override;
  // Prints what was written since the last Show.
  void Show(const Screen& screen) override;
  void Suspend() override;
  void Resume() override;
  int InputFd() const override;
  bool HasKeyboard() const override { return true; }
  bool ShowsAnsi() const override { return false; }
  bool ReadsTranscript() const override { return true; }
  void Close() override;

 private:
  bool Fill();
  // The next byte from the keyboard, waiting up to wait_ms for it.
  bool NextByte(uint8_t& byte, int wait_ms);

  bool utf8_;
  bool open_ = false;
  bool suspended_ = false;
  bool have_saved_ = false;
  struct termios saved_ {};
  uint64_t printed_ = 0;      // transcript bytes printed so far
  std::deque<int> pending_;   // keys read, not yet taken
  std::string partial_utf8_;  // a character whose bytes have not all come
  bool last_was_cr_ = false;
};

}  // namespace mossgate
