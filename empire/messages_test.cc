/*
 * Types messages into EnterMessage and reads them back through ScanMessages, checking the text
 * sent and the bytes left in the fake message file. Record builds the expected file text, Enter
 * and Scan run one command each, and File returns what is stored. The tests follow the path of one
 * node alone: the first scan reads the file into a copy held by the session, deletions during the
 * scan touch only that copy, and the file changes when a scan finds nothing more or FinishMailScan
 * is called. A test that expects such a deletion in the file must reach that point first.
 */
#include "empire/messages.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "empire/empire.h"
#include "testing/fakes.h"
#include "testing/two_commanders.h"

namespace mossgate {
namespace {

using testing::kEsc;
using testing::Rig;
using testing::Visible;

const std::string F = FillerLine;

// A record as the editor writes it: unused slots hold the filler.
std::string Record(const std::string& to, const std::string& from, std::vector<std::string> lines) {
  // Pads the text to ten slots, which with the two number lines makes a record of 12 lines; text
  // beyond ten lines would be cut off.
  lines.resize(kMessageLines, F);
  std::string out = to + "\r\n" + from + "\r\n";
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

std::string Repeat(const std::string& text, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += text;
  return out;
}

// ACE 1, BEE 2, DOG 4 and GNU 7 alive; CAT 3 destroyed.
class Messages : public testing::TwoCommanderGame {
 protected:
  Messages() {
    rig.AddPlayer(3, "CY YOUNG", "CAT", 30, 9).Alive = 0;
    rig.AddPlayer(4, "DEE DEE", "DOG", 1, 1);
    rig.AddPlayer(7, "GUS", "GNU", 4, 4);
  }
  std::string Enter(const std::string& keys) { return Run(keys, EnterMessage); }
  // One ScanMessages as player n, with a key ready for the pause.
  bool Scan(int n, std::string& sent) {
    rig.s().CurrentPlayer = n;
    // Only a shown message stops for a key. The space must therefore be used up when one was found
    // and still be waiting when none was, which the check on incoming compares.
    rig.serial.Type(" ");
    bool found = false;
    EXPECT_EQ(rig.Run([&] { found = ScanMessages(rig.s()); }), std::nullopt);
    EXPECT_EQ(rig.serial.incoming.empty(), found);
    rig.serial.incoming.clear();
    sent = rig.TakeSent();
    return found;
  }
  std::string File() { return rig.files.Get(kMessageFile); }
};

// The list as ACE sees it. GNU is the third entry, so it is padded by 40 - 3 = 37 spaces, and the
// line break after it is the list's own closing one.
const std::string kList =
    "\r\n2.  BEE" + std::string(37, ' ') + "4.  DOG\r\n7.  GNU" + std::string(37, ' ') + "\r\n";
const std::string kEditorHead =
    "\r\n\r\n" + std::string(30, ' ') +
    "Word Wrap Off\r\nEntering Message:    10 lines Max      Press <ENTER> on a blank "
    "line to stop\r\n   [" +
    std::string(71, '-') + "]\r\n";

TEST_P(Messages, TwoLinesThenEnterAreStoredWithEightFillers) {
  // The empty line that ends the editor is counted and stored as well, and in the file it looks
  // like a filler: two typed lines and eight fillers make ten.
  EXPECT_EQ(
      Visible(Enter("2\rHello there\rSecond Line\r\rS\r")),
      Visible("\r\n\r\n\r\n" + kList + "Enter # of player to send message to: 2" + kEditorHead +
              " 1: Hello there\r\n 2: Second Line\r\n 3: \r\n[A]bort, [S]ave: S\r\nMessage Saved...\r\n"));
  EXPECT_EQ(Visible(File()), Visible(Record("2", "1", {"Hello there", "Second Line", F})));
}

TEST_P(Messages, TenLinesEndTheEditorAndAnyAnswerButASaves) {
  std::string keys = "7\r";
  std::vector<std::string> lines;
  for (int i = 1; i <= 10; ++i) {
    lines.push_back("Line number " + std::to_string(i));
    keys += lines.back() + "\r";
  }
  // The tenth line ends the editor by itself, without an empty line, so the next key already
  // answers the abort or save question.
  std::string sent = Enter(keys + "x\r");
  EXPECT_NE(
      sent.find(" 9: Line number 9\r\n10: Line number 10\r\n[A]bort, [S]ave: x\r\nMessage Saved...\r\n"),
      std::string::npos)
      << Visible(sent);
  EXPECT_EQ(Visible(File()), Visible(Record("7", "1", lines)));
}

TEST_P(Messages, LinesKeepTheirCaseAndStopAt72) {
  std::string typed(80, 'a');
  typed[0] = 'Q';
  // The first Enter ends the long line, the second ends the editor and the third is an empty
  // answer, which saves.
  Enter("2\r" + typed + "\r\r\r");
  EXPECT_EQ(File(), Record("2", "1", {typed.substr(0, 72), F}));
}

TEST_P(Messages, EmptyFirstLineStoresTenFillersAndShowsNoText) {
  std::string sent = Enter("4\r\r\r");
  EXPECT_NE(sent.find(" 1: \r\n[A]bort, [S]ave: \r\nMessage Saved...\r\n"), std::string::npos)
      << Visible(sent);
  EXPECT_EQ(File(), Record("4", "1", {}));
  ASSERT_TRUE(Scan(4, sent));
  EXPECT_EQ(Visible(sent),
            Visible("\r\n\r\n\r\nScanning Messages\r\n\r\nMessage From ACE\r\n" + std::string(73, '-') +
                    "\r\n\r\nPress any key to continue...\r\n\r\nDeleting Message"));
  EXPECT_FALSE(Scan(4, sent));
  EXPECT_EQ(File(), "");
}

TEST_P(Messages, AbortAskedTwice) {
  // A refused abort returns to the same question with the typed line intact. The lower-case a
  // works although the editor compares with a capital A, and the echo keeps the case as typed.
  std::string sent = Enter("2\rkeep me\r\ra\rn\rS\r");
  EXPECT_NE(
      sent.find(
          "[A]bort, [S]ave: a\r\n\aAbort, are you sure? (Y/N) n\r\n[A]bort, [S]ave: S\r\nMessage Saved"),
      std::string::npos)
      << Visible(sent);
  EXPECT_EQ(File(), Record("2", "1", {"keep me", F}));

  rig.files.files.clear();
  sent = Enter("2\rdrop me\r\rAbort\ryes\r");
  EXPECT_NE(sent.find("[A]bort, [S]ave: Abort\r\n\aAbort, are you sure? (Y/N) yes\r\n"), std::string::npos);
  EXPECT_EQ(sent.find("Message Saved"), std::string::npos);
  EXPECT_FALSE(rig.files.Exists(kMessageFile));
}

TEST_P(Messages, RecipientsAreLowSixteenBitsOfALivingPlayer) {
  // 65537 is player 1, the caller, whom the list leaves out.
  EXPECT_NE(Enter("65537\rto me\r\r\r").find("Message Saved"), std::string::npos);
  EXPECT_EQ(File(), Record("1", "1", {"to me", F}));
  // 65536 has 0 in its low 16 bits and names nobody. 131074 is 2 * 65536 + 2 and would be BEE, but
  // the trailing x makes it no number. 3 is destroyed, 5 is an empty slot, and 0 and 100 lie
  // outside 1 to 99.
  for (const char* to : {"0", "100", "3", "5", "abc", "", "-1", "65536", "131074x"}) {
    SCOPED_TRACE(to);
    EXPECT_EQ(Visible(Enter(std::string(to) + "\r")),
              Visible("\r\n\r\n\r\n" + kList + "Enter # of player to send message to: " + to +
                      "\r\n\r\nSorry, but that is not a choice.\r\n"));
  }
  EXPECT_EQ(File(), Record("1", "1", {"to me", F}));
  std::string sent;
  ASSERT_TRUE(Scan(1, sent));
  EXPECT_NE(sent.find("Message From ACE\r\n"), std::string::npos);
}

TEST_P(Messages, EditorColours) {
  rig.OpenRemote(true);
  std::string sent = Enter("2\rHi\r\r\r");
  EXPECT_NE(sent.find(kEsc + "[33mEnter # of player to send message to: 2\r\n\r\n" + kEsc + "[36m" + kEsc +
                      "[30C" + "Word Wrap Off\r\n"),
            std::string::npos)
      << Visible(sent);
  EXPECT_NE(sent.find(kEsc + "[32m   [---"), std::string::npos);
  EXPECT_NE(sent.find("]\r\n" + kEsc + "[36m 1: " + kEsc + "[33mHi\r\n" + kEsc + "[36m 2: " + kEsc +
                      "[33m\r\n[A]bort"),
            std::string::npos)
      << Visible(sent);
}

TEST_P(Messages, RecordsFor4And7And4) {
  const std::string first = Record("4", "2", {"first for dog"});
  const std::string other = Record("7", "1", {"for gnu", "", "  spaced  "});
  const std::string third = Record("4", "7", {"third", "for dog"});
  rig.files.files[kMessageFile] = first + other + third;
  const std::string head = "\r\n\r\n\r\nScanning Messages";
  const std::string tail = "\r\nPress any key to continue...\r\n\r\nDeleting Message";
  const std::string rule = std::string(73, '-') + "\r\n";

  std::string sent;
  // DOG's first record opens the file, so no dot comes before it. Once it is deleted from the
  // copy, the next scan passes GNU's record with one dot and reaches the third. The last scan
  // passes GNU's again, finds nothing and writes the file.
  ASSERT_TRUE(Scan(4, sent));
  EXPECT_EQ(Visible(sent),
            Visible(head + "\r\n\r\nMessage From BEE\r\n" + rule + "first for dog\r\n" + tail));
  EXPECT_EQ(File(), first + other + third) << "written once, when the scan ends";
  ASSERT_TRUE(Scan(4, sent));
  EXPECT_EQ(Visible(sent),
            Visible(head + ".\r\n\r\nMessage From GNU\r\n" + rule + "third\r\nfor dog\r\n" + tail));
  EXPECT_FALSE(Scan(4, sent));
  EXPECT_EQ(Visible(sent), Visible(head + "."));
  EXPECT_EQ(File(), other);
  ASSERT_TRUE(Scan(7, sent));
  EXPECT_NE(sent.find(rule + "for gnu\r\n\r\n  spaced  \r\n\r\nPress"), std::string::npos) << Visible(sent);
  EXPECT_FALSE(Scan(7, sent));
  EXPECT_EQ(File(), "");
}

// Every read once rewrote the whole file: a caller with a hundred messages
// cost a hundred copies of everyone's mail.
TEST_P(Messages, AScanReadsTheFileOnceAndWritesItOnce) {
  std::string all;
  for (int i = 0; i < 30; ++i) all += Record(i % 3 == 0 ? "7" : "1", "2", {"number " + std::to_string(i)});
  rig.files.files[kMessageFile] = all;
  rig.files.log.clear();
  std::string sent;
  int shown = 0;
  while (Scan(1, sent)) ++shown;
  EXPECT_EQ(shown, 20);
  // One read serves all 21 scans, and the one write, through the temporary file, comes from the
  // last scan, which finds nothing.
  EXPECT_EQ(rig.files.log,
            (std::vector<std::string>{"read MOSSGATE.MSG", "replace TEMP.$$$", "rename TEMP.$$$"}));
  std::string left;
  for (int i = 0; i < 30; i += 3) left += Record("7", "2", {"number " + std::to_string(i)});
  EXPECT_EQ(File(), left);
}

// A caller who leaves during the scan: what was shown is gone, the rest
// stays, once the session writes the scan back.
TEST_P(Messages, ALeftScanIsWrittenBackAtTheEnd) {
  const std::string a = Record("1", "2", {"a"});
  const std::string b = Record("1", "4", {"b"});
  rig.files.files[kMessageFile] = a + b;
  std::string sent;
  ASSERT_TRUE(Scan(1, sent));
  EXPECT_EQ(File(), a + b);
  FinishMailScan(rig.s());
  EXPECT_EQ(File(), b);
  rig.files.log.clear();
  FinishMailScan(rig.s());
  EXPECT_TRUE(rig.files.log.empty()) << "nothing more to write";
}

// One caller could store messages without end: about a hundred a second,
// a hundred megabytes in one call.
TEST_P(Messages, AFullMailboxOrFileTakesNoMessageAndSaysSoInOneLine) {
  // for_gnu and for_others count the records already stored for GNU and for other players; told is
  // the refusal expected, or null when the message must be stored.
  struct Case {
    const char* what;
    int for_gnu, for_others;
    const char* told;
  } cases[] = {
      {"one place left", kMailboxSize - 1, 0, nullptr},
      {"mailbox full", kMailboxSize, 0, kMailboxFull},
      {"another's mailbox full", 0, kMailboxSize, nullptr},
      {"file full", 10, kMessageFileSize - 10, kMessageFileFull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string stored;
    for (int i = 0; i < c.for_gnu; ++i) stored += Record("7", "2", {"x"});
    for (int i = 0; i < c.for_others; ++i) stored += Record(std::to_string(i % 4 == 0 ? 4 : 2), "1", {"y"});
    rig.files.files[kMessageFile] = stored;
    if (c.told != nullptr) {
      rig.serial.Type("7\r");
      EXPECT_EQ(rig.Run([&] { EnterMessage(rig.s()); }), std::nullopt);
      // Only the number was typed and it is used up, so the refusal came before the editor asked
      // for a line.
      EXPECT_TRUE(rig.serial.incoming.empty());
      std::string sent = rig.TakeSent();
      EXPECT_EQ(Visible(sent.substr(sent.find("send message to: 7"))),
                Visible(std::string("send message to: 7\r\n\r\n") + c.told + "\r\n"));
      EXPECT_EQ(File().size(), stored.size());
    } else {
      Enter("7\rhello\r\rS\r");
      EXPECT_EQ(File(), stored + Record("7", "1", {"hello", F}));
    }
  }
}

// No control byte one player types reaches another's terminal: the editor
// keeps none, and lines saved before that rule are shown without theirs.
TEST_P(Messages, EveryControlByteIsKeptOutOfTheRecordAndTheReadersTerminal) {
  std::string controls;
  for (int c = 0; c < 32; ++c) {
    // 8, 10, 13 and 27 are backspace, the line ends and escape. They have a meaning of their own
    // when typed, and the line ends also belong to the normal output; escape is added separately
    // below.
    if (c != 8 && c != 10 && c != 13 && c != 27) controls.push_back(static_cast<char>(c));
  }
  // The typed escape sequence vanishes whole, 0x7f works as a backspace and takes the x with it,
  // and 0x80 is kept, so hi and there close up to hithere.
  Enter("2\rhi" + controls + "\x1b[2Jx\x7fthere\x80\r\rS\r");
  EXPECT_EQ(Visible(File()), Visible(Record("2", "1", {"hithere\x80", F})));

  // Written straight into the file, these bytes bypass the editor. When shown, only the control
  // bytes go, so the rest of the escape sequence, [2J, appears as plain text.
  rig.files.files[kMessageFile] = Record("2", "1", {"old" + controls + "\x1b[2J\x7fline\x80"});
  std::string sent;
  ASSERT_TRUE(Scan(2, sent));
  EXPECT_NE(sent.find("\r\nold[2Jline\x80\r\n"), std::string::npos) << Visible(sent);
  for (char c : controls + "\x1b\x7f") {
    EXPECT_EQ(sent.find(c), std::string::npos) << Visible(std::string(1, c)) << " in " << Visible(sent);
  }
}

TEST_P(Messages, ScanColours) {
  rig.OpenRemote(true);
  rig.files.files[kMessageFile] = Record("1", "2", {"Hi"});
  std::string sent;
  ASSERT_TRUE(Scan(1, sent));
  EXPECT_EQ(
      Visible(sent),
      Visible("\r\n\r\n\r\n" + kEsc + "[1;35mScanning Messages\r\n\r\n" + kEsc + "[33mMessage From " + kEsc +
              "[31mBEE\r\n" + kEsc + "[32m" + std::string(73, '-') + "\r\n" + kEsc + "[33mHi\r\n\r\n" + kEsc +
              "[35mPress any key to continue...\r\n\r\n" + kEsc + "[34mDeleting Message"));
}

TEST_P(Messages, MissingAndEmptyFiles) {
  std::string sent;
  EXPECT_FALSE(Scan(1, sent));
  EXPECT_EQ(Visible(sent), Visible("\r\n\r\n\r\nScanning Messages\r\n\r\nSorry, no messages for you.\r\n"));
  rig.files.files[kMessageFile] = "";
  // An empty file still gives one round of the scan, which reads blank lines as a record for
  // nobody and sends one dot. Only a missing file brings the message that there is no mail.
  EXPECT_FALSE(Scan(1, sent));
  EXPECT_EQ(Visible(sent), Visible("\r\n\r\n\r\nScanning Messages."));
  EXPECT_EQ(File(), "");
}

TEST_P(Messages, SavingAppendsToTheFile) {
  const std::string old = Record("7", "2", {"older"});
  rig.files.files[kMessageFile] = old;
  Enter("7\rnewer\r\r\r");
  EXPECT_EQ(File(), old + Record("7", "1", {"newer", F}));
}

TEST_P(Messages, DeleteKeepsEveryOtherRecordByteForByte) {
  const std::string r1 = Record("2", "1", {"one", "", "x\xfey"});
  const std::string r2 = Record("4", "7", {"two"});
  const std::string r3 = Record("7", "4", {std::string(72, 'z'), "three"});
  struct Case {
    int k;
    std::string left;
  } cases[] = {{1, r2 + r3}, {2, r1 + r3}, {3, r1 + r2}, {4, r1 + r2 + r3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.k);
    rig.files.files[kMessageFile] = r1 + r2 + r3;
    rig.files.log.clear();
    // Record 4 does not exist: nothing is taken out, yet the file is still written anew, as the
    // same three log entries show.
    DeleteMessage(rig.s(), c.k);
    EXPECT_EQ(Visible(File()), Visible(c.left));
    EXPECT_FALSE(rig.files.Exists(kMessageTemp));
    // The copy takes the original's name in one step; the original is
    // never removed first.
    EXPECT_EQ(rig.files.log,
              (std::vector<std::string>{"read MOSSGATE.MSG", "replace TEMP.$$$", "rename TEMP.$$$"}));
  }
  // Any line end is read; every copied line ends in CR LF.
  rig.files.files[kMessageFile] = "1\n2\nA\nB\nC\nD\nE\nF\nG\nH\nI\nJ\n7\r\n2\r\nlast";
  // The first twelve lines end in LF alone and form record 1. What stays is a record cut short,
  // whose last line gains the CR LF it lacked.
  DeleteMessage(rig.s(), 1);
  EXPECT_EQ(File(), "7\r\n2\r\nlast\r\n");
}

TEST_P(Messages, FailedDeleteLeavesTheFileAndEndsWithTheError) {
  const std::string all = Record("1", "2", {"a"}) + Record("4", "2", {"b"});
  for (const char* failing : {"replace", "rename"}) {
    SCOPED_TRACE(failing);
    rig.files.files[kMessageFile] = all;
    // Both failing steps come before the original is given up, since only a successful rename
    // replaces it. Run returns the error number the program ended with.
    rig.files.fault = [failing](const std::string& op, const std::string&) {
      return op == failing ? ENOSPC : 0;
    };
    EXPECT_EQ(rig.Run([&] { DeleteMessage(rig.s(), 1); }), ENOSPC);
    EXPECT_EQ(File(), all);
  }
  rig.files.fault = [](const std::string& op, const std::string&) { return op == "append" ? EACCES : 0; };
  rig.serial.Type("2\rhi\r\r\r");
  EXPECT_EQ(rig.Run([&] { EnterMessage(rig.s()); }), EACCES);
}

TEST_P(Messages, DamagedFilesNeverCrashOrLoop) {
  const std::string rule = std::string(73, '-') + "\r\n";
  // Sender 0 names no player and is shown as unknown, while 55 is a valid number whose empty slot
  // has an empty alias. In the record cut short for ACE one text line is there and nine are
  // missing; these show as blank lines before the closing line break, hence 9 + 1. A line of 300
  // characters is shown up to 255.
  struct Case {
    const char* what;
    std::string file;
    bool found;
    std::string shown;  // expected part of the output
    std::string left;   // the file afterwards
  } cases[] = {
      {"unknown senders", Record("1", "0", {"a"}) + Record("1", "150", {"b"}) + Record("1", "-3", {"c"}),
       true, "Message From Unknown Sender\r\n" + rule + "a\r\n",
       Record("1", "150", {"b"}) + Record("1", "-3", {"c"})},
      {"sender not a number", Record("1", "BEE", {"a"}), true, "Message From Unknown Sender\r\n", ""},
      {"sender of an empty slot", Record("1", "55", {"a"}), true, "Message From \r\n", ""},
      {"cut short", Record("7", "1", {}) + "1\r\n2\r\nonly line", true,
       ".\r\n\r\nMessage From BEE\r\n" + rule + "only line\r\n" + Repeat("\r\n", 9 + 1) + "Press",
       Record("7", "1", {})},
      {"cut short for another", "4\r\n2\r\nhalf", false, "Scanning Messages.", "4\r\n2\r\nhalf"},
      {"garbage", std::string("\0\xff\r\n\x1a\r\r\n\n", 8), false, "Scanning Messages.", ""},
      {"long line", Record("1", "2", {std::string(300, 'w')}), true,
       rule + std::string(255, 'w') + "\r\n\r\n", ""},
      {"recipient 65537", Record("65537", "2", {"wrapped"}), true, "wrapped\r\n", ""},
      {"typed ctrl-z",
       Record("4", "1",
              {"a\x1a"
               "b"}) +
           Record("1", "2", {"after"}),
       true, "after\r\n",
       Record("4", "1",
              {"a\x1a"
               "b"})},
      {"LF only", "1\n2\nlf\n", true, "lf\r\n\r\n", ""},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    rig.files.files[kMessageFile] = c.file;
    std::string sent;
    EXPECT_EQ(Scan(1, sent), c.found);
    EXPECT_NE(sent.find(c.shown), std::string::npos) << Visible(sent);
    // The deletion has so far reached only the scan's copy, so it is written back before
    // comparing. In the cases that find nothing, left is not checked.
    if (c.found) {
      FinishMailScan(rig.s());
      EXPECT_EQ(Visible(File()), Visible(c.left));
    }
    // A later scan still ends.
    while (Scan(1, sent)) {
    }
  }
}

TEST(SplitMessageLines, AnyLineEndAndACtrlZOnlyAtTheEndIsDropped) {
  EXPECT_EQ(SplitMessageLines("a\r\nb\nc\rd"), (std::vector<std::string>{"a", "b", "c", "d"}));
  // The literal is split after the Ctrl-Z because b is a hexadecimal digit and would be read as
  // part of the escape.
  EXPECT_EQ(SplitMessageLines("a\x1a"
                              "b\r\n\r\n\x1a"),
            (std::vector<std::string>{"a\x1a"
                                      "b",
                                      ""}));
  // The 45 characters beyond 255 are dropped, not carried over: the next entry is already y.
  EXPECT_EQ(SplitMessageLines(std::string(300, 'x') + "\r\ny")[0].size(), 255u);
  EXPECT_EQ(SplitMessageLines(std::string(300, 'x') + "\r\ny")[1], "y");
}

INSTANTIATE_TEST_SUITE_P(BothModes, Messages, ::testing::Bool(), testing::ModeName);

}  // namespace
}  // namespace mossgate
