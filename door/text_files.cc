// Screen files and paged text files.
#include <string>

#include "door/ansi_screen.h"
#include "door/door.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/serial_port.h"

namespace mossgate {

namespace {
constexpr char kCtrlZ = 26;
constexpr int kStatusRow = 25;
}  // namespace

void Door::DoorShowScreenFile(const std::string& file_name) {
  std::string data;
  if (platform_.files.Read(file_name, data) != 0) {
    DoorWriteLn(file_name + " not found.");
    DoorLogError(LogCode::kScreenFile, file_name);
    return;
  }
  AnsiScreenWriter local(Local());
  size_t end = data.find(kCtrlZ);
  if (end != std::string::npos) data.resize(end);
  if (data.empty()) {
    // The caller's terminal gets the end-of-file mark of an empty file;
    // the sysop's screen has nothing to show.
    DoorSendRaw(std::string(1, kCtrlZ));
  }
  for (char c : data) {
    if (LocalDisplay) {
      local.Put(static_cast<uint8_t>(c));
      // A paced line can take seconds: let the sysop watch it arrive.
      if (c == '\n') platform_.console.Show(Local());
    }
    DoorSendRaw(std::string(1, c));
  }
  if (LocalDisplay) platform_.console.Show(Local());
  // In a local game the sysop's screen is the player's own, and the status
  // line below clears the window: hold the screen until a key.
  if (LocalMode) DoorPause();
  int row = Local().WindowTop() + Local().WhereY() - 1;
  if (row == kStatusRow) {
    int col = Local().WhereX();
    LocalNewLine();
    Local().GotoXY(col, kStatusRow - 1 - Local().WindowTop() + 1);
  }
  DoorStatusLine();
}

void Door::DoorShowTextFile(const std::string& file_name) {
  DoorColor(kWhite);
  std::string answer;
  DoorClearScreen();
  int count = 0;
  std::string data;
  if (platform_.files.Read(file_name, data) != 0) {
    DoorLogError(LogCode::kTextFile, file_name);
    DoorWriteLn("Error With: " + file_name);
    return;
  }
  std::vector<std::string> lines = SplitTextLines(data);
  // The file is read line by line until its end, so even an empty file
  // gives one (empty) line.
  if (lines.empty()) lines.emplace_back();
  for (const std::string& line : lines) {
    ++count;
    DoorWriteLn(line);
    if (count == PageLength && answer != "NS") {
      count = 0;
      answer = DoorAskMore();
      DoorColor(kWhite);
      if (answer == "N") return;
    }
  }
}

std::string Door::DoorAskMore() {
  struct Piece {
    PcColor colour;
    const char* text;
  };
  static const Piece kPrompt[] = {
      {kYellow, "More? "}, {kLightCyan, "["},  {kLightGreen, "Y"},      {kLightCyan, "]"}, {kYellow, "es  "},
      {kLightCyan, "["},   {kLightGreen, "N"}, {kLightCyan, "]"},       {kYellow, "o  "},  {kLightCyan, "["},
      {kLightGreen, "NS"}, {kLightCyan, "]"},  {kYellow, "Non-Stop  "}, {kYellow, ": "},
  };
  int prompt_length = 0;
  int colour = -1;  // none yet
  for (const Piece& p : kPrompt) {
    if (p.colour != colour) DoorColor(p.colour);
    colour = p.colour;
    DoorWrite(p.text);
    prompt_length += static_cast<int>(std::string_view(p.text).size());
  }
  std::string answer = DoorGetLine();
  int shown = answer == EmptyInput ? 0 : static_cast<int>(answer.size());
  // Without the local copy the sysop's screen does not follow the line.
  int c = LocalDisplay ? Local().WhereX() : prompt_length + 1 + shown;
  if (AnsiGraphics != 0) {
    if (LocalDisplay) {
      Local().GotoXY(1, Local().WhereY());
      // At most one full row of blanks brings the cursor round to c.
      for (int i = 0; i < Screen::kCols; ++i) {
        Local().Put(' ');
        if (Local().WhereX() == c) break;
      }
      Local().GotoXY(1, Local().WhereY());
    }
    DoorSendRaw("\x1b[" + std::to_string(c) + "D\x1b[K");
  } else {
    for (int i = 0; i < c - 1; ++i) {
      DoorWrite("\b");
      DoorWrite(" ");
      DoorWrite("\b");
      if (!LocalMode) Line().Delay(10);
    }
  }
  return answer;
}

}  // namespace mossgate
