/*
 * Gives tests a whole game in memory: files kept in a map, scripted random numbers, and a Rig that
 * joins these fakes to a real Session. A test opens the door as local or remote, fills the game
 * with players, runs code under Run or Play, and then looks at the bytes sent or the files left.
 * Sessions made on one Rig share its platform, which is how a second node sees the first one's
 * files. The free functions at the end build input files and make output readable.
 */
#include "testing/fakes.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <functional>

#include "platform/program_exit.h"
#include "state/game_state.h"

namespace mossgate::testing {

// The call is logged before its outcome is known, so failed calls appear in log too. Writing to a
// name in links fails with ELOOP before the fault hook is asked. Callers return on an error before
// they touch the map, so a failed call leaves the files as they were.
int FakeFiles::Fault(const std::string& op, const std::string& name) {
  log.push_back(op + " " + name);
  if ((op == "replace" || op == "write" || op == "append") && links.count(name) != 0) return ELOOP;
  return fault ? fault(op, name) : 0;
}

int FakeFiles::Read(const std::string& name, std::string& out) {
  if (int e = Fault("read", name)) return e;
  auto it = files.find(name);
  if (it == files.end()) return ENOENT;
  out = it->second;
  return 0;
}

int FakeFiles::Peek(const std::string& name, FileStamp& stamp, size_t offset, size_t size, std::string& out) {
  out.clear();
  if (int e = Fault("peek", name)) return e;
  auto it = files.find(name);
  if (it == files.end()) return ENOENT;
  auto fixed = fixed_stamps.find(name);
  if (fixed != fixed_stamps.end()) {
    stamp = fixed->second;
  } else {
    stamp = FileStamp{};
    // The contents stand in for the inode: changed bytes give a new stamp, and the same bytes give
    // the same one. A test that needs other behaviour puts a stamp in fixed_stamps.
    stamp.inode = std::hash<std::string>{}(it->second);
    stamp.size = it->second.size();
    stamp.settled = true;
  }
  // An offset at or past the end is no error and leaves out empty; substr cuts a size that runs
  // over the end.
  if (offset < it->second.size()) out = it->second.substr(offset, size);
  return 0;
}

int FakeFiles::Replace(const std::string& name, std::string_view data) {
  if (int e = Fault("replace", name)) return e;
  // Nodes tell a changed game by its change counter alone.
  auto old = files.find(name);
  // Creating the file or storing identical bytes passes; only different bytes under an equal
  // counter fail the test. The failure does not stop the call, so the data is stored all the same.
  if (count_changes && name == kGameFile && old != files.end() && old->second != data &&
      StoredGeneration(old->second) == StoredGeneration(data)) {
    ADD_FAILURE() << "MOSSGATE.DAT changed without counting the change (counter " << StoredGeneration(data)
                  << ")";
  }
  files[name] = std::string(data);
  return 0;
}

int FakeFiles::Write(const std::string& name, std::string_view data) {
  if (int e = Fault("write", name)) return e;
  files[name] = std::string(data);
  return 0;
}

int FakeFiles::Append(const std::string& name, std::string_view data) {
  if (int e = Fault("append", name)) return e;
  // The index operator makes an empty entry for a missing name, so appending creates the file.
  files[name] += std::string(data);
  return 0;
}

int FakeFiles::Remove(const std::string& name) {
  if (int e = Fault("remove", name)) return e;
  return files.erase(name) != 0 ? 0 : ENOENT;
}

int FakeFiles::Rename(const std::string& from, const std::string& to) {
  if (int e = Fault("rename", from)) return e;
  auto it = files.find(from);
  if (it == files.end()) return ENOENT;
  // Copied out first, because erasing the entry ends the iterator. A file already under the new
  // name is overwritten.
  std::string data = it->second;
  files.erase(it);
  files[to] = data;
  return 0;
}

std::vector<std::string> FakeFiles::List(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& [name, data] : files) {
    // The dir is matched as a plain prefix, so it needs its closing slash: "a/" lists "a/b" as "b"
    // and passes over "a/c/d".
    if (name.compare(0, dir.size(), dir) == 0 && name.find('/', dir.size()) == std::string::npos) {
      names.push_back(name.substr(dir.size()));
    }
  }
  return names;
}

int FakeFiles::MakeDirectory(const std::string& path) {
  if (int e = Fault("mkdir", path)) return e;
  // The insert is both the test and the act: it reports false when the directory is already there.
  if (files.count(path) != 0 || !directories.insert(path).second) return EEXIST;
  return 0;
}

int ScriptedRandom::Random(int n) {
  asked.push_back(n);
  // A scripted value is returned as it stands, without being held to the range of n; asked records
  // n either way.
  if (!script.empty()) {
    int v = script.front();
    script.pop_front();
    return v;
  }
  return fallback_.Random(n);
}

Rig::Rig() { UseFiles(files); }

void Rig::UseFiles(Files& seam) {
  // The old session was built on the old platform, so it must go before the platform is replaced.
  // Its game and door state go with it.
  session.reset();
  platform = std::make_unique<Platform>(
      Platform{{clock, console, wait, seam, serial, {}, nullptr, nullptr, nullptr, {}}, random, nullptr});
  // Looks in env at each call, so a variable set after this point is still seen; an unset one
  // reads as empty.
  platform->getenv = [this](const std::string& name) {
    auto it = env.find(name);
    return it == env.end() ? std::string() : it->second;
  };
  session = std::make_unique<Session>(*platform);
  Session& ss = *session;
  ss.door.save_game = [&ss] { ss.Save(); };
}

void Rig::OpenLocal(bool ansi) {
  Door& d = door();
  d.LocalMode = true;
  d.LocalDisplay = true;
  d.AnsiGraphics = ansi ? 1 : 0;
  d.MinutesLeft = 100;
  d.PageLength = 23;
  d.CallerName = "TEST CALLER";
  d.BbsName = "TEST BBS";
  d.SysopName = "THE SYSOP";
  d.LastTimeMinute = d.IdleCheckMinute = d.IdleReferenceMinute = clock.Minute();
}

void Rig::OpenRemote(bool ansi) {
  // Takes the local setup and then changes what differs; LocalDisplay stays on.
  OpenLocal(ansi);
  Door& d = door();
  d.LocalMode = false;
  serial.SerialOpen(1);
}

void Rig::EmptyGame() {
  GameState& g = game();
  g = GameState{};
  g.LastDay = static_cast<uint16_t>(clock.today.day);
}

Player& Rig::AddPlayer(int n, const std::string& name, const std::string& alias, int x, int y) {
  return AddPlayerTo(game(), n, name, alias, x, y);
}

// Fields not set here keep what the slot held. The player owns just the sector under the fleet,
// and x and y must lie on the map.
Player& AddPlayerTo(GameState& g, int n, const std::string& name, const std::string& alias, int x, int y) {
  Player& p = g.player(n);
  p.UserName = name;
  p.Alias = alias;
  p.Alive = 1;
  p.Fighters = 100;
  p.Credits = 1000;
  p.FleetX = static_cast<int8_t>(x);
  p.FleetY = static_cast<int8_t>(y);
  p.Ally = NoAlly;
  g.sector(x, y).Owner = static_cast<int8_t>(n);
  return p;
}

// Gives the exit status when f ends the program and nothing when f returns; other exceptions pass
// through.
std::optional<int> Rig::Run(const std::function<void()>& f) {
  try {
    f();
  } catch (const ProgramExit& e) {
    return e.status;
  }
  return std::nullopt;
}

std::string Rig::TakeSent() {
  // Output still buffered in the door must reach the serial fake before the swap, which also
  // empties it, so the next call returns only newer bytes.
  if (session) door().FlushOutput();
  std::string out;
  out.swap(serial.sent);
  return out;
}

std::string Rig::Play(const std::string& keys, const std::function<void()>& f) {
  // All keys are queued before f starts. If f ends the program the test fails, but the output so
  // far is still returned.
  serial.Type(keys);
  EXPECT_EQ(Run(f), std::nullopt);
  return TakeSent();
}

void Rig::ShareGame(GameLock& lock) {
  Session& ss = s();
  // The order matters: the game is saved before the copy in memory is blanked, so what LoadShared
  // brings back comes from the file. The check on the change counter starts only after this first
  // save. The platform keeps a pointer to lock, which must outlive its use.
  SaveGame(ss.game_files, ss.game);
  game() = GameState{};
  platform->game_lock = &lock;
  files.count_changes = true;
  ss.shared = true;
  ss.LoadShared();
}

std::unique_ptr<Session> Rig::OtherNode(int player) {
  auto other = std::make_unique<Session>(*platform);
  other->shared = true;
  other->CurrentPlayer = player;
  // Must come before the next line, since a new session's game does not yet hold the player's
  // name.
  other->LoadShared();
  other->LoginName = other->game.player(player).UserName;
  other->PlayAs(player);
  return other;
}

void Rig::WriteConfig(const std::string& drop_path, const std::string& type, const std::string& play) {
  files.files["MOSSGATE.CFG"] = "TEST BBS\r\nTHE SYSOP\r\n" + drop_path +
                                "\r\nHISCORE.TXT\r\nHISCORE.ANS\r\n" + type + "\r\n" +
                                (play.empty() ? "" : play + "\r\n");
}

std::string MessageRecord(int to, int from, const std::string& text) {
  std::string out = std::to_string(to) + "\r\n" + std::to_string(from) + "\r\n" + text + "\r\n";
  // Nine fillers after the text make ten message lines, twelve with the two numbers. The text must
  // be a single line, or the records after it shift.
  for (int i = 1; i < 10; ++i) out += "\xFE\r\n";
  return out;
}

std::string GapCom1(const std::string& name) {
  // Lines not set below hold "x". Indexes count from 0, so the name is the tenth line.
  std::vector<std::string> l(21, "x");
  l[0] = "COM1:";
  l[1] = "9600";
  l[9] = name;
  l[18] = "45";
  l[19] = "GR";
  l[20] = "24";
  std::string out;
  for (const std::string& s : l) out += s + "\r\n";
  return out;
}

bool ScreenHas(const Screen& screen, const std::string& text) {
  for (int row = 1; row <= Screen::kRows; ++row) {
    // Each row is searched alone, so text that wraps onto the next row is not found.
    if (screen.RowText(row).find(text) != std::string::npos) return true;
  }
  return false;
}

std::string Visible(const std::string& bytes) {
  std::string out;
  // Unsigned, so that byte 254 compares as 254 and prints as \xFE instead of as a sign-extended
  // number. Escape is tested first because it is also below 32.
  for (unsigned char c : bytes) {
    if (c == 27) {
      out += "\\e";
    } else if (c < 32 || c >= 127) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

}  // namespace mossgate::testing
