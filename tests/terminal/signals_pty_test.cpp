// Signals in a real terminal: every one that ends the process gives the terminal back first,
// also while the terminal takes no output; a crash too; a stop that a continue overtook does
// not happen; a signal ignored at start stays ignored.
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>

#include <string>
#include <thread>

#include "tests/terminal/kitdrive_session.h"
#include "tests/terminal/pty_fixture.h"
#include "tools/pty/pty_session.h"

namespace {

using ptytest::Millis;
using ptytest::Program;
using ptytest::PtySession;
using terminaltest::block_output;
using terminaltest::ready;

Program appgen() {
  return {.argv = {APPGEN_EXECUTABLE}};
}

// xterm-256color's rmcup and rmkx: the terminal's own screen and keypad mode back.
constexpr const char* kOwnScreen = "\x1b[?1049l";
constexpr const char* kKeypadOff = "\x1b[?1l\x1b>";
// xterm's own meta key setting back (XTRESTORE of metaSendsEscape).
constexpr const char* kMetaAsFound = "\x1b[?1036r";

std::string signal_name(int number) {
  if (number == SIGRTMAX) return "RTMAX";
  if (number >= SIGRTMIN && number < SIGRTMAX)
    return "RTMIN" +
           (number == SIGRTMIN ? std::string() : "_PLUS_" + std::to_string(number - SIGRTMIN));
  return sigabbrev_np(number);
}

class EndingSignalTest : public ::testing::TestWithParam<int> {};

TEST_P(EndingSignalTest, RestoresTheTerminalThenEndsByTheSignal) {
  const int number = GetParam();
  PtySession s(appgen());
  ASSERT_TRUE(
      s.wait_until([&] { return ready(s) && s.output().find("Quillmesh") != std::string::npos; }));
  const std::size_t before = s.output().size();
  s.signal(number);
  auto status = s.wait_exit();
  ASSERT_TRUE(status) << "the program did not end";
  EXPECT_EQ(status->signal, number) << "exited " << status->exited << " code " << status->code;
  EXPECT_TRUE(ptytest::same_modes(s.modes(), s.modes_at_start()))
      << ptytest::describe_modes(s.modes());
  const std::string after = s.output().substr(before);
  EXPECT_NE(after.find(kKeypadOff), std::string::npos);
  EXPECT_NE(after.find(kOwnScreen), std::string::npos);
  EXPECT_NE(after.find(kMetaAsFound), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Terminating, EndingSignalTest,
                         ::testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2,
                                           SIGALRM, SIGPIPE, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF,
                                           SIGIO, SIGPWR, SIGSTKFLT, SIGRTMIN, SIGRTMIN + 1,
                                           SIGRTMAX),
                         [](const auto& info) { return signal_name(info.param); });

INSTANTIATE_TEST_SUITE_P(Crashes, EndingSignalTest,
                         ::testing::Values(SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP,
                                           SIGSYS),
                         [](const auto& info) { return signal_name(info.param); });

// A signal while the start asks a terminal that is not known to take UTF-8 (the C locale) and
// never answers: the probe has turned echo and line editing off, and they come back before the
// program ends by the signal, typed (ISIG is still on then) or sent.
struct ProbeSignal {
  const char* name;
  const char* typed;  // the key that raises it, or "" to send it
  int number;
};

class SignalDuringTheStartProbe : public ::testing::TestWithParam<ProbeSignal> {};

TEST_P(SignalDuringTheStartProbe, GivesTheModesBackThenEndsByIt) {
  const ProbeSignal& c = GetParam();
  PtySession s({.argv = {APPGEN_EXECUTABLE}, .env = {{"LANG", "C"}, {"LC_ALL", "C"}}});
  // The query is written once the modes are set; left unread, it is never answered.
  const auto asked = [&] { return s.unread_output() > 0; };
  for (int i = 0; i < 1000 && !asked(); ++i) std::this_thread::sleep_for(Millis{1});
  ASSERT_TRUE(asked()) << "the start never asked the terminal";
  ASSERT_FALSE(ptytest::same_modes(s.modes(), s.modes_at_start())) << "the probe set no modes";
  if (*c.typed != '\0')
    s.send(c.typed);
  else
    s.signal(c.number);
  auto status = s.wait_exit_without_reading(Millis{5000});
  ASSERT_TRUE(status) << "the program did not end";
  EXPECT_EQ(status->signal, c.number) << "exited " << status->exited << " code " << status->code;
  EXPECT_TRUE(ptytest::same_modes(s.modes(), s.modes_at_start()))
      << ptytest::describe_modes(s.modes());
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringTheStartProbe,
                         ::testing::Values(ProbeSignal{"CtrlC", "\x03", SIGINT},
                                           ProbeSignal{"CtrlBackslash", "\x1c", SIGQUIT},
                                           ProbeSignal{"Term", "", SIGTERM},
                                           ProbeSignal{"Hup", "", SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

class BlockedOutputTest : public ::testing::TestWithParam<int> {};

TEST_P(BlockedOutputTest, ATerminatingSignalEndsTheProgramAndTheModesComeBack) {
  const int number = GetParam();
  PtySession s(appgen());
  ASSERT_TRUE(s.wait_until([&] { return ready(s); }));
  ASSERT_TRUE(block_output(s)) << "the output queue never filled";
  s.signal(number);
  // The program gives the terminal a second to take the restoring bytes, then ends anyway.
  auto status = s.wait_exit_without_reading(Millis{5000});
  ASSERT_TRUE(status) << "the program did not end while its output was blocked, state "
                      << s.state();
  EXPECT_EQ(status->signal, number);
  EXPECT_TRUE(ptytest::same_modes(s.modes(), s.modes_at_start()))
      << ptytest::describe_modes(s.modes());
}

INSTANTIATE_TEST_SUITE_P(Signals, BlockedOutputTest, ::testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const auto& info) { return signal_name(info.param); });

// Stopped and at once continued while its output is blocked: the continue cancels the stop, as
// the kernel's own rule has it, and the program goes on.
TEST(StopContinueTest, AContinueRightAfterAStopLeavesTheProgramRunning) {
  PtySession s(appgen());
  ASSERT_TRUE(s.wait_until([&] { return ready(s); }));
  ASSERT_TRUE(block_output(s)) << "the output queue never filled";
  s.signal(SIGTSTP);
  std::this_thread::sleep_for(Millis{50});
  s.signal(SIGCONT);
  // Longer than the program waits for the terminal to take the bytes that give it back.
  std::this_thread::sleep_for(Millis{2000});
  EXPECT_NE(s.state(), 'T') << "the program is stopped";
  s.resize(25, 80);
  ASSERT_TRUE(s.wait_for_text("press any key to continue...")) << s.screen_text();
  s.send(" ");
  EXPECT_TRUE(s.wait_for_text("BBS Name:")) << s.screen_text();
}

// A stop that comes right after the continue of an earlier one is a stop of its own.
TEST(StopContinueTest, AStopRightAfterAContinueStopsTheProgramAgain) {
  PtySession s({.argv = {KITDRIVE_EXECUTABLE, "keys", "1"}});
  ASSERT_TRUE(s.wait_until([&] { return ready(s); }));
  s.signal(SIGTSTP);
  ASSERT_TRUE(s.wait_until([&] { return s.state() == 'T'; })) << s.state();
  s.signal(SIGCONT);
  s.signal(SIGTSTP);
  EXPECT_TRUE(s.wait_until([&] { return s.state() == 'T'; }, Millis{3000}))
      << "the second stop was lost, state " << s.state();
  s.signal(SIGCONT);
  s.send("q");
  auto status = s.wait_exit();
  EXPECT_TRUE(status && status->exited);
}

// Started under nohup, the program is not ended by a hangup.
TEST(IgnoredSignalTest, StaysIgnored) {
  PtySession s({.argv = {"/bin/sh", "-c", "trap '' HUP; exec \"$1\"", "sh", APPGEN_EXECUTABLE}});
  ASSERT_TRUE(s.wait_for_text("press any key to continue...")) << s.screen_text();
  s.signal(SIGHUP);
  std::this_thread::sleep_for(Millis{300});
  s.send(" ");
  EXPECT_TRUE(s.wait_for_text("BBS Name:")) << s.screen_text();
  s.signal(SIGTERM);
  auto status = s.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->signal, SIGTERM);
}

}  // namespace
