// The local copy of a screen file. The caller's terminal interprets the
// file's ANSI sequences itself; the sysop's view is the screen model, so the
// same sequences are acted on here: colours, cursor moves, clears, and the
// saved cursor. Fed one byte at a time, so a file can be shown while it is
// still being sent.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen.h"

namespace mossgate {

class AnsiScreenWriter {
 public:
  // Starts from the screen's current colours; the screen must outlive this.
  explicit AnsiScreenWriter(Screen& screen);
  AnsiScreenWriter(const AnsiScreenWriter&) = delete;
  AnsiScreenWriter& operator=(const AnsiScreenWriter&) = delete;

  // Carriage return, line feed, backspace and bell act as on the console;
  // every other byte outside a sequence is shown as its CP437 glyph.
  // Sequences this screen cannot show are dropped whole.
  void Put(uint8_t c);
  void Write(std::string_view bytes);

 private:
  enum class State { kText, kEscape, kCsi };

  void RunCsi(uint8_t final_byte);
  void SelectGraphics(const std::vector<int>& codes);
  void ApplyColours();
  void MoveTo(int x, int y);

  Screen& screen_;
  State state_ = State::kText;
  // Parameters of the sequence being read; a sequence that grows past the
  // limit is still read to its end but not acted on.
  std::string params_;
  bool overflow_ = false;
  bool private_ = false;  // a "?" or other private marker: never acted on
  // Attributes as the sequences set them, before bold and reverse apply.
  int fg_ = 7;
  int bg_ = 0;
  bool bold_ = false;
  bool reverse_ = false;
  int saved_x_ = 1;
  int saved_y_ = 1;
};

}  // namespace mossgate
