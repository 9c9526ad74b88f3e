// Job-control signals that come together before the console collects them: a continue cancels
// the stop that came before it, as the kernel's own rule has it, and a stop after a continue is
// a stop. The console runs in a child on a pseudo-terminal, with the real handlers, and the
// signals are raised in it before its first wait collects them.
#include "platform/terminal/terminal_signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/terminal/terminal_console.h"
#include "platform/terminal/tty_port.h"

namespace {

using platform::TerminalConsole;

platform::TerminalCapabilities capabilities() {
  platform::TerminalCapabilities caps;
  caps.clear = "<clear>";
  caps.cursor_move = "\x1b[%i%p1%d;%p2%dH";
  return caps;
}

// Forks a child that makes a console on the slave, whose stops could be continued, raises the
// signals in order and waits once for a key, which answers them; it exits 0 afterwards.
pid_t raise_in_a_child(int slave, const std::vector<int>& signals_raised) {
  const pid_t child = ::fork();
  if (child != 0) return child;
  ::fcntl(slave, F_SETFL, ::fcntl(slave, F_GETFL) | O_NONBLOCK);
  {
    platform::TerminalSignals signals;
    platform::TerminalLink link{.input_fd = slave,
                                .output_fd = slave,
                                .measure =
                                    [] {
                                      return platform::TerminalSize{25, 80};
                                    },
                                .job_control = [] { return true; }};
    TerminalConsole console(std::make_unique<platform::TtyPort>(std::move(link), signals),
                            {.clock = [] { return std::chrono::nanoseconds{0}; }}, capabilities(),
                            platform::KeyDecoder());
    for (int number : signals_raised) ::raise(number);
    console.key_waiting();
  }
  ::_exit(0);
}

struct JobSignalsCase {
  const char* name;
  std::vector<int> raised;
  bool stops;
};

class JobSignalsBeforeCollection : public ::testing::TestWithParam<JobSignalsCase> {};

TEST_P(JobSignalsBeforeCollection, StopOnlyWhereTheStopCameLast) {
  const JobSignalsCase& c = GetParam();
  int master = -1;
  int slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const pid_t child = raise_in_a_child(slave, c.raised);
  ASSERT_GE(child, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
  EXPECT_EQ(WIFSTOPPED(status), c.stops) << status;
  if (WIFSTOPPED(status)) {
    ::kill(child, SIGCONT);
    ASSERT_EQ(::waitpid(child, &status, 0), child);
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ::close(slave);
  ::close(master);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, JobSignalsBeforeCollection,
    ::testing::Values(JobSignalsCase{"StopThenContinueRuns", {SIGTSTP, SIGCONT}, false},
                      JobSignalsCase{"ContinueThenStopStops", {SIGCONT, SIGTSTP}, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
