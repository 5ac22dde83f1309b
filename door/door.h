// The door session layer: everything that talks to the caller, the sysop
// and the BBS. One Door per run. Output mirrors on the local screen model,
// input comes from the caller's line and the local keyboard, and every way
// out of a session goes through DoorExit, which throws ProgramExit after
// saving the game (through the hooks the main program installs).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/short_copy.h"
// ParseNumber and the line splitters come with the door's interface: the
// game reads answers and files with them.
#include "base/text.h"
#include "door/caller_keys.h"
#include "door/palette.h"
#include "platform/screen.h"

namespace mossgate {

class Clock;
class Files;
class LocalConsole;
class InputWait;
class SerialPort;
struct CallerLine;
struct DoorConfig;

inline const char* const kErrorLog = "MOSSGATE.ERR";
// The codes of the lines of the error log.
enum class LogCode : uint8_t {
  kConfigFile = 1,       // MOSSGATE.CFG cannot be read: the door stops
  kDropFileRead = 2,     // the drop file cannot be read
  kDropFileName = 3,     // the drop file gives no caller name, or is not read
  kTextFile = 5,         // MOSSGATE.DOC or MOSSGATE.HST cannot be read
  kTurnsFile = 10,       // MOSSGATE.TRN cannot be read: 200 turns
  kScreenFile = 15,      // an intro screen cannot be read
  kBulletin = 20,        // a bulletin cannot be written (a line of its own)
  kSerialPort = 25,      // the serial port cannot be used
  kDamagedGame = 30,     // MOSSGATE.DAT is damaged: the door stops
  kJournalDropped = 31,  // a journal not whole was dropped
  kDateWentBack = 32,    // the date is before the last maintenance's: none runs
  kLastPlayed = 35,      // MOSSGATE.PLY cannot be written
  kFileFailure = 40,     // a file failure ended the session
  kStrayChange = 41,     // a change to the game outside a command
  kLockNeverCame = 42,   // the game lock never came: the session ended
  kLongLock = 43,        // a node held the game lock too long
  kNodeRegistry = 44,    // MOSSGATE.NOD cannot be written
};

// The one-character string a line reader returns for an empty line.
inline const std::string EmptyInput = std::string(1, static_cast<char>(254));

// A yes/no answer means yes when its first character is Y in either case;
// anything else, an empty answer included, means no.
bool IsYes(std::string_view answer);
// "a" to "z" onto "A" to "Z"; every other byte unchanged.
std::string UpperCase(std::string_view text);

// The caller's speed as the drop file gives it. Output is paced at the
// three slow speeds, with the pace worked out when the text is set: it is
// asked at every write.
class SpeedText {
 public:
  SpeedText& operator=(std::string text);
  operator const std::string&() const { return text_; }
  // Milliseconds after each character; 0: unpaced.
  int PacingMs() const { return pacing_ms_; }
  friend bool operator==(const SpeedText& a, std::string_view b) { return a.text_ == b; }
  friend bool operator==(const SpeedText& a, const SpeedText& b) { return a.text_ == b.text_; }

 private:
  std::string text_;
  int pacing_ms_ = 0;
};

struct DoorPlatform {
  Clock& clock;
  LocalConsole& console;
  InputWait& wait;
  Files& files;
  SerialPort& serial;
  std::vector<std::string> args;  // program parameters, without the name
  // Environment lookup; empty when unset.
  std::function<std::string(const std::string&)> getenv;
  // A line for the sysop's shell (standard error), for the stops a sysop
  // must be told of; unset, nothing is said.
  std::function<void(const std::string&)> tell_sysop;
  // Runs the sysop's command interpreter on the door's own terminal and
  // returns once it has ended, calling meanwhile between looks at it, so
  // the line keeps moving; unset, F5 shows its texts and runs nothing.
  std::function<void(const std::function<void()>& meanwhile)> run_shell;
  // The folder the door runs in, as the sysop's words name it; empty:
  // "this folder".
  std::string folder;
  // The NAME of --charset=NAME as the host gave it; empty when not given.
  std::string charset = {};
};

class Door {
 public:
  explicit Door(DoorPlatform& platform);
  ~Door();
  Door(const Door&) = delete;
  Door& operator=(const Door&) = delete;

  // What DoorExit runs between its goodbye lines; set by the main program.
  std::function<void()> save_game;
  std::function<void(const std::string& ansi_path, const std::string& plain_path)> write_bulletins;
  // Runs once the game and the bulletins are stored, before the goodbye
  // drains to the caller: a slow or stuck line keeps no one else out.
  std::function<void()> release_game;

  // Output. What goes to the caller's line gathers into runs; every look
  // at the line, every wait and every delay hands it over first.
  void DoorSendRaw(std::string_view text);
  void DoorWrite(std::string_view text);
  void DoorWriteLn(std::string_view text);
  void DoorWriteNum(int32_t n);
  void DoorWriteNumLn(int32_t n);
  void DoorNewLines(int n);
  void DoorClearScreen();
  void DoorCursorRight(int32_t n);
  void DoorCenter(std::string_view text);
  void DoorCenterColor(std::string_view text, PcColor fg, PcColor bg);
  // Backgrounds are kBlack to kLightGrey; a brighter one sends none.
  void DoorColor(PcColor fg, PcColor bg = kBlack);
  bool DoorGraphics() const { return AnsiGraphics != 0; }
  // The caller's terminal takes UTF-8 rather than CP437: what the door
  // writes in CP437 is turned into its glyphs on the way to the line, and
  // what the caller types back into CP437. The local screen and every
  // stored byte stay CP437 either way.
  void SetCallerUtf8(bool utf8);
  bool CallerUtf8() const { return caller_utf8_; }
  // Hands the line what has gathered for it.
  void FlushOutput();
  // The caller's line, once what has gathered for it is handed over: for
  // anything but sending, since any call into it may wait or look at it.
  SerialPort& Line();

  // Input.
  std::string DoorReadLine();
  std::string DoorGetLine();
  std::string DoorReadLineMax(int max_length);
  std::string DoorReadCommand();
  // A point in the input: how much of the caller's line had arrived by
  // then, and how many of the sysop's keys had been read.
  struct InputMark {
    uint64_t arrived = 0;
    uint64_t local = 0;
  };
  InputMark MarkInput() const;
  // Whether all that was read since mark had arrived by then: no key
  // typed later, on either side, has been read.
  bool ReadOnlyWhatArrivedBy(const InputMark& mark) const {
    return caller_taken_ <= mark.arrived && local_taken_ == mark.local;
  }
  void DoorPause();
  void DoorMore();
  void DoorCheckTime();
  void DoorCheckIdle();
  void DoorStatusLine();

  // Start-up.
  // How long a serial line that opened may take to raise its carrier.
  static constexpr int kCarrierWaitMs = 10000;
  // Opens the serial port of the drop file. A port that cannot be opened
  // ends the program (the open's error number, or 1): logged (code 25) and
  // said on the sysop's shell; a carrier that does not come within
  // kCarrierWaitMs is logged and said, and the session ends as it is lost.
  void OpenSerialLine();
  // Line 6 names no type the door reads: logged (code 3), said on the
  // sysop's shell, and the end with status 1.
  [[noreturn]] void StopForUnknownType(const DoorConfig& config);
  void DoorStart(const std::string& door_name, const std::string& config_file);
  // The configuration, or the end of the program: a folder without one is
  // no game's, and gets nothing but the log line (code 1) and a word on
  // the sysop's shell.
  void DoorReadConfig(const std::string& config_file, DoorConfig& config);

  // Text files.
  void DoorShowScreenFile(const std::string& file_name);
  void DoorShowTextFile(const std::string& file_name);
  std::string DoorAskMore();

  // Error log: appends one line to MOSSGATE.ERR, and the session goes on.
  void DoorLogError(LogCode code, const std::string& subject);
  // The same for a fault the door cannot start with: ends with status 1.
  [[noreturn]] void DoorStopWithError(LogCode code, const std::string& subject);
  // Appends a line, whole, to MOSSGATE.ERR; a log that cannot be written
  // ends the program with the error number.
  void AppendErrorLog(const std::string& line);
  // After a file failure that ends the session: one line to the caller and
  // the local screen, the file and the reason in the error log (code 40)
  // and on the sysop's shell. Never ends the program itself.
  void ReportFileFailure(int error, const std::string& file);

  [[noreturn]] void DoorExit();
  // The end of the session's line: what has gathered goes, then the line
  // closes as the BBS left it. From here on the session is exiting.
  void CloseLine();
  // From DoorExit on: the session is ending, and the caller may be gone.
  bool Exiting() const { return exiting_; }

  // Sysop services on F10 and F5.
  void DoorChat();
  void DoorShell();
  // The shell runs as the user the BBS runs as, so F5 starts it only when
  // the sysop has set MOSSGATE_SYSOP_SHELL=1; otherwise F5 does nothing.
  bool SysopShellSwitchedOn() const;

  // The local screen, with what has gathered for it written.
  Screen& screen() { return Local(); }
  DoorPlatform& platform() { return platform_; }

  // Session values.
  std::string DoorName;
  std::string BbsName, SysopName, DropFilePath, PlainBulletinPath, AnsiBulletinPath, DropFileType;
  std::string CallerName;
  SpeedText BaudText;
  int16_t ComPort = 0;
  uint8_t AnsiGraphics = 0;
  int16_t MinutesLeft = 0;
  // Local sessions and drop files that give no page length page at 23 lines.
  int16_t PageLength = 23;
  bool LocalMode = true;
  bool LocalDisplay = true;
  int BrightOn = 0;
  int32_t BytesSent = 0;
  int LastTimeMinute = 0;
  int IdleReferenceMinute = 0;
  int IdleCheckMinute = 0;

  // Milliseconds the wait for a key blocks in one pass before the clocks are
  // looked at again.
  static constexpr int kWaitSliceMs = 500;
  // How long the wait for a key gives the rest of an escape sequence.
  static constexpr int kEscapeWaitMs = 100;
  // How long a terminal asked whether it takes UTF-8 has to answer.
  static constexpr int kCharsetProbeMs = 1000;
  // The most of the caller's bytes one look at the line takes while they
  // make no key, so that a caller who sends without pause still leaves
  // the clocks and the sysop's keys their turn.
  static constexpr int kCallerBytesPerLook = 600;
  // Sysop keys kept while the caller holds output; more are dropped.
  static constexpr size_t kHeldLocalKeys = 64;

 private:
  enum class LineMode { kGetLine, kMax, kCommand };
  // Room kept from run to run for what a side of the output gathers: it
  // grows to twice its size, to what is asked or to kLeast, whichever is
  // most, and is never given back.
  template <class T, size_t kLeast>
  class KeptRoom {
   public:
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear() { size_ = 0; }
    void swap(KeptRoom& other) noexcept {
      std::swap(data_, other.data_);
      std::swap(size_, other.size_);
      std::swap(room_, other.room_);
    }

   protected:
    // Whether n more fit the room there is.
    bool Fits(size_t n) const { return n <= room_ - size_; }
    [[gnu::noinline]] void Grow(size_t more) {
      size_t room = std::max({2 * room_, size_ + more, kLeast});
      auto data = std::make_unique<T[]>(room);
      std::copy(data_.get(), data_.get() + size_, data.get());
      data_ = std::move(data);
      room_ = room;
    }
    std::unique_ptr<T[]> data_;
    size_t size_ = 0;
    size_t room_ = 0;
  };
  // Bytes gathered for one side of the output: most writes are a few
  // bytes, too few for a general append to pay.
  class Gathered : public KeptRoom<char, 1024> {
   public:
    using KeptRoom::Fits;
    void Add(std::string_view bytes) {
      if (!Fits(bytes.size())) Grow(bytes.size());
      Put(bytes);
    }
    // REQUIRES: Fits(bytes.size()).
    void Put(std::string_view bytes) {
      char* to = data_.get() + size_;
      const char* from = bytes.data();
      const size_t n = bytes.size();
      // The usual write is a cell, a line end, a colour or a word.
      if (n > 16) {
        std::memcpy(to, from, n);
      } else {
        CopyFew(to, from, n);
      }
      size_ += n;
    }
    // The first n of 16 bytes (n <= 16): all 16 are written, at once, and
    // those past n left to be written over. REQUIRES: Fits(16).
    void PutPadded(const char* bytes, size_t n) {
      std::memcpy(data_.get() + size_, bytes, 16);
      size_ += n;
    }
    // Room for n more bytes, to be filled and then counted with Added.
    char* Room(size_t n) {
      if (!Fits(n)) Grow(n);
      return data_.get() + size_;
    }
    void Added(size_t n) { size_ += n; }
    std::string_view View() const { return {data_.get(), size_}; }
  };
  // The colours of the local run: a colour changes about as often as text
  // is written.
  class ColourMarks : public KeptRoom<Screen::ColoursFrom, 64> {
   public:
    void Add(const Screen::ColoursFrom& colours) {
      if (size_ == room_) [[unlikely]] {
        Grow(1);
      }
      data_[size_++] = colours;
    }
    std::span<const Screen::ColoursFrom> View() const { return {data_.get(), size_}; }
  };
  struct Key {
    int code = 0;
    bool local = false;
    bool extended = false;
  };

  void LocalWrite(std::string_view text);
  void LocalNewLine();
  void FlushLocal();
  // The local screen, once what gathered for it is written.
  Screen& Local();
  void CheckCarrier();
  // The line's carrier as its last pass found it.
  bool LineUp();
  // A paced line's bytes, one at a time with its delay after each.
  void SendPaced(std::string_view text, int pace);
  // The byte counter that stands in for the mirror the sysop does not watch.
  void ShowBytesSent();
  // ESC [ n C, to the line only.
  void SendCursorRight(int32_t n);
  // Whether sending n bytes now only adds them to the run the line has open,
  // where they fit: nothing to pace, hand over, look at or show apart. Most
  // sends are such, and take a short way; the long one comes to the same.
  bool OnlyGathers(size_t n) const;
  // DoorSendRaw; padded, when given, holds text in 16 bytes that may all
  // be copied.
  void Send(std::string_view text, const char* padded);
  // The short way: adds text to the run and counts it.
  void Gather(std::string_view text, const char* padded);
  // DoorSendRaw once the line is known to be there (line_up) or not; padded
  // as for Send.
  void SendRaw(std::string_view text, bool line_up, const char* padded = nullptr);
  // DoorWrite the long way.
  void WriteChecked(std::string_view text);
  // Moves the caller's bytes into caller_keys_ until a key is complete;
  // true when one is. A lost carrier ends the session.
  bool CallerKeyWaiting();
  // The next byte of the caller's line and the next key of the sysop's
  // keyboard, counted for MarkInput.
  uint8_t TakeCallerByte();
  int TakeConsoleKey();
  // Waits for the next key as the readers see it; checks time and idle.
  Key WaitKey();
  // The line's watch while the caller holds output (SetWaitWatch): the
  // time and idle limits end the session as the waits for a key would,
  // and so does the sysop's F9; other local keys are kept for the readers.
  // False once the session is ending.
  bool WatchHeldOutput();
  // The local keyboard, behind the keys the watch kept.
  bool LocalKeyReady();
  int ReadLocalKey();
  std::string ReadLineImpl(LineMode mode, int max_length);
  // Waits for any key and discards it (DoorPause, DoorMore).
  void WaitAnyKey();
  std::string LocalPromptName();
  // Asks the caller's ANSI terminal where a character of two bytes in
  // UTF-8 left its cursor: one column on means UTF-8. No answer within
  // kCharsetProbeMs, or any other, means CP437. What the caller sent
  // meanwhile is dropped.
  bool ProbeCallerUtf8();
  // Reads the drop file into the session values; the line it names.
  CallerLine ReadDropFile();
  void Wait();

  DoorPlatform& platform_;
  // The local screen; what the door writes there gathers in local_ (with
  // the colours it was written in) until anything else looks at it.
  Screen mirror_;
  Gathered local_;
  ColourMarks local_colours_;
  // local_ always has room for this many.
  static constexpr size_t kLocalRunBytes = 2048;
  CallerKeys caller_keys_;
  std::deque<int> local_keys_;  // taken by the watch, not read yet
  uint64_t caller_taken_ = 0;
  uint64_t local_taken_ = 0;
  bool exiting_ = false;
  bool caller_utf8_ = false;
  Gathered line_form_;  // one run in UTF-8, kept to spare allocations
  // The caller's bytes not handed to the line yet, and how many may
  // gather before they are, as the line said at the run's start: 0 while
  // no run is open, and while one is, out_ has room for that many and 16
  // more.
  Gathered out_;
  size_t run_bytes_ = 0;
};

}  // namespace mossgate
