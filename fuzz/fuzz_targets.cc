/*
 * Runs arbitrary bytes through the door's readers and the game code behind them, and returns a
 * sentence naming the first property that broke, or an empty string. Most targets build a fresh
 * Rig of fake files, clock, serial line and console, place the input as a file or as typed keys,
 * and run the door on it, so one input does not see the files of another. The two key targets
 * share a whole session played on a prepared game, after which the stored files are checked. A
 * table built once ties the functions to names and length limits, and the lookup by name searches
 * it.
 */
#include "fuzz/fuzz_targets.h"

#include <cctype>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "base/control_bytes.h"
#include "base/cp437.h"
#include "days/maintenance.h"
#include "days/winner.h"
#include "door/caller_charset.h"
#include "door/caller_keys.h"
#include "door/door.h"
#include "door/drop_file.h"
#include "empire/empire.h"
#include "empire/messages.h"
#include "flow/main_program.h"
#include "flow/sysop.h"
#include "league/packet.h"
#include "os/telnet_filter.h"
#include "scores/bulletin.h"
#include "scores/rankings.h"
#include "state/file_changes.h"
#include "state/game_state.h"
#include "state/last_played.h"
#include "state/message_file.h"
#include "testing/fake_lock.h"
#include "testing/fakes.h"
#include "testing/league_boards.h"

namespace mossgate::fuzz {

namespace {

using testing::Rig;

// Keys enough for every pause and More prompt an input can ask for; the
// idle limit ends whatever asks for more.
const std::string kEnoughKeys(400, '\r');

// The cast matters where char is signed: a byte such as 0x82 would otherwise reach IsControlByte
// as a negative number.
bool HasControlByte(std::string_view text) {
  for (char c : text) {
    if (IsControlByte(static_cast<unsigned char>(c))) return true;
  }
  return false;
}

// What a player can put before another player's eyes: names, aliases and
// message lines. Empty when none holds a control byte.
std::string ControlBytesStored(testing::FakeFiles& files) {
  GameState g;
  GameRecord record;
  int error = 0;
  // A record that cannot be read is passed over without complaint, and the message file is still
  // searched; whether the stored game is sound is for StoredGameFaults to say.
  if (ReadGameRecord(files, record, error)) {
    for (int p = 1; p <= MaxPlayers; ++p) {
      // Read raw: LoadGame would clean them.
      if (HasControlByte(record.UserName(p)) || HasControlByte(record.Alias(p))) {
        return "a control byte stored in the name or alias of player " + std::to_string(p);
      }
    }
  }
  for (const std::string& line : SplitMessageLines(files.Get(kMessageFile))) {
    if (HasControlByte(line)) return "a control byte stored in a message line";
  }
  return "";
}

// mossgate check on the folder: empty when the stored game is in range.
std::string StoredGameFaults(Rig& rig) {
  // The check gets a lock of its own and writes both of its outputs into report, so a failure
  // carries the full text of what was found.
  testing::FakeLock lock;
  std::string report;
  auto keep = [&report](const std::string& text) { report += text; };
  SysopPlatform p{rig.files, rig.clock, rig.random, lock, keep, keep};
  // The error log a session left is taken out for the length of the check and put back afterwards,
  // so that the status speaks of the game alone. A log that was empty is not put back.
  std::string saved_log = rig.files.Get("MOSSGATE.ERR");
  rig.files.files.erase("MOSSGATE.ERR");
  int status = CheckGameFolder(p);
  if (!saved_log.empty()) rig.files.files["MOSSGATE.ERR"] = saved_log;
  return status == 0 ? std::string() : "the stored game fails the check:\n" + report;
}

// The files a game folder holds besides the game.
void InstallFolder(Rig& rig, const std::string& drop_name, const std::string& type) {
  rig.WriteConfig(drop_name, type);
  rig.files.files["MOSSGATE.TRN"] = "200\r\n";
  rig.files.files["MOSSGATE.ANS"] = "\x1b[1;33mMOSS GATE\x1b[0m\r\n";
  rig.files.files["MOSSGATE.ASC"] = "MOSS GATE\r\n";
  rig.files.files["MOSSGATE.DOC"] = "How to play.\r\n";
}

// Every drop-file type through its parser alone and through the door's
// start, under the name the BBS gives it.
std::string DropFile(const DropFileType& type, std::string_view data) {
  std::string name = type.SampleName();
  // The parser runs alone first, so that it and CallerLineOf see the input even when the door's
  // start would stop before reaching them. Nothing is compared here; the point is that both come
  // back.
  DropFileValues v = type.parse(std::string(data));
  CallerLineOf(v);
  Rig rig;
  InstallFolder(rig, name, type.name);
  rig.files.files[name] = std::string(data);
  PeekCallerLine(rig.files, {}, kConfigFile);
  rig.serial.Type("y\r");
  // Run gives a value when the door ended the session and nothing when the function ran to its
  // end, so started is true only if DoorStart returned.
  bool started = !rig.Run([&] { rig.door().DoorStart(kDoorName, kConfigFile); });
  Door& d = rig.door();
  // This holds even for a start that was broken off, while the name and the time are required only
  // of a session that began.
  if (HasControlByte(d.CallerName)) return "a control byte in the caller's name";
  // A name of blanks alone counts as no name, and so does an empty one, since find_first_not_of
  // gives npos for both.
  if (started && d.CallerName.find_first_not_of(' ') == std::string::npos) return "a session without a name";
  if (started && d.MinutesLeft < 1) return "a session without time";
  return "";
}

// Starts the door under an arbitrary configuration. InstallFolder writes a good one first and the
// input then replaces it, so the other files of the folder stay in place. Apart from the caller's
// name nothing is asserted: a refusal to start is a fair outcome.
std::string ConfigFile(std::string_view data) {
  Rig rig;
  InstallFolder(rig, "DOOR.SYS", "GAP");
  rig.files.files[kConfigFile] = std::string(data);
  // Whatever the configuration names, a drop file of that kind is there.
  rig.files.files["DOOR.SYS"] = "COM1:\r\n2400\r\n";
  rig.files.files["DORINFO1.DEF"] = "BBS\r\nSYSOP\r\n\r\nCOM1\r\n2400 BAUD,N,8,1\r\n0\r\nANN\r\nLEE\r\n";
  PeekCallerLine(rig.files, {}, kConfigFile);
  // The second look names the drop file on the command line, so that path is taken too, whatever
  // the configuration says.
  PeekCallerLine(rig.files, {"-D", "DORINFO1.DEF"}, kConfigFile);
  rig.serial.Type("y\r");
  rig.Run([&] { rig.door().DoorStart(kDoorName, kConfigFile); });
  if (HasControlByte(rig.door().CallerName)) return "a control byte in the caller's name";
  testing::FakeLock lock;
  auto ignore = [](const std::string&) {};
  SysopPlatform p{rig.files, rig.clock, rig.random, lock, ignore, ignore};
  // The check must cope with the same configuration; its status is ignored because a poor
  // configuration may rightly fail it.
  CheckGameFolder(p);
  return "";
}

// Input: MOSSGATE.DAT (up to a record's length), then MOSSGATE.CLK.
std::string StoredGame(std::string_view data) {
  Rig rig;
  InstallFolder(rig, "DOOR.SYS", "GAP");
  rig.files.files[kGameFile] = std::string(data.substr(0, kRecordSize));
  // Only bytes past a full record make a cloak file: an input of kRecordSize + 5 bytes gives one
  // of 5 bytes, and one of exactly kRecordSize gives none.
  if (data.size() > static_cast<size_t>(kRecordSize)) {
    rig.files.files[kCloakFile] = std::string(data.substr(kRecordSize));
  }
  try {
    // Refusing the file with DamagedGameFile is a correct answer and ends the run. Any game that
    // does load must meet the bounds below, because the rest of the program relies on them.
    LoadGame(rig.s().game_files, rig.game());
  } catch (const DamagedGameFile&) {
    return "";
  }
  GameState& g = rig.game();
  for (int p = 1; p <= MaxPlayers; ++p) {
    const Player& pl = g.player(p);
    if (pl.UserName.size() > kNameMax || pl.Alias.size() > kNameMax) return "a name longer than 35";
    if (HasControlByte(pl.UserName) || HasControlByte(pl.Alias)) return "a control byte in a loaded name";
    // Only living players need a place on the map; the position of a dead one is not looked at.
    if (pl.Alive != 0 && !OnMap(pl.FleetX, pl.FleetY)) return "a living fleet off the map";
  }
  // What is saved loads back the same.
  GameState first = g;
  // The copy is taken before Save because g refers to the rig's own game, so a change made while
  // saving would show up as a difference instead of being compared with itself.
  rig.s().Save();
  GameState again;
  LoadGame(rig.s().game_files, again);
  if (!(again == first)) return "a saved game loads back different";

  testing::FakeLock lock;
  auto ignore = [](const std::string&) {};
  SysopPlatform p{rig.files, rig.clock, rig.random, lock, ignore, ignore};
  CheckGameFolder(p);
  PrintPlayers(p);

  // What reads the stored numbers: the rankings, the bulletins and the
  // passing of days, and the login of a caller in the first slot.
  rig.OpenRemote();
  // Called once by itself, outside Run, so that the scoring sees the loaded numbers before any
  // screen is drawn.
  ComputeScores(g);
  rig.Run([&] { ShowRankings(rig.door(), g); });
  WriteBulletins(rig.files, rig.door(), g, "HISCORE.ANS", "HISCORE.TXT");
  // Picks a day other than the stored one that exists in every month: a LastDay of 15 gives 16, 28
  // gives 1 and 31 gives 4.
  rig.clock.today.day = g.LastDay % 28 + 1;
  rig.Run([&] {
    DailyMaintenance(rig.s().game_files, g, rig.door(), 200);
    WinnerCheck(rig.s().game_files, g, rig.door());
    // Reads the game once more within the same run, so that what the maintenance and the winner
    // check left in the files has to load as well.
    LoadGame(rig.s().game_files, rig.game());
  });
  // The keys are typed only now, for the proposals' prompts; the screens before them run without
  // any.
  rig.serial.Type(kEnoughKeys);
  rig.Run([&] { ShowProposals(rig.s()); });
  return "";
}

// Shows arbitrary mail to player 1, then drops the mail of slot 2. Slots 1, 2 and 7 are filled, so
// a record may name a player who exists, an empty slot or a number that is no slot at all.
std::string MessageFile(std::string_view data) {
  Rig rig;
  rig.OpenRemote();
  rig.EmptyGame();
  rig.AddPlayer(1, "ANN LEE", "ANN", 1, 1);
  rig.AddPlayer(2, "BOB", "BOBBY", 2, 1);
  rig.AddPlayer(7, "CAT", "KITTY", 3, 1);
  rig.s().CurrentPlayer = 1;
  rig.files.files[kMessageFile] = std::string(data);
  rig.serial.Type(kEnoughKeys);
  // Each message shown is gone afterwards, so the scan comes to an end.
  size_t records = SplitMessageLines(data).size() / kMessageRecordLines + 1;
  size_t shown = 0;
  std::optional<int> ended;
  while (!ended) {
    bool more = false;
    // The loop ends in one of two ways: the scan reports nothing more to show, or the door ends
    // the session and Run gives a status. The count below catches a scan that would go on for
    // ever.
    ended = rig.Run([&] { more = ScanMessages(rig.s()); });
    if (!more) break;
    if (++shown > records) return "the scan shows more messages than the file holds";
  }
  FileChanges changes;
  // DropMailOfSlots only gathers its rewrite in changes; the file is altered by Commit, and
  // therefore the lines are read after it.
  DropMailOfSlots(rig.files, {2}, changes);
  changes.Commit(rig.files);
  for (const std::string& line : SplitMessageLines(rig.files.Get(kMessageFile))) {
    if (line.size() > 255) return "a message line longer than 255";
  }
  return "";
}

// Shows the text to a remote and then to a local caller. Keys wait on both the serial line and the
// console, so the pauses are answered whichever side is asked. No result is compared: the showing
// has to come to an end.
std::string TextFile(std::string_view data) {
  for (bool remote : {true, false}) {
    Rig rig;
    if (remote) {
      rig.OpenRemote();
    } else {
      rig.OpenLocal();
    }
    rig.files.files["MOSSGATE.DOC"] = std::string(data);
    rig.serial.Type(kEnoughKeys);
    rig.console.Type(kEnoughKeys);
    rig.Run([&] { rig.door().DoorShowTextFile("MOSSGATE.DOC"); });
  }
  return "";
}

// Plays the bytes as a screen for a remote caller, with the local display on and then off. Cursor
// positions count from 1, so the last column and row themselves are allowed, and cursor movements
// in the input must not lead beyond them.
std::string ScreenFile(std::string_view data) {
  for (bool local_display : {true, false}) {
    Rig rig;
    rig.OpenRemote();
    rig.door().LocalDisplay = local_display;
    rig.files.files["MOSSGATE.ANS"] = std::string(data);
    rig.Run([&] { rig.door().DoorShowScreenFile("MOSSGATE.ANS"); });
    const Screen& sc = rig.screen();
    if (sc.WhereX() < 1 || sc.WhereX() > Screen::kCols || sc.WhereY() < 1 || sc.WhereY() > Screen::kRows) {
      return "the cursor left the screen";
    }
  }
  return "";
}

// Whatever the file holds, even nothing, the reader must settle on a number other than 0.
std::string TurnsFile(std::string_view data) {
  Rig rig;
  rig.files.files[kTurnsFile] = std::string(data);
  if (ReadTurnsFile(rig.files, rig.door()) == 0) return "no turns a day";
  return "";
}

std::string LastPlayedFile(std::string_view data) {
  Rig rig;
  rig.EmptyGame();
  rig.AddPlayer(1, "ANN LEE", "ANN", 1, 1);
  rig.files.files[kLastPlayedFile] = std::string(data);
  // Reads the arbitrary file by itself first, with the result unused, before RecordLastPlayed has
  // rewritten it.
  ReadLastPlayed(rig.files);
  if (RecordLastPlayed(rig.files, rig.s().game, "ANN LEE", rig.clock.today) != 0) return "no record written";
  std::map<std::string, std::string> after = ReadLastPlayed(rig.files);
  // The game has one player, so recording her must drop any other name the input brought. The size
  // is tested first because operator[] adds a missing name to the map. The date is that of the
  // rig's clock.
  if (after.size() != 1 || after["ANN LEE"] != "1996-06-15") return "the new record does not read back";
  return "";
}

// Finishes an interrupted change from an arbitrary journal. The configuration file stands as a
// marker: no journal may touch it, however well formed.
std::string Journal(std::string_view data) {
  testing::FakeFiles files;
  files.files[kJournalFile] = std::string(data);
  files.files["MOSSGATE.CFG"] = "config";
  FileChanges parsed;
  bool whole = parsed.Parse(data);
  // Only a journal that parsed whole must give back its exact bytes, so the format has one
  // spelling for each set of changes.
  if (whole && parsed.Journal() != data) return "a journal that does not write back the same";
  CompleteInterruptedChanges(files);
  // The journal must go whether it was whole or not; one left behind would be met again at the
  // next start.
  if (files.Exists(kJournalFile)) return "the journal stays";
  if (files.Get("MOSSGATE.CFG") != "config") return "a journal reached a file not of the game";
  for (const auto& [name, content] : files.files) {
    // The complete list of names allowed to exist afterwards. A new file that takes part in
    // FileChanges has to be added here, or its journals are reported.
    if (name != "MOSSGATE.CFG" && name != kGameFile && name != kCloakFile && name != kMessageFile &&
        name != "MOSSGATE.HST" && name != "MOSSGATE.PLY") {
      return "a journal wrote " + name;
    }
  }
  return "";
}

// Input: the first byte sets how many bytes each read brings (1 to 16),
// the rest is what the socket delivers.
std::string TelnetInput(std::string_view data) {
  if (data.empty()) return "";
  // A first byte of 35 gives 35 % 16 + 1 = 4 bytes a read. Small reads cut telnet sequences in
  // two, so the filter has to carry its state from one call to the next.
  size_t chunk = static_cast<uint8_t>(data[0]) % 16 + 1;
  data.remove_prefix(1);
  TelnetFilter filter;
  CallerKeys keys;
  std::string out;
  for (size_t i = 0; i < data.size(); i += chunk) {
    std::string_view piece = data.substr(i, chunk);
    filter.Input(reinterpret_cast<const uint8_t*>(piece.data()), piece.size(), out);
  }
  // The filter may only take bytes away, so its output can be as long as its input but no longer.
  if (out.size() > data.size()) return "the filter made bytes up";
  for (char c : out) keys.Feed(static_cast<uint8_t>(c));
  // Releases what the decoder still holds back as the possible start of a longer sequence; without
  // it the last keys would go unchecked.
  keys.Flush();
  while (keys.KeyReady()) {
    int k = keys.TakeKey();
    if (k < 0 || (k > 255 && !IsArrowKey(k))) return "a key outside the key codes";
  }
  for (char c : data) {
    uint8_t encoded[2];
    // Telnet doubles the byte 255 in data, so two bytes are the most one can become, and the
    // buffer has room for just that.
    size_t n = TelnetFilter::Output(static_cast<uint8_t>(c), encoded);
    if (n < 1 || n > 2) return "an output byte encoded in " + std::to_string(n);
  }
  return "";
}

// A game of three commanders next to one another, with mail for the first.
const std::string& MenuGameFiles(std::string& cloak, std::string& mail) {
  static std::string dat, clk, msg;
  // Built on the first call and kept in static strings, because the key targets need the same
  // three files for each input. The returned reference stays valid for the same reason, while
  // cloak and mail are handed out as copies.
  if (dat.empty()) {
    Rig rig;
    rig.EmptyGame();
    GameState& g = rig.game();
    for (int x = 1; x <= MapWidth; ++x) {
      for (int y = 1; y <= MapHeight; ++y) {
        // Gives neighbouring sectors different but repeatable numbers: sector 5,5 gets (35 + 15) %
        // 99 = 50 fighters, a credit rate of 10 and a fighter rate of 25 % 9 = 7.
        g.sector(x, y).SectorFighters = (x * 7 + y * 3) % 99;
        g.sector(x, y).CreditRate = (x + y) % 99;
        g.sector(x, y).FighterRate = (x * y) % 9;
      }
    }
    rig.AddPlayer(1, "ANN LEE", "ANN", 5, 5).Ally = 2;
    rig.AddPlayer(2, "BOB", "BOBBY", 5, 6).Ally = -1;
    rig.AddPlayer(3, "CAT", "KITTY", 6, 5);
    g.player(3).CloakDays = 3;
    g.sector(6, 6).Owner = 3;
    g.sector(6, 6).StockCredits = 500;
    g.sector(6, 6).StockFighters = 40;
    rig.s().Save();
    dat = rig.files.Get(kGameFile);
    clk = rig.files.Get(kCloakFile);
    msg = "1\r\n2\r\nhello\r\n";
    // Starts at 1 because "hello" is already the first text line; the record needs kMessageLines
    // of them after its two numbers.
    for (int i = 1; i < kMessageLines; ++i) msg += FillerLine + "\r\n";
  }
  cloak = clk;
  mail = msg;
  return dat;
}

// Plays a whole session with the input as the caller's typing and then judges the files it left.
// The program must end with status 0, even when the typing stops in the middle of a menu.
std::string CallerAtTheMenus(std::string_view data, bool utf8) {
  Rig rig;
  if (utf8) rig.env[kCharsetVariable] = "utf8";
  InstallFolder(rig, "DOOR.SYS", "GAP");
  rig.files.files["DOOR.SYS"] = testing::GapCom1("ANN LEE");
  std::string clk, msg;
  // This call also fills clk and msg, so it has to come before the two lines that store them.
  rig.files.files[kGameFile] = MenuGameFiles(clk, msg);
  rig.files.files[kCloakFile] = clk;
  rig.files.files[kMessageFile] = msg;
  rig.serial.Type(std::string(data));
  int status = RunProgram(rig.s());
  if (status != 0) return "the session ended with status " + std::to_string(status);
  // Stored control bytes are looked for before the range check, so that they are reported by
  // player or message and not as a general failure.
  if (std::string bad = ControlBytesStored(rig.files); !bad.empty()) return bad;
  return StoredGameFaults(rig);
}

std::string CallerKeysAndMenus(std::string_view data) { return CallerAtTheMenus(data, false); }

// A caller on a UTF-8 terminal: the same properties, and every key the
// decoder gives is a byte, an arrow, or the glyph of a character that came
// whole; a CP437 text typed in UTF-8 comes back as itself.
std::string Utf8CallerKeys(std::string_view data) {
  CallerKeys keys;
  keys.SetUtf8(true);
  for (char c : data) keys.Feed(static_cast<uint8_t>(c));
  keys.Flush();
  while (keys.KeyReady()) {
    int k = keys.TakeKey();
    if (k < 0 || (k > 255 && !IsArrowKey(k))) return "the key " + std::to_string(k);
    // Keys below 128 and the arrows have no glyph to trace. For the others the glyph is turned
    // back into UTF-8 and must occur in the input: key 130 is é in CP437, so the bytes C3 A9 must
    // have been typed.
    if (k < 128 || k > 255) continue;
    std::string typed;
    AppendUtf8(typed, Cp437ToUnicode(static_cast<uint8_t>(k)));
    if (data.find(typed) == std::string_view::npos)
      return "the key " + std::to_string(k) + " was never typed";
  }
  std::string text;
  for (char c : data) {
    // For the way back the raw input is read as CP437 text, without its control bytes, which the
    // decoder may treat as commands and not as text.
    if (!IsControlByte(static_cast<unsigned char>(c))) text.push_back(c);
  }
  std::string typed;
  AppendCp437AsUtf8(typed, text);
  CallerKeys again;
  again.SetUtf8(true);
  // No Flush follows: each character arrives complete, so the decoder must have released it by its
  // last byte.
  for (char c : typed) again.Feed(static_cast<uint8_t>(c));
  std::string back;
  while (again.KeyReady()) back.push_back(static_cast<char>(again.TakeKey()));
  if (back != text) return "a CP437 text typed in UTF-8 came back as other bytes";
  return CallerAtTheMenus(data, true);
}

// A league packet: the input as it came (its signature lines as the
// reader finds them), and the input as the text of a packet from board 0,
// signed with its key, so that what follows the signature is reached. A
// packet refused leaves nothing; one taken keeps every bound, holds no
// control byte, and reads back the same once written again.
std::string LeaguePacket(std::string_view data) {
  static testing::LeagueBoards boards;
  const League& league = boards.boards[1].league;
  // Answers 0 as the last sequence taken from any sender, so that no packet is refused here merely
  // for having come before.
  auto never_taken = [](const FtnAddress&) { return 0u; };
  Packet as_came;
  if (ReadPacket(data, league, boards.signatures, never_taken, as_came).refusal != Refusal::kTaken &&
      (!as_came.standings.empty() || !as_came.letters.empty()))
    return "a refused packet left its content";
  std::string secret = boards.PublicKey(0);
  // Cuts the input before its last "end\n", or keeps it whole when there is none. From
  // "abc\nend\nsignature 00\n" only "abc\n" remains, and the end line and a fresh signature are
  // added again below.
  std::string body(
      data.substr(0, data.rfind("end\n") == std::string_view::npos ? data.size() : data.rfind("end\n")));
  std::string bytes =
      body + "end\nsignature " + HexText(boards.signatures.Sign(body + "end\n", secret)) + "\n";
  Packet p;
  PacketCheck check = ReadPacket(bytes, league, boards.signatures, never_taken, p);
  if (check.refusal != Refusal::kTaken) {
    // Most inputs are refused for their text even with a fresh signature; that is fine as long as
    // no standings or letters were left in the packet.
    if (!p.standings.empty() || !p.letters.empty()) return "a refused packet left its content: " + check.why;
    return "";
  }
  if (p.standings.size() > kPacketCommanders || p.letters.size() > kPacketLetters ||
      p.winners.size() > kPacketWinners)
    return "a packet taken beyond its bounds";
  for (const Standing& s : p.standings) {
    if (HasControlByte(s.alias) || s.alias.empty() || s.alias.size() > kAliasMax)
      return "an alias out of bounds";
  }
  for (const LeagueLetter& l : p.letters) {
    if (HasControlByte(l.from) || HasControlByte(l.to) || l.lines.size() > kLetterLines)
      return "a letter out of bounds";
    for (const std::string& line : l.lines) {
      if (HasControlByte(line) || line.size() > kLetterLineMax) return "a letter's line out of bounds";
    }
  }
  for (const std::string& w : p.winners) {
    if (HasControlByte(w)) return "a winner with a control byte";
  }
  Packet again;
  std::string rewritten = WritePacket(p, boards.signatures, secret);
  if (ReadPacket(rewritten, league, boards.signatures, never_taken, again).refusal != Refusal::kTaken ||
      again.standings != p.standings || again.letters != p.letters || again.winners != p.winners)
    return "a packet taken does not read back the same once written again";
  return "";
}

}  // namespace

const std::vector<FuzzTarget>& FuzzTargets() {
  static const std::vector<FuzzTarget> targets = [] {
    std::vector<FuzzTarget> all;
    for (const DropFileType& type : DropFileTypes()) {
      // drop_ and the type in small letters names the corpus folder.
      std::string name = "drop_";
      // A type named GAP becomes drop_gap. The cast is needed because tolower is undefined for
      // negative values. The function stored below keeps a reference to the type, so the elements
      // of DropFileTypes() must outlive this table.
      for (const char* c = type.name; *c != 0; ++c)
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
      all.push_back({name, [&type](std::string_view data) { return DropFile(type, data); }, 4096});
    }
    // The limits follow the inputs: stored_game leaves 200 bytes past the record for the cloak
    // file, and league_packet goes 64 beyond the largest packet so that the refusal for size is
    // reached.
    all.insert(all.end(), {
                              {"config", ConfigFile, 4096},
                              {"stored_game", StoredGame, kRecordSize + 200},
                              {"message_file", MessageFile, 16384},
                              {"text_file", TextFile, 16384},
                              {"screen_file", ScreenFile, 16384},
                              {"turns_file", TurnsFile, 1024},
                              {"last_played", LastPlayedFile, 8192},
                              {"journal", Journal, 32768},
                              {"telnet", TelnetInput, 4096},
                              {"caller_keys", CallerKeysAndMenus, 4096},
                              {"utf8_keys", Utf8CallerKeys, 4096},
                              {"league_packet", LeaguePacket, kPacketMaxBytes + 64},
                          });
    return all;
  }();
  return targets;
}

// The pointer leads into the static table and so stays good for the rest of the program.
const FuzzTarget* FindFuzzTarget(std::string_view name) {
  for (const FuzzTarget& t : FuzzTargets()) {
    if (name == t.name) return &t;
  }
  return nullptr;
}

}  // namespace mossgate::fuzz
