#include "door/caller_keys.h"

#include "base/control_bytes.h"

namespace mossgate {

namespace {

int ArrowFor(uint8_t final_byte) {
  switch (final_byte) {
    case 'A': return kKeyUp;
    case 'B': return kKeyDown;
    case 'C': return kKeyRight;
    case 'D': return kKeyLeft;
    default: return 0;
  }
}

}  // namespace

int CallerKeys::TakeKey() {
  int k = keys_.front();
  keys_.pop_front();
  return k;
}

void CallerKeys::Data(uint8_t b) {
  state_ = State::kData;
  if (b == kEsc) {
    state_ = State::kEsc;
  } else if (b == '\r') {
    keys_.push_back(13);
    state_ = State::kAfterCr;
  } else if (b == '\n') {
    keys_.push_back(13);
  } else if (b == 127) {
    keys_.push_back(8);
  } else {
    keys_.push_back(b);
  }
}

void CallerKeys::Feed(uint8_t b) {
  if (utf8_ && (b >= 0x80 || utf8_decoder_.Pending())) {
    char32_t c = utf8_decoder_.Feed(b);
    if (c == Utf8Decoder::kNone) return;
    if (c >= 0x80) {
      if (uint8_t glyph = UnicodeToCp437(c)) Step(glyph);
      return;
    }
    // The byte that broke a sequence is a key of its own.
  }
  Step(b);
}

void CallerKeys::Step(uint8_t b) {
  switch (state_) {
    case State::kData: Data(b); break;
    case State::kAfterCr:
      if (b == '\n' || b == 0) {
        state_ = State::kData;
      } else {
        Data(b);
      }
      break;
    case State::kEsc:
      if (b == '[' || b == 'O') {
        state_ = State::kSequence;
      } else {
        keys_.push_back(kEsc);
        Data(b);
      }
      break;
    case State::kSequence:
      if (b >= 0x20 && b <= 0x3F) {
        // Parameters and intermediates: the modifiers of a cursor key, the
        // number of a function key.
      } else if (b >= 0x40 && b <= 0x7E) {
        if (int arrow = ArrowFor(b)) keys_.push_back(arrow);
        state_ = State::kData;
      } else {
        // Not a sequence after all: the byte is a key of its own.
        Data(b);
      }
      break;
  }
}

void CallerKeys::Flush() {
  utf8_decoder_.Reset();
  if (state_ == State::kEsc) keys_.push_back(kEsc);
  if (Pending()) state_ = State::kData;
}

}  // namespace mossgate
