// The local console on the controlling terminal, drawn with curses: the
// 80 by 25 screen model in its PC colours and glyphs, and the keyboard in
// the two-code form of the PC (function and cursor keys as 0 and a scan
// code).
#pragma once

#include <cstdint>
#include <deque>

#include "os/linux_console.h"

struct screen;  // the curses library's SCREEN

namespace mossgate {

class TerminalConsole : public LinuxConsole {
 public:
  // Takes the terminal on standard input and output; both must be
  // terminals. utf8 says whether the PC's glyphs may be drawn as they are,
  // else ASCII stands for them. Throws std::runtime_error when curses
  // cannot drive the terminal or it cannot place its cursor.
  explicit TerminalConsole(bool utf8);
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  bool KeyReady() override;
  int ReadKey() override;
  // Draws only when the model changed since the last Show (or after a
  // Resume or a resize), with one terminal update; sounds new bells.
  void Show(const Screen& screen) override;
  void Suspend() override;
  void Resume() override;
  int InputFd() const override;
  bool HasKeyboard() const override { return true; }
  bool ShowsAnsi() const override { return true; }
  bool ReadsTranscript() const override { return false; }
  void Close() override;
  bool UsesTerminal() const override { return true; }

 private:
  enum class Colors { kNone, kEight, kSixteen };

  // Moves keys from curses into pending_; false when none is there.
  bool Fill();
  void Draw(const Screen& screen);

  bool utf8_;
  ::screen* term_ = nullptr;
  bool open_ = false;
  bool suspended_ = false;
  bool redraw_ = true;  // the terminal no longer shows what was drawn
  bool drawn_ = false;
  uint64_t drawn_version_ = 0;
  int sounded_bells_ = 0;
  Colors colors_ = Colors::kNone;
  std::deque<int> pending_;  // translated keys not yet read
};

}  // namespace mossgate
