// In-memory fakes of every platform seam, and a rig that wires them into a
// Session, so that every game and door behaviour runs in-process: exact to
// the byte on the caller's side and cell by cell on the local screen.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/hangup.h"
#include "platform/random.h"
#include "platform/serial_port.h"
#include "session/session.h"
#include "testing/game_back_door.h"

namespace mossgate::testing {

// Time of day in milliseconds on a fixed date; waits and delays move it.
class FakeClock : public Clock {
 public:
  Date today{15, 6, 1996};
  int64_t ms = 10 * 3600 * 1000;  // 10:00

  Date Today() override { return today; }
  int Minute() override { return static_cast<int>((ms / 60000) % 60); }
  uint32_t Ticks() override { return static_cast<uint32_t>(ms / 10); }
  int64_t MonotonicMs() override { return ms; }
  void DelayMs(int d) override { ms += d; }
  void SetMinute(int minute) { ms = (ms / 3600000) * 3600000 + int64_t{minute} * 60000; }
  void AdvanceMinutes(int n) { ms += int64_t{n} * 60000; }
};

// Keys typed on the local keyboard, scripted in advance.
class FakeConsole : public LocalConsole {
 public:
  std::deque<int> keys;
  int shows = 0;
  int suspends = 0;

  bool KeyReady() override { return !keys.empty(); }
  int ReadKey() override {
    if (keys.empty()) return 0;
    int k = keys.front();
    keys.pop_front();
    return k;
  }
  // The screen as the sysop last saw it.
  Screen last_shown;
  void Show(const Screen& screen) override {
    ++shows;
    last_shown = screen;
  }
  bool keyboard = true;
  bool HasKeyboard() const override { return keyboard; }
  bool ansi = true;
  bool ShowsAnsi() const override { return ansi; }
  // Read when the door starts (Rig::UseFiles starts one anew).
  bool reads_transcript = false;
  bool ReadsTranscript() const override { return reads_transcript; }
  void Suspend() override { ++suspends; }
  int resumes = 0;
  void Resume() override { ++resumes; }
  // The door's waits see the fake's keys without a descriptor.
  int InputFd() const override { return -1; }
  // Queues text as keys; "\r" is Enter.
  void Type(const std::string& text) {
    for (char c : text) keys.push_back(static_cast<uint8_t>(c));
  }
  void TypeExtended(int scan) {
    keys.push_back(0);
    keys.push_back(scan);
  }
};

// A wait moves the fake clock on by its timeout and then runs the hook, so
// a test can make input arrive at a chosen moment.
class FakeWait : public InputWait {
 public:
  explicit FakeWait(FakeClock& clock) : clock_(clock) {}
  int waits = 0;
  std::function<void()> on_wait;
  void WaitForInput(int timeout_ms) override {
    ++waits;
    clock_.ms += timeout_ms;
    if (on_wait) on_wait();
  }

 private:
  FakeClock& clock_;
};

// Files in memory. A fault hook may fail any call: it gets the operation
// ("read", "peek", "replace", "write", "append", "remove", "rename", "mkdir")
// and the name, and returns an error number or 0. A file's stamp follows
// its content, settled, unless fixed_stamps gives it one that stays: a
// file replaced within a clock tick by one of the same size that got the
// old one's number.
class FakeFiles : public Files {
 public:
  std::map<std::string, std::string> files;
  std::function<int(const std::string& op, const std::string& name)> fault;
  std::vector<std::string> log;  // "op name" of every call

  int Read(const std::string& name, std::string& out) override;
  int Peek(const std::string& name, FileStamp& stamp, size_t offset, size_t size, std::string& out) override;
  // No look is answered from an earlier one here.
  int PeekOpened(const std::string& name, FileStamp& stamp, size_t offset, size_t size,
                 std::string& out) override {
    return Peek(name, stamp, offset, size, out);
  }
  std::map<std::string, FileStamp> fixed_stamps;
  // A replaced MOSSGATE.DAT must count the change (see CountChange): on
  // for shared play, where nodes rely on it.
  bool count_changes = false;
  int Replace(const std::string& name, std::string_view data) override;
  int Write(const std::string& name, std::string_view data) override;
  int Append(const std::string& name, std::string_view data) override;
  int Remove(const std::string& name) override;
  int Rename(const std::string& from, const std::string& to) override;
  bool Exists(const std::string& name) override {
    return files.count(name) != 0 || directories.count(name) != 0 || links.count(name) != 0;
  }
  // Symbolic links in the place of these names: every write to one fails
  // with ELOOP, as the door's own file seam does.
  std::set<std::string> links;
  bool IsLink(const std::string& name) override { return links.count(name) != 0; }
  std::vector<std::string> List(const std::string& dir) override;
  // Directories are names in `directories`; files need none to be stored.
  int MakeDirectory(const std::string& path) override;
  std::set<std::string> directories;

  std::string Get(const std::string& name) const {
    auto it = files.find(name);
    return it == files.end() ? std::string() : it->second;
  }

 private:
  int Fault(const std::string& op, const std::string& name);
};

// The caller's line as the door layer sees it: what was sent, what the
// caller types, and the carrier.
class FakeSerial : public SerialPort {
 public:
  explicit FakeSerial(FakeClock& clock) : clock_(clock) {}
  std::string sent;
  std::deque<uint8_t> incoming;
  bool carrier = true;
  int opened_port = 0;
  std::optional<int> inherited_fd;  // SerialOpenInherited's descriptor
  bool open = false;
  int closes = 0;
  int delay_ms = 0;
  // When set, the carrier drops as soon as this many bytes have been sent.
  std::optional<size_t> drop_carrier_after;
  // Runs at every byte sent, every look for a key and every delay: for a
  // test that checks what else holds at such a moment.
  std::function<void()> on_use;

  // Set: the device of port 1 or 2 will not open, with this error.
  int open_error = 0;
  void SerialOpen(int port) override {
    if ((port == 1 || port == 2) && open_error == 0) {
      opened_port = port;
      open = true;
    }
  }
  void SerialOpenInherited(int fd) override {
    inherited_fd = fd;
    open = true;
  }
  // Runs as the line is closed, for a test that looks at that moment.
  std::function<void()> on_close;
  void SerialClose() override {
    ++closes;
    open = false;
    if (on_close) on_close();
  }
  void SerialSend(uint8_t ch) override {
    Used();
    sent.push_back(static_cast<char>(ch));
    if (drop_carrier_after && sent.size() >= *drop_carrier_after) carrier = false;
  }
  // Every run handed over at once; its bytes still go through SerialSend.
  std::vector<std::string> runs;
  void SerialSendRun(std::string_view bytes) override {
    runs.emplace_back(bytes);
    for (char c : bytes) SerialSend(static_cast<uint8_t>(c));
  }
  // The door gathers its output as it does for the driver, except on a
  // line set to drop at a byte: that one sees each write as it comes.
  size_t run_bytes = 510;
  size_t RunBytes() const override { return drop_carrier_after ? 0 : run_bytes; }
  bool SerialCharWaiting() override {
    Used();
    return !incoming.empty();
  }
  size_t SerialBytesHeld() const override { return incoming.size(); }
  uint8_t SerialReadChar() override {
    Used();
    if (incoming.empty()) return 227;
    uint8_t c = incoming.front();
    incoming.pop_front();
    return c;
  }
  // Like the real driver, a hang-up signal takes the carrier away.
  int carrier_looks = 0;
  bool CarrierPresent() override {
    ++carrier_looks;
    return carrier && !HangupRequested();
  }
  bool IsOpen() const override { return open; }
  // The door's watch while it is set.
  std::function<bool()> wait_watch;
  void SetWaitWatch(std::function<bool()> watch) override { wait_watch = std::move(watch); }
  // The door's waits look at the fake's line without a descriptor.
  int WaitFd() const override { return -1; }
  int OpenError() const override { return open ? 0 : open_error; }
  std::string OpenFailure() const override {
    return open || open_error == 0 ? "" : std::strerror(open_error);
  }
  std::vector<size_t> sent_at_delay;  // how much had been sent at each delay
  void Delay(int ms) override {
    Used();
    delay_ms += ms;
    clock_.ms += ms;
    sent_at_delay.push_back(sent.size());
  }
  void Type(const std::string& text) {
    for (char c : text) incoming.push_back(static_cast<uint8_t>(c));
  }

 private:
  void Used() {
    if (on_use) on_use();
  }
  FakeClock& clock_;
};

// Draws scripted values first, then falls back to a real generator.
class ScriptedRandom : public RandomSource {
 public:
  std::deque<int> script;
  std::vector<int> asked;  // the n of every draw
  int seeded_at = -1;      // draws made before the last Seed
  int Random(int n) override;
  void Seed(uint32_t seed) override {
    seeded_at = static_cast<int>(asked.size());
    fallback_.Seed(seed);
  }

 private:
  Pcg32Random fallback_;
};

// Every fake wired into a Session. Local mode by default: the rig's door is
// opened with a plain configuration and the given caller name.
class Rig {
 public:
  Rig();

  FakeClock clock;
  FakeConsole console;
  FakeWait wait{clock};
  FakeFiles files;
  FakeSerial serial{clock};
  ScriptedRandom random;
  // The program's environment as the door looks it up.
  std::map<std::string, std::string> env;
  std::unique_ptr<Platform> platform;
  std::unique_ptr<Session> session;

  // Builds the platform and a new session over another file seam (a
  // wrapper around `files`, say); the program's parameters start empty.
  void UseFiles(Files& seam);

  Session& s() { return *session; }
  // The session's game, to set up (see GameBackDoor).
  GameState& game() { return GameOf(*session); }
  Door& door() { return session->door; }
  Screen& screen() { return session->door.screen(); }

  // Puts the door in the state DoorStart leaves a session in, without
  // running it: local or remote, ANSI or not.
  void OpenLocal(bool ansi = true);
  void OpenRemote(bool ansi = true);

  // A game with every slot empty and every sector neutral and bare.
  void EmptyGame();
  // Enrols player n at (x, y) owning that sector.
  Player& AddPlayer(int n, const std::string& name, const std::string& alias, int x, int y);

  // Runs f until it returns or ends the program; the exit status, if any.
  std::optional<int> Run(const std::function<void()>& f);

  // What the caller received since the last Take (remote sessions), with
  // what the door had gathered handed over first.
  std::string TakeSent();
  // Types keys on the caller's line, runs f, expects it to return without
  // ending the program, and gives back what the caller received.
  std::string Play(const std::string& keys, const std::function<void()>& f);

  // Shared play on this rig's files: stores the session's game as it
  // stands and reads it back under lock, as a node does at its start.
  void ShareGame(GameLock& lock);
  // Another node playing player on the same files (after ShareGame).
  std::unique_ptr<Session> OtherNode(int player);

  // play is line 7 (none: shared play, as by default).
  void WriteConfig(const std::string& drop_path = "DORINFO1.DEF", const std::string& type = "GAP",
                   const std::string& play = "");
};

// Enrols player n in g at (x, y) owning that sector: 100 fighters, 1,000
// credits, no ally.
Player& AddPlayerTo(GameState& g, int n, const std::string& name, const std::string& alias, int x, int y);

// ESC, for the ANSI sequences a test expects.
inline const std::string kEsc = "\x1b";
// The largest number the game stores, where its sums stop.
inline constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
// A DOOR.SYS (GAP) for a caller on COM1 at 9600 with 45 minutes, ANSI and
// 24 lines.
std::string GapCom1(const std::string& name);

// A record of MOSSGATE.MSG: recipient, sender, one line of text and nine
// empty ones.
std::string MessageRecord(int to, int from, const std::string& text);

// True when some row of the screen contains text.
bool ScreenHas(const Screen& screen, const std::string& text);

// Bytes made readable: ESC as \e, control characters as \xNN.
std::string Visible(const std::string& bytes);

}  // namespace mossgate::testing
