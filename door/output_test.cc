/*
 * These tests drive a Door through a Rig of fakes and compare three views of the same output: the
 * bytes the caller's line got, the mirrored local screen, and counters such as BytesSent and
 * BrightOn. Door gathers bytes into a run before handing them to the line, so the raw record in
 * rig.serial stays empty until a run fills or is flushed, while TakeSent also brings in what still
 * gathers and then starts afresh. A test that cares when bytes move reads rig.serial; one that
 * cares only which bytes they are uses TakeSent.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "door/door.h"
#include "platform/hangup.h"
#include "testing/fakes.h"

namespace mossgate {
namespace {

using testing::kEsc;
using testing::Rig;
using testing::Visible;

TEST(DoorColor, SendsTheTableSequenceAndTracksBold) {
  // Dark grey (8), and what lies beyond the palette, send no foreground and
  // leave bold as it was.
  struct Case {
    // Plain ints, so that numbers outside the palette can be tried: foreground 200 picks the table
    // entry of dark grey, and a background above 7 picks the entry without one.
    int fg, bg;
    // Bold going in decides the prefix. Red (4) while bold is on needs "0;" to switch it off, and
    // light green (10) while it is off needs "1;" to switch it on.
    int bright_before;
    std::string sent;
    int bright_after;
  } cases[] = {
      {0, 0, 0, kEsc + "[0m", 0},     {0, 0, 1, kEsc + "[0m", 0},        {1, 0, 0, kEsc + "[34m", 0},
      {1, 0, 1, kEsc + "[0;34m", 0},  {4, 7, 1, kEsc + "[0;31;47m", 0},  {7, 0, 0, kEsc + "[37m", 0},
      {9, 0, 0, kEsc + "[34m", 0},    {9, 0, 1, kEsc + "[34m", 1},       {10, 0, 0, kEsc + "[1;32m", 1},
      {11, 0, 1, kEsc + "[36m", 1},   {12, 0, 0, kEsc + "[1;31m", 1},    {13, 0, 1, kEsc + "[35m", 1},
      {14, 0, 0, kEsc + "[1;33m", 1}, {15, 1, 0, kEsc + "[1;37;44m", 1}, {3, 2, 0, kEsc + "[36;42m", 0},
      {6, 3, 0, kEsc + "[33;46m", 0}, {5, 4, 0, kEsc + "[35;41m", 0},    {2, 5, 0, kEsc + "[32;45m", 0},
      {2, 6, 0, kEsc + "[32;43m", 0}, {1, 15, 0, kEsc + "[34m", 0},      {8, 0, 1, kEsc + "[m", 1},
      {8, 2, 0, kEsc + "[;42m", 0},   {200, 3, 1, kEsc + "[;46m", 1},    {201, 9, 0, kEsc + "[m", 0},
      {9, 200, 1, kEsc + "[34m", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Visible(c.sent));
    Rig rig;
    rig.OpenRemote(true);
    // Bold is set by hand because DoorColor relies on this remembered state alone to choose
    // between the two table entries of a colour.
    rig.door().BrightOn = c.bright_before;
    // The palette's names stand for these numbers.
    rig.door().DoorColor(static_cast<PcColor>(c.fg), static_cast<PcColor>(c.bg));
    EXPECT_EQ(Visible(rig.TakeSent()), Visible(c.sent));
    EXPECT_EQ(rig.door().BrightOn, c.bright_after);
    // The screen wraps numbers where the line drops them: foreground 201 shows as 9 though the
    // caller gets no foreground code, and background 15 shows as 7 though no background code is
    // sent.
    EXPECT_EQ(rig.screen().Foreground(), c.fg % 16);
    EXPECT_EQ(rig.screen().Background(), c.bg % 8);
  }
}

// The first call finds bold off, sends "1;" and sets BrightOn; the second finds it set and leaves
// the prefix out.
TEST(DoorColor, TwiceInARowDropsTheBoldPrefix) {
  Rig rig;
  rig.OpenRemote(true);
  rig.door().DoorColor(kLightCyan);
  rig.door().DoorColor(kLightCyan);
  EXPECT_EQ(rig.TakeSent(), kEsc + "[1;36m" + kEsc + "[36m");
}

// With text still gathered for the screen, DoorColor can't change the mirror at once, or the
// earlier text would take the new colour. It notes the colour with its offset instead: light red
// on blue at 2, white at 4.
TEST(DoorColor, ColoursBetweenTextsReachTheLocalScreenInOrder) {
  Rig rig;
  rig.OpenRemote(true);
  Door& d = rig.door();
  d.DoorColor(kYellow);
  d.DoorWrite("ab");
  d.DoorColor(kLightRed, kBlue);
  d.DoorWrite("cd");
  d.DoorColor(kWhite);
  const Screen& sc = rig.screen();
  EXPECT_EQ(sc.RowText(1), "abcd");
  EXPECT_EQ(sc.At(2, 1).attr, 0x0E);
  // An attribute is the background times 16 plus the foreground: blue 1 and light red 12 give
  // 0x1C.
  EXPECT_EQ(sc.At(3, 1).attr, 0x1C);
  // White was noted at offset 4, after the last character; it must still become the current
  // attribute, though it colours no text here.
  EXPECT_EQ(sc.Attr(), 0x0F);
}

TEST(DoorColor, DoesNothingWithoutAnsi) {
  Rig rig;
  rig.OpenRemote(false);
  // A known foreground to start from: DoorColor has to return before it touches the mirror as well
  // as the line.
  rig.screen().SetForeground(7);
  rig.door().DoorColor(kLightRed, kBlue);
  EXPECT_EQ(rig.TakeSent(), "");
  EXPECT_EQ(rig.screen().Foreground(), 7);
  EXPECT_EQ(rig.screen().Background(), 0);
}

TEST(DoorOutput, PlainRenderingsOfClearAndCursorMoves) {
  Rig rig;
  rig.OpenRemote(false);
  Door& d = rig.door();
  d.DoorClearScreen();
  EXPECT_EQ(rig.TakeSent(), "\r\n\r\n\r\n");
  d.DoorCursorRight(5);
  EXPECT_EQ(rig.TakeSent(), "     ");
  // Counts of zero or less run none of the loops that send blanks and line ends, so the line gets
  // nothing.
  d.DoorCursorRight(0);
  d.DoorCursorRight(-3);
  d.DoorNewLines(0);
  d.DoorNewLines(-2);
  EXPECT_EQ(rig.TakeSent(), "");
}

TEST(DoorOutput, AnsiCursorRightAndClear) {
  Rig rig;
  rig.OpenRemote(true);
  Door& d = rig.door();
  // Written straight to the screen, this leaves the cursor in column 4; the move by 5 then has to
  // end in column 9.
  rig.screen().Write("abc");
  d.DoorCursorRight(5);
  EXPECT_EQ(rig.TakeSent(), kEsc + "[5C");
  EXPECT_EQ(rig.screen().WhereX(), 9);
  d.DoorClearScreen();
  EXPECT_EQ(rig.TakeSent(), kEsc + "[2J");
  EXPECT_EQ(rig.screen().WhereX(), 1);
  EXPECT_EQ(rig.screen().WhereY(), 1);
  EXPECT_EQ(rig.screen().RowText(1), "");
}

// Only a console that prints the teletype's transcript has one kept; the
// local screen is the same either way.
TEST(DoorOutput, TheLocalTranscriptIsKeptOnlyForAConsoleThatReadsIt) {
  // Indexed by whether the console reads the transcript, so that the two screens can be compared
  // after the loop.
  std::string seen[2];
  for (bool reads : {true, false}) {
    SCOPED_TRACE(reads ? "reads it" : "does not");
    Rig rig;
    // Door asks the console about this once, in its constructor, so the flag has to be set before
    // the door under test is made.
    rig.console.reads_transcript = reads;
    rig.UseFiles(rig.files);
    rig.OpenRemote(true);
    Door& d = rig.door();
    d.DoorWrite("ab");
    d.DoorColor(kYellow);
    d.DoorWrite("cd");
    d.DoorCursorRight(3);
    d.DoorWriteLn("e");
    d.DoorCenter("mid");
    const Screen& sc = rig.screen();
    seen[reads] = sc.RowText(1) + "|" + sc.RowText(2) + "|" + std::to_string(sc.At(3, 1).attr) + "|" +
                  std::to_string(sc.WhereX());
    d.DoorClearScreen();
    d.DoorWrite("f");
    EXPECT_EQ(std::string(rig.screen().TranscriptFrom(0)),
              reads ? "abcd   e\r\n" + std::string(37, ' ') + "mid\r\nf" : "");
    // The first line takes 8 characters and its line end 2, the centred one 37 blanks and 3
    // letters, then come 2 for the line end at the clear and 1 for "f": 53. Clearing the screen
    // doesn't empty the transcript.
    EXPECT_EQ(rig.screen().TranscriptEnd(), reads ? 53u : 0u);
  }
  EXPECT_EQ(seen[0], seen[1]);
  // For "mid" the offset is (80 - 3) / 2 = 38, so 37 blanks come before it and the cursor stops in
  // column 41. The 14 is the yellow of the "c".
  EXPECT_EQ(seen[0], "abcd   e|" + std::string(37, ' ') + "mid|14|41");
}

TEST(DoorCenter, OffsetsTheTextOnBothSides) {
  const std::string text(20, 'x');
  {
    Rig rig;
    rig.OpenRemote(true);
    rig.door().DoorCenter(text);
    // The offset is (80 - 20) / 2 = 30. A move of 30 from column 1 ends in column 31, while the
    // local GotoXY takes 30 as the column itself.
    EXPECT_EQ(rig.TakeSent(), kEsc + "[30C" + text);
    // The local copy starts at column 30; the caller's at 31.
    EXPECT_EQ(rig.screen().At(30, 1).ch, 'x');
    EXPECT_EQ(rig.screen().At(29, 1).ch, ' ');
  }
  {
    Rig rig;
    rig.OpenRemote(false);
    rig.door().DoorCenter(text);
    EXPECT_EQ(rig.TakeSent(), std::string(30, ' ') + text);
  }
}

TEST(DoorCenter, ColorVariantWritesItsSpacesAndResetsTheColour) {
  {
    Rig rig;
    rig.OpenRemote(true);
    rig.door().DoorCenterColor("M O S S  G A T E", kWhite, kBlue);
    // Sixteen characters give an offset of 32. The closing DoorColor(kBlack) is what sends the
    // final reset.
    EXPECT_EQ(Visible(rig.TakeSent()),
              Visible(kEsc + "[32C" + kEsc + "[1;37;44mM O S S  G A T E" + kEsc + "[0m"));
    EXPECT_EQ(rig.screen().At(32, 1).ch, 'M');
    EXPECT_EQ(rig.screen().At(32, 1).attr, 0x1F);
  }
  {
    Rig rig;
    rig.OpenRemote(false);
    rig.door().DoorCenterColor("abcd", kWhite, kBlue);
    // DoorColor returns at once without ANSI, so neither the colour nor the reset leaves a byte
    // among the 38 blanks and the text.
    EXPECT_EQ(rig.TakeSent(), std::string(38, ' ') + "abcd");
    // The blanks are written locally too, then the cursor goes back to the
    // offset column, as in the ANSI case.
    EXPECT_EQ(rig.screen().At(38, 1).ch, 'a');
  }
}

TEST(DoorOutput, LocalModeCountsTextButNotLineEnds) {
  Rig rig;
  rig.OpenLocal(true);
  Door& d = rig.door();
  d.DoorWrite("hello");
  d.DoorWriteLn("ab");
  d.DoorWriteNum(-42);
  d.DoorNewLines(3);
  // SendRaw counts text even when no line takes it, but DoorNewLines skips the send in local mode,
  // so the four line ends add nothing.
  EXPECT_EQ(d.BytesSent, 5 + 2 + 3);
  EXPECT_EQ(rig.serial.sent, "");
  EXPECT_EQ(rig.screen().RowText(1), "helloab");
  EXPECT_EQ(rig.screen().RowText(2), "-42");
  EXPECT_EQ(rig.screen().WhereY(), 5);
}

TEST(DoorOutput, RemoteLineEndsAreCrLfAndNumbersDecimal) {
  Rig rig;
  rig.OpenRemote(true);
  // The longest number there is, 11 characters with its sign, which must fit the 12 bytes Decimal
  // has for its digits.
  rig.door().DoorWriteNumLn(-2147483647 - 1);
  rig.door().DoorWriteLn("x");
  EXPECT_EQ(rig.TakeSent(), "-2147483648\r\nx\r\n");
  EXPECT_EQ(rig.door().BytesSent, 11 + 2 + 1 + 2);
}

TEST(DoorOutput, ByteCounterReplacesTheMirrorWhenTheSysopDoesNotWatch) {
  Rig rig;
  rig.OpenRemote(true);
  // With the display off no write takes the short way that only gathers, so each goes through
  // SendRaw and redraws the counter at column 30 of row 10.
  rig.door().LocalDisplay = false;
  rig.door().DoorWrite("abc");
  EXPECT_EQ(rig.screen().RowText(10), std::string(29, ' ') + "Bytes Sent: 3");
  rig.door().DoorWrite("defg");
  EXPECT_EQ(rig.screen().RowText(10), std::string(29, ' ') + "Bytes Sent: 7");
  EXPECT_EQ(rig.screen().RowText(1), "");
}

// SpeedText compares the whole string, so "2400 " with its trailing blank is not paced, and
// neither is a speed it doesn't list.
TEST(DoorOutput, PacingFollowsTheExactSpeedText) {
  struct Case {
    const char* baud;
    int per_char_ms;
  } cases[] = {{"300", 30}, {"1200", 7}, {"2400", 3}, {"9600", 0}, {"2400 ", 0}, {"", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.baud);
    Rig rig;
    rig.OpenRemote(false);
    rig.door().BaudText = c.baud;
    rig.door().DoorWrite("abcd");
    EXPECT_EQ(rig.serial.delay_ms, 4 * c.per_char_ms);
  }
}

TEST(DoorOutput, UnpacedTextGoesToTheLineInOneRunPacedTextAByteAtATime) {
  Rig rig;
  rig.OpenRemote(true);
  rig.door().BaudText = "38400";
  rig.door().DoorWrite("abcd");
  rig.door().DoorColor(kYellow, kBlue);
  EXPECT_TRUE(rig.serial.runs.empty()) << "gathered";
  rig.door().FlushOutput();
  EXPECT_EQ(rig.serial.runs, (std::vector<std::string>{"abcd\x1b[1;33;44m"}));
  EXPECT_TRUE(rig.serial.sent_at_delay.empty());

  rig.serial.runs.clear();
  rig.door().DoorWrite("ab");
  // The speed changes while "ab" still gathers. SendPaced has to flush first, or the paced bytes
  // would overtake it.
  rig.door().BaudText = "2400";
  rig.door().DoorWrite("wxyz");
  EXPECT_EQ(rig.serial.runs, (std::vector<std::string>{"ab"})) << "what gathered goes before the paced bytes";
  // The paced bytes are the last four sent, and each delay notes how much had gone by then, so the
  // four notes must rise by one.
  const size_t before = rig.serial.sent.size() - 4;
  EXPECT_EQ(rig.serial.sent_at_delay, (std::vector<size_t>{before + 1, before + 2, before + 3, before + 4}))
      << "a delay after every byte";
}

TEST(DoorOutput, WhatGathersReachesTheLineBeforeEveryWaitDelayAndTheEnd) {
  struct Case {
    const char* what;
    // Does the step and returns what the line had been given when it came
    // to wait, delay or close.
    std::function<std::string(Rig&)> step;
  } cases[] = {
      {"a wait for a key",
       [](Rig& rig) {
         std::string seen;
         // The snapshot is taken as the wait begins; the Enter typed after it lets DoorReadLine
         // return.
         rig.wait.on_wait = [&] {
           seen = rig.serial.sent;
           rig.serial.Type("\r");
         };
         rig.door().DoorReadLine();
         return seen;
       }},
      {"a pacing delay",
       [](Rig& rig) {
         rig.door().BaudText = "2400";
         rig.door().DoorWrite("!");
         // The first delay comes after the paced "!" has gone, so one byte is taken off to leave
         // what went before it.
         return rig.serial.sent.substr(0, rig.serial.sent_at_delay.at(0) - 1);
       }},
      {"a delay on the line",
       [](Rig& rig) {
         // Line() flushes before it gives out the port, so a caller can't delay on the line with
         // output still held in the door.
         rig.door().Line().Delay(5);
         return rig.serial.sent.substr(0, rig.serial.sent_at_delay.at(0));
       }},
      {"the end of the session",
       [](Rig& rig) {
         std::string seen;
         rig.serial.on_close = [&] { seen = rig.serial.sent; };
         rig.Run([&] { rig.door().DoorExit(); });
         // What the door sends on its way out begins with an escape sequence; cutting there leaves
         // the gathered text.
         return seen.substr(0, seen.find("\x1b"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    rig.OpenRemote(true);
    rig.door().DoorWrite("gathered");
    rig.door().DoorNewLines(1);
    EXPECT_EQ(rig.serial.sent, "");
    EXPECT_EQ(c.step(rig), "gathered\r\n");
  }
}

TEST(DoorOutput, TheCarrierIsLookedAtOnceARunAndAHangUpAtEveryWrite) {
  Rig rig;
  rig.OpenRemote(false);
  Door& d = rig.door();
  // Counting starts here, so that looks made while the session opened don't matter.
  rig.serial.carrier_looks = 0;
  for (int i = 0; i < 255; ++i) d.DoorWrite("ab");
  EXPECT_EQ(rig.serial.runs.size(), 1u) << "510 bytes make a run";
  // WriteChecked looks at the carrier as a run opens and tells SendRaw the line is up, so the
  // first write costs one look, not two. While the run holds bytes, LineUp answers without asking
  // the port.
  EXPECT_EQ(rig.serial.carrier_looks, 1);
  d.DoorWrite("cd");
  EXPECT_EQ(rig.serial.carrier_looks, 2) << "the next run looks again";

  // The line that went during a run ends the session at the next run's
  // first write; a hang-up at the next write, with nothing more gathered.
  rig.serial.carrier = false;
  // The run opened by "cd" is still gathering, so this write goes in without a look. TakeSent then
  // empties the run, and "gh" has to open a new one and finds the carrier gone.
  d.DoorWrite("ef");
  rig.TakeSent();
  EXPECT_EQ(rig.Run([&] { d.DoorWrite("gh"); }), 0);
  EXPECT_EQ(rig.TakeSent(), "");

  Rig hung;
  hung.OpenRemote(false);
  hung.door().DoorWrite("ab");
  RequestHangup();
  EXPECT_EQ(hung.Run([&] { hung.door().DoorWrite("cd"); }), 0);
  // The request is not part of the rig, so it would outlast this test and end the sessions of
  // later ones.
  ClearHangup();
  EXPECT_EQ(hung.TakeSent(), "ab");
}

TEST(DoorOutput, WritesInARunEndItExactlyWhereItFills) {
  // Texts, colours, raw bytes and line ends alike: a run is handed over by
  // the write that fills it, whole, and the next write begins a new one.
  Rig rig;
  rig.OpenRemote(true);
  rig.serial.run_bytes = 20;
  Door& d = rig.door();
  d.DoorWrite("abcdefgh");
  d.DoorColor(kYellow);  // ESC[1;33m, 7 bytes
  d.DoorWrite("ijkl");
  EXPECT_TRUE(rig.serial.runs.empty()) << "19 bytes gather";
  // The 20th byte: 19 + 1 is no longer below the run size, so this write takes the long way and
  // hands the run over.
  d.DoorSendRaw("m");
  d.DoorWrite("n");
  d.DoorNewLines(9);
  // The run holds 1 + 18 = 19 bytes and the move adds 4. A write is never split between runs, so
  // this one goes out with 23.
  d.DoorCursorRight(3);
  d.DoorWriteNum(-12);
  d.FlushOutput();
  EXPECT_EQ(rig.serial.runs,
            (std::vector<std::string>{"abcdefgh" + kEsc + "[1;33mijklm",
                                      "n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\x1b[3C", "-12"}));
  EXPECT_EQ(d.BytesSent, 20 + 23 + 3);
  EXPECT_EQ(rig.serial.carrier_looks, 3) << "once a run";
}

TEST(DoorOutput, AChangeInTheMiddleOfARunActsAtTheNextWrite) {
  struct Case {
    const char* what;
    std::function<void(Door&)> change;
    std::string sent;
  } cases[] = {
      {"the door goes local", [](Door& d) { d.LocalMode = true; }, "ab"},
      {"the sysop stops watching", [](Door& d) { d.LocalDisplay = false; }, "abcd"},
      {"nothing changes", [](Door&) {}, "abcd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    rig.OpenRemote(false);
    Door& d = rig.door();
    d.DoorWrite("ab");
    c.change(d);
    d.DoorWrite("cd");
    d.FlushOutput();
    EXPECT_EQ(rig.serial.sent, c.sent);
    // Both writes count in every case, even where the second went only to the screen.
    EXPECT_EQ(d.BytesSent, 4);
    EXPECT_EQ(rig.screen().RowText(1), d.LocalDisplay ? "abcd" : "ab");
    EXPECT_EQ(rig.screen().RowText(10).find("Bytes Sent: 4") != std::string::npos, !d.LocalDisplay);
  }

  // Output in a run after an idle check refreshes the idle clock.
  Rig rig;
  rig.OpenRemote(false);
  Door& d = rig.door();
  d.DoorWrite("ab");
  rig.clock.AdvanceMinutes(3);
  // The check leaves IdleCheckMinute different from IdleReferenceMinute. That alone sends the next
  // write the long way, where SendRaw reads the clock and makes the two equal again.
  d.DoorCheckIdle();
  d.DoorWrite("cd");
  EXPECT_EQ(d.IdleReferenceMinute, rig.clock.Minute());
  EXPECT_EQ(d.IdleCheckMinute, rig.clock.Minute());
}

TEST(DoorOutput, CheckedWriteWithoutCarrierEndsTheSession) {
  Rig rig;
  rig.OpenRemote(true);
  rig.serial.carrier = false;
  rig.screen().GotoXY(1, 10);
  // CheckCarrier comes before the send in WriteChecked, so the session ends with no byte of "lost"
  // sent or counted.
  auto status = rig.Run([&] { rig.door().DoorWrite("lost"); });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(rig.serial.sent, "");
  EXPECT_TRUE(testing::ScreenHas(rig.screen(), "*** CARRIER LOST ***"));
}

TEST(DoorOutput, UncheckedOutputSendsNothingWithoutCarrier) {
  Rig rig;
  rig.OpenRemote(true);
  rig.serial.carrier = false;
  rig.door().DoorNewLines(2);
  rig.door().DoorColor(kYellow);
  rig.door().DoorSendRaw("raw");
  EXPECT_EQ(rig.serial.sent, "");
  // Line ends, colours and raw bytes go through Send, which never ends the session; without a
  // carrier they are dropped but still counted, the yellow sequence as 7.
  EXPECT_EQ(rig.door().BytesSent, 2 + 2 + 7 + 3);
}

TEST(DoorOutput, TextsOfEveryShortLengthArriveWhole) {
  // Short texts are copied in pieces of fixed sizes; each length takes its
  // own, and every byte of every text must arrive in its place.
  Rig rig;
  rig.OpenRemote(false);
  // Far more than the 561 bytes written here, so the whole output gathers in one run and no
  // hand-over hides a misplaced copy.
  rig.serial.run_bytes = 100000;
  std::string all;
  for (size_t n = 0; n <= 33; ++n) {
    std::string text;
    // The first letter shifts with the length, so a piece copied to the wrong place shows up as a
    // wrong letter.
    for (size_t i = 0; i < n; ++i) text.push_back(static_cast<char>('A' + (n + i) % 26));
    rig.door().DoorWrite(text);
    all += text;
  }
  EXPECT_EQ(rig.TakeSent(), all);
  std::string shown;
  for (int row = 1; row <= Screen::kRows; ++row) shown += rig.screen().RowText(row);
  EXPECT_EQ(shown, all);
}

// A colour or a cursor move is stored sixteen bytes at a time after what
// the run holds, whatever the run's size: runs about the least room a run
// is given take the bytes of one long run, each handed over by the write
// that fills it (and the sanitizer build sees any store past the room).
TEST(DoorOutput, RunsOfEverySizeAboutTheirRoomTakeTheirBytesWhole) {
  auto runs_of = [](size_t run_bytes) {
    Rig rig;
    rig.OpenRemote(true);
    rig.serial.run_bytes = run_bytes;
    Door& d = rig.door();
    // The same script for every run size: all 128 pairs of colour and background, texts of 0 to 4
    // bytes, and cursor moves of one to three digits, so that runs fill at many different offsets.
    for (int i = 0; i < 600; ++i) {
      d.DoorColor(static_cast<PcColor>(i % 16), static_cast<PcColor>(i / 16 % 8));
      d.DoorWrite(std::string(static_cast<size_t>(i % 5), static_cast<char>('a' + i % 26)));
      if (i % 7 == 0) d.DoorCursorRight(i);
    }
    d.FlushOutput();
    return rig.serial.runs;
  };
  std::string whole;
  for (const std::string& run : runs_of(1 << 20)) whole += run;
  // Enough output that even the largest size below fills a run; otherwise the checks on full runs
  // would pass without testing one.
  ASSERT_GT(whole.size(), 4000u);
  // SendRaw asks for 16 bytes beyond the run size, so 1008 asks for exactly 1024; the others lie
  // close around these two numbers, or further off.
  for (size_t run_bytes : {1000, 1008, 1009, 1015, 1016, 1023, 1024, 1025, 1040, 2047}) {
    SCOPED_TRACE(run_bytes);
    const std::vector<std::string> runs = runs_of(run_bytes);
    std::string joined;
    for (size_t i = 0; i < runs.size(); ++i) {
      joined += runs[i];
      // The last run is what the final flush found, and may be shorter than a full one.
      if (i + 1 == runs.size()) break;
      EXPECT_GE(runs[i].size(), run_bytes) << i;
      // Before the write that fills it a run is at least one byte short, and no single write in
      // the script reaches 16 bytes.
      EXPECT_LT(runs[i].size(), run_bytes + 16) << i;
    }
    EXPECT_EQ(joined, whole);
  }
}

TEST(DoorOutput, TextIsCutAt255) {
  Rig rig;
  rig.OpenRemote(false);
  rig.door().DoorWrite(std::string(300, 'z'));
  EXPECT_EQ(rig.TakeSent().size(), 255u);
}

}  // namespace
}  // namespace mossgate
