// The contact and system entry screens and the keystroke string field in a real terminal:
// answers typed, erased with the terminal's DEL, a refused key answered by the bell, a Tab kept
// as a character and shown as its glyph.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/terminal/pty_fixture.h"
#include "tools/pty/pty_session.h"

namespace {

using ptytest::PtySession;

constexpr const char* kDel = "\x7f";  // what the terminal sends for Backspace
constexpr const char* kUp = "\x1b[A";
constexpr const char* kDown = "\x1b[B";
constexpr const char* kTab = "\t";
constexpr char32_t kTabGlyph = U'\u25CB';  // code page 437's picture of character 9

using EntryScreensInTerminal = terminaltest::FormSession;

TEST_F(EntryScreensInTerminal, AnswersAreTypedErasedRefusedAndStoredAsTyped) {
  to_bbs_name();
  expect_text("Zipcode:");

  // BBS Name: a typing slip erased with DEL.
  s_->send("Night Owx");
  expect_cursor(6, 24);
  s_->send(kDel);
  expect_cursor(6, 23);
  s_->send("l BBS");
  expect_cursor(6, 28);
  EXPECT_EQ(trimmed_row(6), "     BBS Name: Night Owl BBS");

  // An Up key is refused with the bell and changes nothing.
  const int bells = s_->bells();
  s_->send(kUp);
  ASSERT_TRUE(s_->wait_until([&] { return s_->bells() == bells + 1; })) << s_->bells();
  s_->send("\r");

  // Sysop Name: a Tab is a character here, shown as its glyph.
  expect_cursor(7, 15);
  s_->send(std::string("Pat") + kTab + "Sample");
  expect_cursor(7, 25);
  EXPECT_EQ(s_->cell(7, 18), kTabGlyph);
  EXPECT_EQ(s_->cell(7, 19), U'S');
  s_->send("\r\r12 Harbor Road\rPort Elm\rOR\r97000\r");
  expect_text("press any key...");
  EXPECT_EQ(trimmed_row(12), "      Zipcode: 97000");
  EXPECT_EQ(s_->cursor().row, 15);

  s_->send(" ");
  expect_text("(i.e. 1200/2400/9600)");
  expect_cursor(6, 22);
  s_->send("503-555-0100\r\r503-555-0101\r\r9600");
  expect_cursor(10, 26);
  EXPECT_EQ(trimmed_row(10),
            "         Modem Speed: 9600" + std::string(15, ' ') + "(i.e. 1200/2400/9600)");
  s_->send("\r24 hours\rMyBoard 3\rMyTosser 2\rFIDO\r1:105/1\r\r\r");
  expect_text("press any key...");
  EXPECT_EQ(s_->cursor().row, 20);
  EXPECT_EQ(s_->bells(), bells + 1);

  choose_hub('2');
  s_->send("y");
  expect_text("press any key to exit...");
  s_->send(" ");
  auto status = s_->wait_exit();
  ASSERT_TRUE(status && status->exited) << s_->screen_text();
  EXPECT_EQ(dir_.contents("NightOw.txt"),
            "0992,Night Owl BBS,Pat\tSample,,12 Harbor Road,Port Elm,OR,97000,503-555-0100,,"
            "503-555-0101,,9600,24 hours,MyBoard 3,MyTosser 2,FIDO,1:105/1,,,Local Node");
}

// kitdrive getcstr with a field of 5, Tab (8) and Up (512) as its exit keys, the full stop as
// its end character and stay_sw 0, from the top-left cell.
struct DriveCase {
  const char* name;
  std::string keys;  // all but the last key
  int col;           // where they leave the cursor on row 0
  std::string last;
  std::string line;  // the routine's line on standard output, up to its tones
  bool tone;
  friend void PrintTo(const DriveCase& c, std::ostream* os) { *os << c.name; }
};

const DriveCase kDriveCases[] = {
    {"TabEnds", "ab", 2, kTab, "result=9 text=\"ab\" tones=\r", false},
    {"UpEnds", "ab", 2, kUp, "result=-72 text=\"ab\" tones=\r", false},
    {"EndCharEnds", "ab", 2, ".", "result=46 text=\"ab.\" tones=\r", false},
    {"FullFieldEnds", "abcd", 4, "e", "result=-2 text=\"abcde\" tones=\r", false},
    {"EnterIsStored", "a\r", 2, kTab, "result=9 text=\"a\\x0D\" tones=\r", false},
    {"DownIsRefused", std::string("a") + kDown, 1, kTab, "result=9 text=\"a\" tones=500x", true},
};

class KitdriveGetcstr : public ::testing::TestWithParam<DriveCase> {};

TEST_P(KitdriveGetcstr, EndsOnTheChosenKeysAndReportsTheField) {
  const DriveCase& c = GetParam();
  PtySession s({.argv = {KITDRIVE_EXECUTABLE, "getcstr", "5", "520", "46", "1", "0", "0"}});
  ASSERT_TRUE(s.wait_until([&] { return !s.output().empty(); }));
  const int bells = s.bells();
  s.send(c.keys);
  ASSERT_TRUE(s.wait_until([&] {
    return s.cursor().row == 0 && s.cursor().col == c.col && (!c.tone || s.bells() > bells);
  })) << s.screen_text();
  EXPECT_EQ(s.cell(0, 0), U'a');
  EXPECT_EQ(s.cell(0, c.col), U' ');
  s.send(c.last);
  auto status = s.wait_exit();
  ASSERT_TRUE(status && status->exited) << s.screen_text();
  EXPECT_EQ(status->code, 0);
  EXPECT_NE(s.output().find(c.line), std::string::npos) << s.output();
  EXPECT_EQ(s.bells() - bells, c.tone ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Table, KitdriveGetcstr, ::testing::ValuesIn(kDriveCases),
                         [](const auto& info) { return std::string(info.param.name); });

// kitdrive get_chr in mode 2: a digit, a letter rejected with the beep, a function key.
TEST(KitdriveGetChr, GivesOneLinePerKeystrokeWithItsTones) {
  PtySession s({.argv = {KITDRIVE_EXECUTABLE, "get_chr", "2", "3"}});
  ASSERT_TRUE(s.wait_until([&] { return !s.output().empty(); }));
  const int bells = s.bells();
  s.send("5x");
  ASSERT_TRUE(s.wait_until([&] { return s.bells() > bells; }));
  s.send("\x1bOP");  // F1
  auto status = s.wait_exit();
  ASSERT_TRUE(status && status->exited) << s.screen_text();
  EXPECT_EQ(status->code, 0);
  const std::string& out = s.output();
  std::size_t first = out.find("result=53 tones=\r\n");
  std::size_t second = out.find("result=0 tones=500x", first);
  std::size_t third = out.find("result=-59 tones=\r\n", second);
  EXPECT_NE(first, std::string::npos) << out;
  EXPECT_NE(second, std::string::npos) << out;
  EXPECT_NE(third, std::string::npos) << out;
  EXPECT_EQ(s.bells() - bells, 1);
}

}  // namespace
