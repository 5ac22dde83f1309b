// The telnet layer of a socket line. Hosts that hand the door a telnet
// socket have already negotiated with the client, so the door only has to
// keep the protocol out of the game's way: commands and option
// negotiation are removed from what the caller sends, the newline forms
// of a telnet client become the one CR that the readers take as Enter,
// and a 255 in the door's output is escaped so the client shows it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace mossgate {

inline constexpr uint8_t kTelnetIac = 255;

class TelnetFilter {
 public:
  // Removes telnet commands from the bytes read from the socket; appends
  // what is left to out. A command or a CR split across two reads is
  // handled through the state kept between calls.
  void Input(const uint8_t* data, size_t len, std::string& out);

  // Appends the bytes to put on the socket for a run of output.
  static void Output(std::string_view bytes, std::string& out);
  // The same for one byte.
  static size_t Output(uint8_t ch, uint8_t out[2]);

 private:
  enum class State {
    kData,
    kCr,      // a CR went through; a following LF or NUL belongs to it
    kIac,     // IAC seen
    kOption,  // IAC WILL, WONT, DO or DONT seen; the option byte follows
    kSub,     // inside IAC SB ... IAC SE
    kSubIac,  // IAC seen inside a subnegotiation
  };
  static State AfterIac(uint8_t command);

  State state_ = State::kData;
};

}  // namespace mossgate
