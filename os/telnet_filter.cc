/*
 * Takes the telnet protocol out of incoming bytes with a state machine, and doubles each 255 in
 * outgoing ones. Input handles one byte at a time according to state_, which outlasts the call, so
 * one filter must see one connection's bytes in order. Output keeps no state.
 */
#include "os/telnet_filter.h"

#include <algorithm>

namespace mossgate {

namespace {
constexpr uint8_t kSe = 240;
constexpr uint8_t kSb = 250;
constexpr uint8_t kWill = 251;
constexpr uint8_t kDont = 254;
}  // namespace

TelnetFilter::State TelnetFilter::AfterIac(uint8_t command) {
  // The range 251 to 254 is WILL, WONT, DO and DONT, which are followed by one option byte.
  if (command >= kWill && command <= kDont) return State::kOption;
  if (command == kSb) return State::kSub;
  // Two-byte commands (NOP, AYT, GA, a stray SE...) carry nothing for the
  // game.
  return State::kData;
}

void TelnetFilter::Input(const uint8_t* data, size_t len, std::string& out) {
  for (size_t i = 0; i < len; ++i) {
    uint8_t b = data[i];
    switch (state_) {
      case State::kCr:
        state_ = State::kData;
        if (b == '\n' || b == 0) break;
        // Any other byte after a CR is ordinary input: CR CR LF gives two CRs, and a 255 here
        // still starts a command.
        [[fallthrough]];
      case State::kData:
        if (b == kTelnetIac) {
          state_ = State::kIac;
        } else {
          out.push_back(static_cast<char>(b));
          // The CR has already gone out, so Enter does not wait for the byte after it.
          if (b == '\r') state_ = State::kCr;
        }
        break;
      case State::kIac:
        if (b == kTelnetIac) {
          out.push_back(static_cast<char>(kTelnetIac));
          state_ = State::kData;
        } else {
          state_ = AfterIac(b);
        }
        break;
      case State::kOption: state_ = State::kData; break;
      case State::kSub:
        if (b == kTelnetIac) state_ = State::kSubIac;
        break;
      case State::kSubIac:
        if (b == kSe) {
          state_ = State::kData;
        } else if (b == kTelnetIac) {
          state_ = State::kSub;  // an escaped 255 inside the parameters
        } else {
          // A subnegotiation that never got its SE ends at the next
          // command, so one malformed client cannot swallow the call.
          state_ = AfterIac(b);
        }
        break;
    }
  }
}

void TelnetFilter::Output(std::string_view bytes, std::string& out) {
  const char iac = static_cast<char>(kTelnetIac);
  while (!bytes.empty()) {
    // Without a 255, find gives npos and the minimum selects the whole run. For a, 255, b, upto is
    // 2: a and 255 are appended, then a second 255, and b is left for the next pass.
    size_t upto = std::min(bytes.find(iac), bytes.size() - 1) + 1;
    out.append(bytes.substr(0, upto));
    if (bytes[upto - 1] == iac) out.push_back(iac);
    bytes.remove_prefix(upto);
  }
}

// One byte becomes at most two, so out is large enough; out[1] is written only for 255.
size_t TelnetFilter::Output(uint8_t ch, uint8_t out[2]) {
  std::string escaped;
  Output(std::string_view(reinterpret_cast<const char*>(&ch), 1), escaped);
  std::copy(escaped.begin(), escaped.end(), out);
  return escaped.size();
}

}  // namespace mossgate
