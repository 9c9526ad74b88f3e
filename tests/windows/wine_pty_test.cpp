// appgen.exe, the program cross-built for Windows, run by wine in a pseudo-terminal: the Windows
// console backend as a user meets it. wine draws the console's screen buffer on the terminal and
// turns the terminal's key strings into key events. The path of appgen.exe comes as APPGEN_EXE,
// wine's loader as WINE64; WINEPREFIX is taken from the environment, or made for the run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tools/pty/pty_session.h"

namespace {

using ptytest::Program;
using ptytest::PtySession;

// A wine prefix for this run when the environment names none; wine makes it on first use.
class WinePrefix : public ::testing::Environment {
 public:
  void SetUp() override {
    if (std::getenv("WINEPREFIX") != nullptr) return;
    scratch_ = std::make_unique<ptytest::ScratchDirectory>();
    ::setenv("WINEPREFIX", scratch_->path().c_str(), 1);
  }

 private:
  std::unique_ptr<ptytest::ScratchDirectory> scratch_;
};

const auto* const kPrefix = ::testing::AddGlobalTestEnvironment(new WinePrefix);

// wine's start takes seconds, more on a loaded machine.
constexpr ptytest::Millis kWineStart{60000};

const std::vector<std::string> kExample = {"Night Owl BBS",
                                           "Pat Sample",
                                           "",
                                           "12 Harbor Road",
                                           "Port Elm",
                                           "OR",
                                           "97000",
                                           "503-555-0100",
                                           "",
                                           "503-555-0101",
                                           "",
                                           "9600",
                                           "24 hours",
                                           "MyBoard 3",
                                           "MyTosser 2",
                                           "FIDO",
                                           "1:105/1",
                                           "",
                                           ""};

class WineConsole : public ::testing::Test {
 protected:
  void SetUp() override {
    session_ = std::make_unique<PtySession>(
        Program{.argv = {WINE64, APPGEN_EXE}, .cwd = dir_.path(), .env = {{"WINEDEBUG", "-all"}}});
    ASSERT_TRUE(session_->wait_for_text("press any key to continue...", kWineStart)) << screen();
  }

  std::string screen() const { return session_->screen_text(); }

  void expect_text(std::string_view text) {
    ASSERT_TRUE(session_->wait_for_text(text)) << "waiting for \"" << text << "\"\n" << screen();
  }

  void to_the_first_field() {
    session_->send(" ");
    expect_text("BBS Name:");
    ASSERT_TRUE(session_->wait_until([&] { return session_->cursor().row == 6; })) << screen();
  }

  // What the program wrote to standard output or error once it gave the console back is shown,
  // and the terminal's modes are as they were. (wine does not draw the screen buffer that is
  // active again anew, so the screen itself tells nothing here.)
  void expect_the_console_given_back_with(std::string_view line) {
    EXPECT_NE(screen().find(line), std::string::npos) << screen();
    EXPECT_TRUE(ptytest::same_modes(session_->modes(), session_->modes_at_start()))
        << ptytest::describe_modes(session_->modes());
  }

  int exit_code() {
    auto status = session_->wait_exit();
    EXPECT_TRUE(status && status->exited) << screen();
    return status && status->exited ? status->code : -1;
  }

  // The whole form, from the first field to the last key, with these nineteen answers.
  void fill_in_the_form(const std::vector<std::string>& answers) {
    to_the_first_field();
    for (int i = 0; i < 7; ++i) session_->send(answers[i] + "\r");
    expect_text("press any key...");
    session_->send(" ");
    expect_text("Voice Phone Number:");
    for (int i = 7; i < 19; ++i) session_->send(answers[i] + "\r");
    expect_text("press any key...");
    session_->send(" ");
    expect_text("Please choose one:");
    session_->send("2\r");
    expect_text("Please check for the closest HUB");
    session_->send(" ");
    expect_text("Again, thank you");
    session_->send(" ");
    expect_text("Is everything correct (Y/N)?");
    session_->send("y");
    expect_text("press any key to exit...");
    session_->send(" ");
  }

  ptytest::ScratchDirectory dir_;
  std::unique_ptr<PtySession> session_;
};

TEST_F(WineConsole, TheWelcomeScreenIsDrawnCellForCellWithTheCursorAfterThePrompt) {
  EXPECT_EQ(session_->row_text(0), std::string(34, ' ') + "Quillmesh" + std::string(37, ' '));
  EXPECT_EQ(session_->row_text(1).find("Application Generator"), 28u);
  EXPECT_EQ(session_->row_text(21).substr(0, 28), "press any key to continue...");
  EXPECT_EQ(session_->cursor().row, 21);
  EXPECT_EQ(session_->cursor().col, 28);
}

TEST_F(WineConsole, TheExampleWritesNightOwTxtByteForByteAndGivesTheTerminalBack) {
  fill_in_the_form(kExample);
  EXPECT_EQ(exit_code(), 0);
  EXPECT_EQ(dir_.entries(), std::vector<std::string>{"NightOw.txt"});
  EXPECT_EQ(dir_.contents("NightOw.txt"),
            "0992,Night Owl BBS,Pat Sample,,12 Harbor Road,Port Elm,OR,97000,503-555-0100,,"
            "503-555-0101,,9600,24 hours,MyBoard 3,MyTosser 2,FIDO,1:105/1,,,Local Node");
  expect_the_console_given_back_with("Application file: NightOw.txt (152 bytes)");
}

// The closing line names the file as it is on disk, in the glyphs the console shows.
TEST_F(WineConsole, TheClosingLineShowsANameBeyondAsciiAsOnDisk) {
  std::vector<std::string> answers = kExample;
  answers[0] = "Caf\xc3\xa9";
  fill_in_the_form(answers);
  EXPECT_EQ(exit_code(), 0);
  EXPECT_EQ(dir_.entries(), std::vector<std::string>{"Caf\xc3\xa9,.txt"});
  expect_the_console_given_back_with("Application file: Caf\xc3\xa9,.txt (143 bytes)");
}

// F1 and Up mean nothing in the board name: refused with a tone, which wine rings as the
// terminal's bell; the field stays empty and takes the next character.
TEST_F(WineConsole, AnExtendedKeyInAFieldIsRefusedWithTheBell) {
  to_the_first_field();
  const int col = session_->cursor().col;
  for (const char* key : {"\x1bOP", "\x1b[A"}) {
    const int bells = session_->bells();
    session_->send(key);
    ASSERT_TRUE(session_->wait_until([&] { return session_->bells() > bells; })) << key;
    EXPECT_EQ(session_->cursor().row, 6) << key;
    EXPECT_EQ(session_->cursor().col, col) << key;
  }
  session_->send("X");
  ASSERT_TRUE(session_->wait_until([&] { return session_->cursor().col == col + 1; })) << screen();
  EXPECT_EQ(session_->cell(6, col), U'X');
}

// wine keeps the terminal's signal keys: Ctrl-C comes as a console event, which the backend
// reads as the key, so a second within a second leaves the form. Two signals of the same kind
// that come together are one, so the second is typed a little later.
TEST_F(WineConsole, TwoCtrlCLeaveTheFormWithStatus130AndNoFile) {
  to_the_first_field();
  session_->send("Night");
  session_->send("\x03");
  session_->pump(ptytest::Millis{200});
  session_->send("\x03");
  EXPECT_EQ(exit_code(), 130);
  expect_the_console_given_back_with("appgen: the form was left; no application file was written");
  EXPECT_EQ(dir_.entries(), std::vector<std::string>{});
}

// Standard input that is not a console: the program says so and ends with 2, touching nothing.
TEST(WineConsoleRefusal, WithoutAConsoleOnStandardInputItEndsWith2) {
  ptytest::ScratchDirectory dir;
  const std::string command = std::string("exec ") + WINE64 + " " + APPGEN_EXE + " </dev/null";
  PtySession s(Program{
      .argv = {"/bin/sh", "-c", command}, .cwd = dir.path(), .env = {{"WINEDEBUG", "-all"}}});
  auto status = s.wait_exit(kWineStart);
  ASSERT_TRUE(status && status->exited) << s.screen_text();
  EXPECT_EQ(status->code, 2);
  // wine's console wraps the line at the window's edge.
  std::string rows;
  for (int r = 0; r < s.rows(); ++r) rows += s.row_text(r);
  EXPECT_NE(rows.find("appgen: standard input is not a console; start it in a console window of "
                      "at least 80x25"),
            std::string::npos)
      << s.screen_text();
  EXPECT_EQ(dir.entries(), std::vector<std::string>{});
}

// --help in a console window names what Windows gives: no suspend key, none of the terminal's
// environment, and the console's own ways out.
TEST(WineCommandLine, HelpSaysWhatAConsoleWindowDoes) {
  ptytest::ScratchDirectory dir;
  const std::string command =
      std::string("exec ") + WINE64 + " " + APPGEN_EXE + " --help >help.txt";
  PtySession s(Program{
      .argv = {"/bin/sh", "-c", command}, .cwd = dir.path(), .env = {{"WINEDEBUG", "-all"}}});
  auto status = s.wait_exit(kWineStart);
  ASSERT_TRUE(status && status->exited) << s.screen_text();
  EXPECT_EQ(status->code, 0);
  const std::string help = dir.contents("help.txt");
  EXPECT_NE(help.find("Ctrl-C Ctrl-C"), std::string::npos) << help;
  EXPECT_NE(help.find("Ctrl-Break"), std::string::npos) << help;
  for (const char* absent : {"Ctrl-Z", "TERM", "ESCDELAY", "UTF-8 locale", "man appgen"})
    EXPECT_EQ(help.find(absent), std::string::npos) << absent << "\n" << help;
}

struct WineKey {
  const char* name;
  const char* bytes;  // as xterm sends the key
  unsigned scan, chr;
};

// Keys as wine reads them from the terminal and turns them into key events, with the PC pairs
// they must give. wine sets no enhanced flag on the grey cursor keys, so Alt with them, which
// the PC gives only for the grey block, is missing here; and wine leaves the terminal's signal
// keys on, so Ctrl-Z stops wine itself and Ctrl-\ is its quit signal.
const WineKey kWineKeys[] = {
    {"a", "a", 30, 97},
    {"A", "A", 30, 65},
    {"space", " ", 57, 32},
    {"1", "1", 2, 49},
    {"Enter", "\r", 28, 13},
    {"Tab", "\t", 15, 9},
    {"Shift-Tab", "\x1b[Z", 15, 0},
    {"Backspace", "\x7f", 14, 8},
    {"Ctrl-A", "\x01", 30, 1},
    {"e acute", "\xc3\xa9", 0, 130},
    {"F1", "\x1bOP", 59, 0},
    {"F10", "\x1b[21~", 68, 0},
    {"F12", "\x1b[24~", 134, 0},
    {"Shift-F1", "\x1b[1;2P", 84, 0},
    {"Ctrl-F1", "\x1b[1;5P", 94, 0},
    {"Up", "\x1b[A", 72, 0},
    {"Down", "\x1b[B", 80, 0},
    {"Home", "\x1b[H", 71, 0},
    {"End", "\x1b[F", 79, 0},
    {"Ins", "\x1b[2~", 82, 0},
    {"Del", "\x1b[3~", 83, 0},
    {"PgUp", "\x1b[5~", 73, 0},
    {"PgDn", "\x1b[6~", 81, 0},
    {"Ctrl-Left", "\x1b[1;5D", 115, 0},
    {"Ctrl-Right", "\x1b[1;5C", 116, 0},
    {"Ctrl-Home", "\x1b[1;5H", 119, 0},
    {"Ctrl-End", "\x1b[1;5F", 117, 0},
};

// kitdrive's keys routine shows keystroke n on row (n - 1) mod 25 as "n: scan=S char=C" and
// moves the cursor to the next row.
TEST(WineKitdrive, KeysArriveAsTheirPcPairsThroughWinesConsole) {
  const int count = static_cast<int>(std::size(kWineKeys));
  PtySession s(Program{.argv = {WINE64, KITDRIVE_EXE, "--hold", "keys", std::to_string(count)},
                       .env = {{"WINEDEBUG", "-all"}}});
  ASSERT_TRUE(s.wait_until([&] { return s.cursor().row == 0 && s.cursor().col == 0; }, kWineStart));
  for (int n = 1; n <= count; ++n) {
    const WineKey& key = kWineKeys[n - 1];
    s.send(key.bytes);
    ASSERT_TRUE(s.wait_until([&] { return s.cursor().row == n % 25; }, ptytest::Millis{5000}))
        << key.name << "\n"
        << s.screen_text();
    unsigned number = 0, scan = 0, chr = 0;
    std::sscanf(s.row_text((n - 1) % 25).c_str(), "%u: scan=%u char=%u", &number, &scan, &chr);
    EXPECT_EQ(number, static_cast<unsigned>(n)) << key.name;
    EXPECT_EQ(scan, key.scan) << key.name;
    EXPECT_EQ(chr, key.chr) << key.name;
  }
  s.send(" ");
  auto status = s.wait_exit();
  ASSERT_TRUE(status && status->exited);
  EXPECT_EQ(status->code, 0);
}

// The README's kit program (examples/ask_name.cpp) and one on run_on_terminal, cross-built: each
// runs in wine's console and ends with its own words once the console is given back.
class WineKitProgram : public ::testing::Test {
 protected:
  void start(const char* exe) {
    session_ = std::make_unique<PtySession>(
        Program{.argv = {WINE64, exe}, .cwd = dir_.path(), .env = {{"WINEDEBUG", "-all"}}});
    ASSERT_TRUE(session_->wait_for_text("Name: ", kWineStart)) << session_->screen_text();
  }

  void leave_with_ctrl_c_twice() {
    session_->send("Ad");
    session_->send("\x03");
    session_->pump(ptytest::Millis{200});
    session_->send("\x03");
  }

  // The exit code, and the screen once the program has ended.
  int exit_code() {
    auto status = session_->wait_exit(kWineStart);
    EXPECT_TRUE(status && status->exited) << session_->screen_text();
    return status && status->exited ? status->code : -1;
  }

  bool shows(std::string_view text) const {
    return session_->screen_text().find(text) != std::string::npos;
  }

  ptytest::ScratchDirectory dir_;
  std::unique_ptr<PtySession> session_;
};

TEST_F(WineKitProgram, TheReadmeExampleGreetsTheNameTypedOnceTheConsoleIsBack) {
  start(ASK_NAME_EXE);
  session_->send("Ada\r");
  EXPECT_EQ(exit_code(), 0);
  EXPECT_TRUE(shows("Hello, Ada")) << session_->screen_text();
}

TEST_F(WineKitProgram, TheReadmeExampleLeftByTheQuitKeysSaysItsOwnLine) {
  start(ASK_NAME_EXE);
  leave_with_ctrl_c_twice();
  EXPECT_EQ(exit_code(), 130);
  EXPECT_TRUE(shows("ask_name: left; no name was taken")) << session_->screen_text();
  EXPECT_FALSE(shows("no application file")) << session_->screen_text();
}

TEST_F(WineKitProgram, RunOnTerminalEndsAsOnATerminal) {
  start(ON_TERMINAL_EXE);
  leave_with_ctrl_c_twice();
  EXPECT_EQ(exit_code(), 130);
  EXPECT_TRUE(shows("on_terminal: the form was left; no application file was written"))
      << session_->screen_text();
}

}  // namespace
