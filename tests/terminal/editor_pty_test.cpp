// The picture line editor and the integer field in a real terminal, through kitdrive: the
// terminal's key strings for Backspace, Home, Left, Ins, Del and the Ctrl-arrows reach the
// editor, and its cells and cursor show on the terminal's screen.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/terminal/pty_fixture.h"
#include "tools/pty/pty_session.h"

namespace {

using ptytest::PtySession;

constexpr const char* kBackspace = "\x7f";  // what the terminal sends for Backspace
constexpr const char* kHome = "\x1b[H";
constexpr const char* kLeft = "\x1b[D";
constexpr const char* kIns = "\x1b[2~";
constexpr const char* kDel = "\x1b[3~";
constexpr const char* kCtrlLeft = "\x1b[1;5D";
constexpr const char* kCtrlRight = "\x1b[1;5C";

class EditorInTerminal : public terminaltest::PtyFixture {
 protected:
  void start(std::vector<std::string> args) {
    args.insert(args.begin(), KITDRIVE_EXECUTABLE);
    s_ = std::make_unique<PtySession>(ptytest::Program{.argv = args});
    ASSERT_TRUE(s_->wait_until([&] { return !s_->output().empty(); }));
  }
  void expect_bells(int n) {
    ASSERT_TRUE(s_->wait_until([&] { return s_->bells() >= n; })) << s_->bells();
  }
  std::string cells(int row, int col, int n) const {
    return s_->row_text(row).substr(static_cast<std::size_t>(col), static_cast<std::size_t>(n));
  }
  void expect_cells(int row, int col, std::string_view text) {
    const int n = static_cast<int>(text.size());
    ASSERT_TRUE(s_->wait_until([&] { return cells(row, col, n) == text; })) << s_->screen_text();
  }
  // Ends the routine with the last keys and returns its line on standard output.
  std::string finish(std::string_view last) {
    s_->send(last);
    auto status = s_->wait_exit();
    EXPECT_TRUE(status && status->exited && status->code == 0) << s_->screen_text();
    const std::string& out = s_->output();
    const std::size_t at = out.find("result=");
    if (at == std::string::npos) return out;
    return out.substr(at, out.find_first_of("\r\n", at) - at);
  }
};

TEST_F(EditorInTerminal, FixedPictureStoresLiteralsAndBackspaceGoesBackOverThem) {
  start({"getline", "11", "1", "1", "0", "0", "0", "1", "(999) 99-99"});
  expect_cursor(0, 1);
  EXPECT_EQ(cells(0, 0, 12), "(   )   -   ");
  s_->send("1234");
  expect_cells(0, 0, "(123) 4 -   ");
  expect_cursor(0, 7);
  s_->send(std::string(kBackspace) + kBackspace);
  expect_cells(0, 0, "(12 )   -   ");
  expect_cursor(0, 3);
  EXPECT_EQ(finish("\r"), "result=13 text=\"(12\" tones=");
}

TEST_F(EditorInTerminal, IntegerFieldTakesLeadingBlanksFromInsButNoGap) {
  start({"--at", "4", "10", "get_int", "3", "1", "1", "13", "0"});
  expect_cursor(4, 10);
  s_->send(std::string("12") + kLeft + kIns);
  expect_cells(4, 10, "1 2");
  expect_cursor(4, 11);
  const int bells = s_->bells();
  s_->send("\r");  // a blank after a digit: refused
  expect_bells(bells + 1);
  s_->send(std::string(kDel) + kHome + kIns);
  expect_cells(4, 10, " 12");
  expect_cursor(4, 10);
  const std::string line = finish("\r");
  EXPECT_EQ(line.substr(0, line.find(" tones=") + 7), "result=13 value=12 tones=") << line;
  EXPECT_EQ(line.find(','), std::string::npos) << "one tone only: " << line;
}

TEST_F(EditorInTerminal, CtrlArrowsMoveByWords) {
  start({"--at", "2", "5", "getline", "20", "0", "1", "0", "0", "0", "0", "-", "ab  cd ef"});
  expect_cursor(2, 5);
  EXPECT_EQ(cells(2, 5, 10), "ab  cd ef ");
  s_->send(kCtrlRight);
  expect_cursor(2, 8);  // just after the first blank behind "ab"
  s_->send(kCtrlRight);
  expect_cursor(2, 9);
  s_->send(kCtrlRight);
  expect_cursor(2, 12);
  s_->send(kCtrlLeft);
  expect_cursor(2, 9);
  s_->send(kCtrlLeft);
  expect_cursor(2, 5);
  EXPECT_EQ(finish("X\r"), "result=13 text=\"Xb  cd ef\" tones=");
}

}  // namespace
