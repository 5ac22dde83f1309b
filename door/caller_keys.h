// The keys in what a caller's terminal sends. Today's clients send DEL for
// Backspace, LF, CR LF or CR NUL for Enter, and escape sequences for the
// cursor and function keys; the readers want one code a key. Bytes go in
// one at a time, in the order the line delivered them, and keys come out.
#pragma once

#include <cstdint>
#include <deque>

#include "base/cp437.h"

namespace mossgate {

// Key codes besides the bytes 0 to 255.
inline constexpr int kKeyUp = 256;
inline constexpr int kKeyDown = 257;
inline constexpr int kKeyRight = 258;
inline constexpr int kKeyLeft = 259;

inline bool IsArrowKey(int key) { return key >= kKeyUp && key <= kKeyLeft; }

class CallerKeys {
 public:
  // DEL becomes backspace (8); CR, and LF alone, become Enter (13), and an
  // LF or NUL right after a CR belongs to it. ESC [ or ESC O with A, B, C or
  // D is an arrow key; every other such sequence is dropped whole. An ESC
  // followed by anything else is the key ESC and then that byte.
  //
  // On a UTF-8 line each character is one key: one with a CP437 glyph is
  // that byte, any other and what is not UTF-8 at all are dropped whole.
  void Feed(uint8_t b);
  void SetUtf8(bool utf8) {
    utf8_ = utf8;
    utf8_decoder_.Reset();
  }
  bool KeyReady() const { return !keys_.empty(); }
  // REQUIRES: KeyReady().
  int TakeKey();
  // True while an escape sequence has begun and not ended; the caller of
  // Feed then waits a moment for the rest before it calls Flush.
  // So is a character of more than one byte.
  bool Pending() const {
    return state_ == State::kEsc || state_ == State::kSequence || utf8_decoder_.Pending();
  }
  // Ends what Pending waits for: a lone ESC is the key ESC, the start of
  // a sequence or of a character is dropped.
  void Flush();

 private:
  enum class State { kData, kAfterCr, kEsc, kSequence };

  void Data(uint8_t b);
  // A byte of the CP437 the door reads.
  void Step(uint8_t b);

  State state_ = State::kData;
  bool utf8_ = false;
  Utf8Decoder utf8_decoder_;
  std::deque<int> keys_;
};

}  // namespace mossgate
