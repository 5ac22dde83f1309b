// The local console when the door has no terminal (the BBS started it in
// the background): nobody types, and the screen lives in memory only.
#pragma once

#include "os/linux_console.h"

namespace mossgate {

class MemoryConsole : public LinuxConsole {
 public:
  bool KeyReady() override { return false; }
  bool HasKeyboard() const override { return false; }
  bool ShowsAnsi() const override { return true; }
  bool ReadsTranscript() const override { return false; }
  int ReadKey() override { return 0; }
  void Show(const Screen& screen) override { last_shown_ = screen; }
  // There is no terminal to hand back, nor one to wait on.
  void Suspend() override {}
  void Resume() override {}
  int InputFd() const override { return -1; }
};

}  // namespace mossgate
