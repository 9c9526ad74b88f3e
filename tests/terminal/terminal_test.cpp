// The real programs in a pseudo-terminal, read through a terminal emulator: what appgen draws,
// the keys kitdrive receives, and the terminal left as it was found.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/charset/cp437.h"
#include "platform/console/console.h"
#include "platform/keys/keystroke.h"
#include "platform/terminal/key_decoder.h"
#include "tests/app/form_fixture.h"
#include "tests/terminal/kitdrive_session.h"
#include "tools/pty/pty_session.h"

namespace {

using platform::Keystroke;
using ptytest::Millis;
using ptytest::Program;
using ptytest::PtySession;
using terminaltest::describe;
using terminaltest::kitdrive;
using terminaltest::next_keystroke;
using terminaltest::printable;
using terminaltest::ready;
using terminaltest::test_name;

// vt100: an entry whose strings carry delays ($<5>), which must not reach the screen.
const std::vector<std::string> kTerms = {"xterm-256color", "screen-256color", "tmux-256color",
                                         "linux", "vt100"};

Program appgen(const std::string& term = "xterm-256color") {
  return {.argv = {APPGEN_EXECUTABLE}, .term = term};
}

// ---- the screen ----

std::string hex(char32_t ch) {
  char text[12];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(ch));
  return text;
}

// Where the emulator's top-left 80x25 differs from the cells (each byte as its glyph) and the
// cursor; empty when it does not.
std::string differences(const PtySession& s, const platform::Screen& expected) {
  std::string report;
  int shown = 0;
  for (int r = 0; r < platform::Screen::kRows; ++r)
    for (int c = 0; c < platform::Screen::kCols; ++c) {
      char32_t want = platform::cp437_glyph(expected.cell(r, c).ch);
      if (s.cell(r, c) == want || ++shown > 5) continue;
      report += "row " + std::to_string(r) + " col " + std::to_string(c) + ": " +
                hex(s.cell(r, c)) + " instead of " + hex(want) + "\n";
    }
  auto cursor = s.cursor();
  if (cursor.row != expected.cursor_row() || cursor.col != expected.cursor_col())
    report += "cursor at " + std::to_string(cursor.row) + "," + std::to_string(cursor.col) +
              " instead of " + std::to_string(expected.cursor_row()) + "," +
              std::to_string(expected.cursor_col()) + "\n";
  return report;
}

bool shows(PtySession& s, const platform::Screen& expected) {
  return s.wait_until([&] { return differences(s, expected).empty(); });
}

class WelcomeScreenTest : public ::testing::TestWithParam<std::string> {};

TEST_P(WelcomeScreenTest, IsDrawnCellByCellWithTheCursorAfterThePrompt) {
  platform::Screen expected = welcome_screen();
  ASSERT_EQ(expected.row_text(0).find("Quillmesh"), 34u);
  PtySession s(appgen(GetParam()));
  EXPECT_TRUE(shows(s, expected)) << differences(s, expected) << s.screen_text();
}

INSTANTIATE_TEST_SUITE_P(Terms, WelcomeScreenTest, ::testing::ValuesIn(kTerms),
                         [](const auto& info) { return test_name(info.param); });

TEST(FirstFrameTest, IsTheWholeWelcomeScreenAndNothingIsSentWhileWaitingForAKey) {
  platform::Screen expected = welcome_screen();
  PtySession s(appgen());
  ASSERT_TRUE(shows(s, expected)) << differences(s, expected);
  ASSERT_TRUE(s.settle());
  std::size_t first_frame = s.output().size();
  s.pump(Millis{500});
  EXPECT_EQ(s.output().size(), first_frame)
      << "output while idle: " << s.output().substr(first_frame);
  EXPECT_EQ(s.bells(), 0);
}

// ---- keys ----

struct KeyCase {
  std::string name;
  std::string bytes;
  Keystroke expected;
};

Keystroke extended(int scan) {
  return {static_cast<std::uint8_t>(scan), 0};
}

TEST(LoneEscTest, ArrivesWithoutAFurtherByteAndTheNextKeyIsAKeyOfItsOwn) {
  PtySession s(kitdrive({"--hold", "keys", "2"}));
  ASSERT_TRUE(s.wait_until([&] { return ready(s); }));
  auto sent = ptytest::Clock::now();
  s.send("\x1b");
  std::optional<Keystroke> esc = next_keystroke(s, 1);
  auto latency = std::chrono::duration_cast<Millis>(ptytest::Clock::now() - sent);
  ASSERT_TRUE(esc);
  EXPECT_EQ(describe(*esc), describe({1, 27}));
  std::printf("lone Esc shown after %lld ms\n", static_cast<long long>(latency.count()));

  // Sent only once the Esc is shown, so that however slow the machine, it comes after the Esc
  // was settled: it must not be taken as Alt with it, nor lost.
  s.send("x");
  std::optional<Keystroke> next = next_keystroke(s, 2);
  ASSERT_TRUE(next);
  EXPECT_EQ(describe(*next), describe(platform::char_key('x')));
}

std::string stdout_lines(const PtySession& s) {
  std::string text;
  std::size_t at = 0;
  while ((at = s.output().find("scan=", at)) != std::string::npos) {
    std::size_t end = s.output().find('\r', at);
    text += s.output().substr(at, end - at) + "\n";
    at = end;
  }
  return text;
}

TEST(CtrlCTest, IsAKeystrokeAndTheProgramGoesOn) {
  PtySession s(kitdrive({"keys", "2"}));
  ASSERT_TRUE(s.wait_until([&] { return ready(s); }));
  s.send("\x03");
  std::optional<Keystroke> ctrl_c = next_keystroke(s, 1);
  ASSERT_TRUE(ctrl_c);
  EXPECT_EQ(describe(*ctrl_c), describe({46, 3}));
  s.send("a");
  auto status = s.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->exited && status->code == 0);
  // The lines on standard output (the screen's own lines carry "n: " before them).
  EXPECT_NE(s.output().find("scan=46 char=3\r\nscan=30 char=97\r\n"), std::string::npos)
      << stdout_lines(s);
}

TEST(CharacterTest, Utf8CharactersArriveAsCodePage437AndShowAsTheirGlyphs) {
  PtySession s(kitdrive({"--hold", "keys", "2"}));
  ASSERT_TRUE(s.wait_until([&] { return ready(s); }));
  const std::pair<const char*, int> typed[] = {{"\xc3\xa9", 130}, {"\xc3\xbc", 129}};  // é ü
  for (int n = 1; n <= 2; ++n) {
    auto [utf8, code] = typed[n - 1];
    s.send(utf8);
    std::optional<Keystroke> key = next_keystroke(s, n);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->chr, code);
    // The routine puts the character's byte in the cell after "n: scan=S char=C ".
    std::string prefix = std::to_string(n) + ": " + describe(*key) + " ";
    EXPECT_EQ(ptytest::utf8(s.cell(n - 1, static_cast<int>(prefix.size()))), utf8);
  }
  s.send("\r");
  auto status = s.wait_exit();
  ASSERT_TRUE(status && status->exited);
  EXPECT_NE(s.output().find("char=130\r\n"), std::string::npos);
}

// ---- the Linux console's bell ----

// A tone starts the Linux console's bell long, at its own pitch, and cuts it off when the speaker
// falls silent. Ended by a signal during the tone, the program still cuts it off, then puts the
// bell's own pitch and length back.
TEST(LinuxBellTest, ASignalDuringAToneSilencesTheBellBeforeItsDefaultsComeBack) {
  PtySession s(kitdrive({"get_chr", "2", "2"}, "linux"));
  ASSERT_TRUE(s.wait_until([&] { return ready(s); }));
  s.send("x");  // refused in mode 2, with a beep of four ticks
  std::size_t tone = std::string::npos;
  ASSERT_TRUE(
      s.wait_until([&] { return (tone = s.output().find("\x1b[10;500]")) != std::string::npos; }));
  s.signal(SIGTERM);
  auto status = s.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->signal, SIGTERM);
  const std::string after = s.output().substr(tone);
  const std::size_t silenced = after.find("\x1b[10;0]\a");
  EXPECT_NE(silenced, std::string::npos) << printable(after);
  EXPECT_NE(after.find("\x1b[10]\x1b[11]", silenced), std::string::npos) << printable(after);
}

// ---- the terminal left as it was found ----

struct Ending {
  const char* name;
  int signal;  // 0: the program ends by itself
};

class RestoreTest : public ::testing::TestWithParam<Ending> {};

TEST_P(RestoreTest, TerminalModesAreAsFound) {
  const Ending ending = GetParam();
  PtySession s(ending.signal == 0 ? kitdrive({"keys", "1"}) : appgen());
  ASSERT_TRUE(s.wait_until([&] { return ready(s); }));
  ASSERT_FALSE(ptytest::same_modes(s.modes(), s.modes_at_start()));
  if (ending.signal == 0)
    s.send("q");
  else
    s.signal(ending.signal);
  auto status = s.wait_exit();
  ASSERT_TRUE(status) << "the program did not end";
  if (ending.signal == 0)
    EXPECT_TRUE(status->exited && status->code == 0);
  else
    EXPECT_EQ(status->signal, ending.signal);
  EXPECT_TRUE(ptytest::same_modes(s.modes(), s.modes_at_start()))
      << "found:  " << ptytest::describe_modes(s.modes_at_start())
      << "\nleft:   " << ptytest::describe_modes(s.modes());
}

INSTANTIATE_TEST_SUITE_P(Endings, RestoreTest,
                         ::testing::Values(Ending{"NormalEnd", 0}, Ending{"SIGTERM", SIGTERM},
                                           Ending{"SIGHUP", SIGHUP}, Ending{"SIGINT", SIGINT}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RestoreTest, AfterAnExceptionTheTerminalIsRestoredAndTheMessageStaysReadable) {
  // A bad argument is found inside the terminal session and thrown out of it.
  PtySession s(kitdrive({"keys", "many"}));
  auto status = s.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->exited && status->code == 2);
  EXPECT_TRUE(ptytest::same_modes(s.modes(), s.modes_at_start()));
  EXPECT_NE(s.screen_text().find("COUNT is not a number"), std::string::npos) << s.screen_text();
}

// ---- start-up checks ----

struct Redirection {
  const char* name;
  const char* shell_command;
  const char* message;
};

class NoTerminalTest : public ::testing::TestWithParam<Redirection> {};

TEST_P(NoTerminalTest, SaysSoAndEndsWithStatus2) {
  const Redirection r = GetParam();
  PtySession s({.argv = {"/bin/sh", "-c", std::string(r.shell_command), "sh", APPGEN_EXECUTABLE}});
  auto status = s.wait_exit();
  ASSERT_TRUE(status) << "the program did not end";
  EXPECT_TRUE(status->exited && status->code == 2);
  // The rows joined as they wrap a long message.
  std::string shown;
  for (int row = 0; row < s.rows(); ++row) shown += s.row_text(row);
  EXPECT_NE(shown.find(r.message), std::string::npos) << s.screen_text();
}

INSTANTIATE_TEST_SUITE_P(Redirections, NoTerminalTest,
                         // In a session of its own: no controlling terminal to run on instead.
                         ::testing::Values(Redirection{"StdinFromDevNullAndNoControllingTerminal",
                                                       "exec setsid -w \"$1\" </dev/null",
                                                       "standard input is not a terminal"},
                                           Redirection{"StdinClosedAndNoControllingTerminal",
                                                       "exec setsid -w \"$1\" <&-",
                                                       "standard input is closed"},
                                           Redirection{"StdoutToDevNullAndNoControllingTerminal",
                                                       "exec setsid -w \"$1\" >/dev/null",
                                                       "standard output is not a terminal, and "
                                                       "the controlling terminal /dev/tty cannot "
                                                       "be opened: No such device or address"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Standard input (or both) not the terminal, as `appgen < file` or a script that closed it: the
// form runs on the controlling terminal, its keys read from there, and the terminal is left as
// it was found.
struct ShellStart {
  const char* name;
  const char* shell_command;
};

class RedirectedTest : public ::testing::TestWithParam<ShellStart> {};

TEST_P(RedirectedTest, RunsOnTheControllingTerminal) {
  const ShellStart r = GetParam();
  PtySession s({.argv = {"/bin/sh", "-c", std::string(r.shell_command), "sh", APPGEN_EXECUTABLE}});
  ASSERT_TRUE(s.wait_for_text("press any key to continue...")) << s.screen_text();
  s.send(" ");
  ASSERT_TRUE(s.wait_for_text("BBS Name:")) << s.screen_text();
  s.send("\x1c");
  auto status = s.wait_exit();
  ASSERT_TRUE(status) << "the program did not end";
  EXPECT_TRUE(status->exited && status->code == 130) << status->code << " " << status->signal;
  EXPECT_TRUE(ptytest::same_modes(s.modes(), s.modes_at_start()))
      << ptytest::describe_modes(s.modes());
}

INSTANTIATE_TEST_SUITE_P(Redirections, RedirectedTest,
                         ::testing::Values(ShellStart{"StdinFromDevNull", "exec \"$1\" </dev/null"},
                                           ShellStart{"StdinClosed", "exec \"$1\" <&-"},
                                           ShellStart{"StdinAndStdoutToDevNull",
                                                      "exec \"$1\" </dev/null >/dev/null"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct TermCase {
  const char* name;
  const char* term;
  const char* message;
};

class UnusableTermTest : public ::testing::TestWithParam<TermCase> {};

TEST_P(UnusableTermTest, SaysSoAndEndsWithStatus2) {
  const TermCase c = GetParam();
  PtySession s(appgen(c.term));
  auto status = s.wait_exit();
  ASSERT_TRUE(status) << "the program did not end";
  EXPECT_TRUE(status->exited && status->code == 2);
  EXPECT_NE(s.screen_text().find(c.message), std::string::npos) << s.screen_text();
  EXPECT_TRUE(ptytest::same_modes(s.modes(), s.modes_at_start()));
}

INSTANTIATE_TEST_SUITE_P(Terms, UnusableTermTest,
                         ::testing::Values(TermCase{"Unknown", "no-such-terminal",
                                                    "\"no-such-terminal\" (TERM) is not known"},
                                           TermCase{"WithoutCursorMovement", "dumb",
                                                    "\"dumb\" (TERM) cannot place the cursor"},
                                           // Its control bytes do not reach the terminal.
                                           TermCase{"WithControlBytes", "no\x1b[2Jterm",
                                                    "\"no?[2Jterm\" (TERM) is not known"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Where no UTF-8 locale is installed (the locale directory hidden in a mount namespace of its
// own), ncursesw would show none of the PC's characters beyond ASCII: the program says what it
// needs instead.
TEST(LocaleTest, WithoutAUtf8LocaleSaysWhatItNeedsAndEndsWithStatus2) {
  // Exits with 99 when the locales cannot be hidden (unshare itself fails with 1).
  const char* script =
      "mount --bind \"$1\" /usr/lib/locale || exit 99\n"
      "[ \"$(LC_ALL=C.UTF-8 locale charmap 2>/dev/null)\" = UTF-8 ] && exit 99\n"
      "exec \"$2\"";
  ptytest::ScratchDirectory empty;
  PtySession s({.argv = {"/usr/bin/unshare", "--map-root-user", "--mount", "/bin/sh", "-c", script,
                         "sh", empty.path().string(), APPGEN_EXECUTABLE},
                .env = {{"LANG", "C"}, {"LC_ALL", ""}, {"LC_CTYPE", ""}}});
  auto status = s.wait_exit();
  ASSERT_TRUE(status) << "the program did not end\n" << s.screen_text();
  if (status->exited && status->code != 2)
    GTEST_SKIP() << "the locales cannot be hidden here (status " << status->code << ")\n"
                 << s.screen_text();
  EXPECT_NE(s.screen_text().find("no UTF-8 locale is installed"), std::string::npos)
      << s.screen_text();
  EXPECT_TRUE(ptytest::same_modes(s.modes(), s.modes_at_start()));
}

struct Size {
  int cols;
  int rows;
};

class SmallTerminalTest : public ::testing::TestWithParam<Size> {};

TEST_P(SmallTerminalTest, NamesTheSizeNeededAndFoundAndEndsWithStatus2) {
  const Size size = GetParam();
  Program program = appgen();
  program.cols = size.cols;
  program.rows = size.rows;
  PtySession s(program);
  auto status = s.wait_exit();
  ASSERT_TRUE(status) << "the program did not end";
  EXPECT_TRUE(status->exited && status->code == 2);
  std::string found = std::to_string(size.cols) + "x" + std::to_string(size.rows);
  std::string text = s.screen_text();
  EXPECT_NE(text.find("80x25"), std::string::npos) << text;
  EXPECT_NE(text.find(found), std::string::npos) << text;
  EXPECT_TRUE(ptytest::same_modes(s.modes(), s.modes_at_start()));
}

INSTANTIATE_TEST_SUITE_P(Sizes, SmallTerminalTest,
                         ::testing::Values(Size{70, 20}, Size{79, 25}, Size{80, 24}),
                         [](const auto& info) {
                           return std::to_string(info.param.cols) + "x" +
                                  std::to_string(info.param.rows);
                         });

// ---- resize ----

TEST(ResizeTest, ASmallerTerminalShowsWhatFitsAndANoticeAndALargeEnoughOneTheWholeScreen) {
  platform::Screen expected = welcome_screen();
  PtySession s(appgen());
  ASSERT_TRUE(shows(s, expected)) << differences(s, expected);

  s.resize(20, 70);
  ASSERT_TRUE(s.wait_for_text("Enlarge the terminal to at least 80x25 (it is 70x20)"))
      << s.screen_text();
  EXPECT_EQ(s.row_text(0), expected.row_text(0).substr(0, 70));

  // The emulator dropped what did not fit; only a redraw brings it back.
  s.resize(25, 80);
  EXPECT_TRUE(shows(s, expected)) << differences(s, expected) << s.screen_text();

  s.resize(30, 100);
  EXPECT_TRUE(shows(s, expected)) << differences(s, expected) << s.screen_text();
}

// Started in a session of its own (su -c and setsid do so), the program does not have the
// terminal as its controlling one, so no SIGWINCH tells it of a resize: it sees the new size all
// the same, holds keys while the form does not fit and draws the form again once it does, where
// the key held acts.
TEST(ResizeTest, IsSeenWithoutSigwinchOutsideTheTerminalsSession) {
  platform::Screen expected = welcome_screen();
  PtySession s({.argv = {"/usr/bin/setsid", "-w", APPGEN_EXECUTABLE}});
  ASSERT_TRUE(shows(s, expected)) << differences(s, expected);

  s.resize(20, 70);
  ASSERT_TRUE(s.wait_for_text("Enlarge the terminal to at least 80x25 (it is 70x20)"))
      << s.screen_text();
  s.send(" ");
  s.settle(Millis{400});  // longer than a resize goes unseen
  EXPECT_EQ(s.screen_text().find("BBS Name:"), std::string::npos)
      << "a key acted while the form did not fit\n"
      << s.screen_text();

  s.resize(25, 80);
  EXPECT_TRUE(s.wait_for_text("BBS Name:")) << s.screen_text();
  EXPECT_EQ(s.bells(), 0);
  s.send("\x1c");
  auto status = s.wait_exit();
  ASSERT_TRUE(status) << "the program did not end";
  EXPECT_TRUE(status->exited && status->code == 130);
}

// ---- stop and continue ----

// Stopped from outside, the program gives the terminal back as it found it; continued, it takes
// the terminal again and draws the whole screen anew.
TEST(StopTest, GivesTheTerminalBackWhileStoppedAndRedrawsWhenContinued) {
  platform::Screen expected = welcome_screen();
  PtySession s(appgen());
  ASSERT_TRUE(shows(s, expected)) << differences(s, expected);

  s.signal(SIGTSTP);
  ASSERT_TRUE(s.wait_until([&] { return ptytest::same_modes(s.modes(), s.modes_at_start()); }))
      << ptytest::describe_modes(s.modes());
  // xterm's meta key setting is given back with the terminal.
  EXPECT_NE(s.output().find("\x1b[?1036r"), std::string::npos) << printable(s.output());
  ASSERT_TRUE(s.wait_until([&] { return s.screen_text().find("Quillmesh") == std::string::npos; }))
      << "the form's screen is still shown while the program is stopped\n"
      << s.screen_text();

  const std::size_t continued_at = s.output().size();
  s.signal(SIGCONT);
  EXPECT_TRUE(shows(s, expected)) << differences(s, expected) << s.screen_text();
  // xterm-256color's smkx: the keypad sends its keys as terminfo lists them again.
  EXPECT_NE(s.output().find("\x1b[?1h\x1b=", continued_at), std::string::npos)
      << "the keypad is not put back in transmit mode: "
      << printable(s.output().substr(continued_at));
  // It reads keys again: the welcome screen's key leads on to the first entry screen.
  s.send(" ");
  EXPECT_TRUE(s.wait_for_text("BBS Name:")) << s.screen_text();
}

// SIGSTOP cannot be caught, so the program cannot give the terminal back; the shell then puts
// its own modes back. Continued, the program takes its modes again: Enter is 13, not a newline.
TEST(StopTest, AContinueAfterAStopFromOutsideTakesTheModesAgain) {
  PtySession s(kitdrive({"keys", "1"}));
  ASSERT_TRUE(s.wait_until([&] { return ready(s); }));
  s.signal(SIGSTOP);
  ASSERT_TRUE(s.wait_until([&] { return s.state() == 'T'; })) << s.state();
  s.set_modes(s.modes_at_start());
  s.signal(SIGCONT);
  ASSERT_TRUE(s.wait_until([&] { return ready(s); })) << ptytest::describe_modes(s.modes());
  s.send("\r");
  auto status = s.wait_exit();
  ASSERT_TRUE(status && status->exited);
  EXPECT_NE(s.output().find(describe({28, 13})), std::string::npos) << stdout_lines(s);
}

// ---- inside tmux ----

std::optional<std::string> find_tmux() {
  for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
    std::string path = std::string(dir) + "/tmux";
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return std::nullopt;
}

// Each key's bytes typed into tmux, in whose pane kitdrive runs (its TERM pane_term, or tmux's
// own when empty), and the keystroke kitdrive received for it.
void expect_keys_inside_tmux(const std::vector<KeyCase>& keys, const std::string& pane_term) {
  std::optional<std::string> tmux = find_tmux();
  if (!tmux) GTEST_SKIP() << "tmux is not installed: keys inside tmux are not tested";
  std::string socket =
      (std::filesystem::temp_directory_path() / ("appgen-tmux-" + std::to_string(::getpid())))
          .string();
  std::vector<std::string> argv = {*tmux, "-S", socket, "-f", "/dev/null", "new-session"};
  if (!pane_term.empty()) argv.insert(argv.end(), {"env", "TERM=" + pane_term});
  argv.insert(argv.end(), {KITDRIVE_EXECUTABLE, "--hold", "keys", std::to_string(keys.size())});
  {
    // One row more than the pane: tmux's status line takes the last.
    PtySession s({.argv = argv, .rows = 26});
    ASSERT_TRUE(s.wait_until(
        [&] { return s.cursor().row == 0 && s.cursor().col == 0 && !s.output().empty(); }));
    s.settle();
    for (std::size_t i = 0; i < keys.size(); ++i) {
      s.send(keys[i].bytes);
      std::optional<Keystroke> got = next_keystroke(s, static_cast<int>(i + 1));
      ASSERT_TRUE(got) << keys[i].name << " gave no keystroke inside tmux\n" << s.screen_text();
      EXPECT_EQ(describe(*got), describe(keys[i].expected)) << keys[i].name << " inside tmux";
    }
  }
  std::string kill = *tmux + " -S " + socket + " kill-server 2>/dev/null";
  [[maybe_unused]] int ignored = std::system(kill.c_str());
  std::filesystem::remove(socket);
}

TEST(TmuxTest, KeysDecodeInsideTmuxWhateverTermThePaneHas) {
  expect_keys_inside_tmux(
      {
          {"Up", "\x1b[A", extended(72)},
          {"Home", "\x1b[H", extended(71)},
          {"End", "\x1b[F", extended(79)},
          {"PgDn", "\x1b[6~", extended(81)},
          {"Del", "\x1b[3~", extended(83)},
          {"F1", "\x1bOP", extended(59)},
          {"F10", "\x1b[21~", extended(68)},
          {"Shift-Tab", "\x1b[Z", extended(15)},
          {"Ctrl-Left", "\x1b[1;5D", extended(115)},
          {"Enter", "\r", {28, 13}},
          {"Backspace", "\x7f", {14, 8}},
          {"a", "a", platform::char_key('a')},
      },
      "");
}

// A Zip code typed on the keypad of a VT100-class terminal: its entry names keypad 4 to 9 as F5
// to F10, and tmux passes on the keypad's application codes.
TEST(TmuxTest, TheKeypadTypesDigitsInAPaneWithTermVt100) {
  expect_keys_inside_tmux(
      {
          {"keypad 4", "\x1bOt", {75, '4'}},
          {"keypad 5", "\x1bOu", {76, '5'}},
          {"keypad 6", "\x1bOv", {77, '6'}},
          {"keypad 7", "\x1bOw", {71, '7'}},
          {"keypad 8", "\x1bOx", {72, '8'}},
          {"keypad 9", "\x1bOy", {73, '9'}},
          {"keypad 0", "\x1bOp", {82, '0'}},
          {"keypad -", "\x1bOm", {74, '-'}},
          {"keypad Enter", "\x1bOM", {28, 13}},
      },
      "vt100");
}

}  // namespace
