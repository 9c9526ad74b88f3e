// The run contract: the console opened, the body run on it, the console given back on every way
// out, and the ending reported, over a session on the virtual console.
#include "platform/run/run.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/console/conio.h"
#include "platform/file/file_faults.h"
#include "platform/virtual/virtual_console.h"

namespace platform {
namespace {

using Ending = RunOutcome::Ending;

// What the runner did with the session.
struct SessionLog {
  // Counts calls rather than noting one, so that a second restore on some way out shows as 2.
  int restores = 0;
  // What console_installed() answered inside restore(). False means run had already taken the
  // console out of use, so nothing could reach it through the global access while the terminal was
  // given back.
  bool installed_while_restoring = false;
  bool destroyed = false;
};

// The session is gone by the time run returns, so it records into a log the fixture owns, which
// has to outlive it. Its console is a member and dies with it.
class VirtualSession : public Session {
 public:
  VirtualSession(SessionLog& log, int late_signal) : log_(log), late_signal_(late_signal) {}
  ~VirtualSession() override { log_.destroyed = true; }
  Console& console() override { return vc_; }
  int restore() override {
    ++log_.restores;
    log_.installed_while_restoring = console_installed();
    return late_signal_;
  }

 private:
  SessionLog& log_;
  // The signal restore() hands back, as one that came after the body's last wait; 0 stands for
  // none.
  int late_signal_;
  VirtualConsole vc_;
};

class RunTest : public ::testing::Test {
 protected:
  // The session is made inside the opener, so each call gets a new console, and nothing but log_
  // carries over from one run to the next.
  RunOutcome run_with(const std::function<int()>& body, int late_signal = 0) {
    return run(
        [&] {
          return Opened{std::make_unique<VirtualSession>(log_, late_signal), {}};
        },
        body);
  }
  SessionLog log_;
};

// One way for the body to end, with the signal restore() then reports, and the outcome both should
// give together.
struct EndingCase {
  const char* name;
  std::function<int()> body;
  int late_signal;
  Ending ending;
  int status;
  int signal;
};

// These rows fix the order of precedence. A signal thrown by the body beats one from restore(): 15
// thrown and 1 returned gives 15. A signal from restore() in turn replaces both a plain status and
// a failure, so a runtime_error followed by signal 2 ends as signal 2 and nothing is thrown.
// Status stays 0 wherever the body did not return one.
const EndingCase kEndingCases[] = {
    {.name = "the body's status",
     .body = [] { return 7; },
     .late_signal = 0,
     .ending = Ending::finished,
     .status = 7,
     .signal = 0},
    {.name = "the quit keys",
     .body = []() -> int { throw QuitKeysTyped{}; },
     .late_signal = 0,
     .ending = Ending::quit_keys,
     .status = 0,
     .signal = 0},
    {.name = "a signal in a wait",
     .body = []() -> int { throw TerminalSignal{15}; },
     .late_signal = 0,
     .ending = Ending::signal,
     .status = 0,
     .signal = 15},
    {.name = "a signal after the last wait",
     .body = [] { return 0; },
     .late_signal = 1,
     .ending = Ending::signal,
     .status = 0,
     .signal = 1},
    {.name = "the first signal counts",
     .body = []() -> int { throw TerminalSignal{15}; },
     .late_signal = 1,
     .ending = Ending::signal,
     .status = 0,
     .signal = 15},
    {.name = "a failure, then a signal",
     .body = []() -> int { throw std::runtime_error("lost"); },
     .late_signal = 2,
     .ending = Ending::signal,
     .status = 0,
     .signal = 2},
};

TEST_F(RunTest, EndsAsTheBodyDidTheConsoleRestoredOnce) {
  for (const auto& c : kEndingCases) {
    SCOPED_TRACE(c.name);
    // All rows share one fixture, so without this reset the second row would already count two
    // restores.
    log_ = {};
    RunOutcome outcome = run_with(c.body, c.late_signal);
    EXPECT_EQ(outcome.ending, c.ending);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.signal, c.signal);
    EXPECT_FALSE(outcome.file_kept);
    EXPECT_EQ(log_.restores, 1);
    EXPECT_FALSE(log_.installed_while_restoring);
    EXPECT_TRUE(log_.destroyed);
    EXPECT_FALSE(console_installed());
  }
}

// No late signal here, unlike the last row of the table, so the exception itself has to leave run,
// and only after the session was restored and destroyed.
TEST_F(RunTest, AFailurePassesOnOnceTheConsoleIsBack) {
  EXPECT_THROW(run_with([]() -> int { throw std::runtime_error("lost"); }), std::runtime_error);
  EXPECT_EQ(log_.restores, 1);
  EXPECT_TRUE(log_.destroyed);
  EXPECT_FALSE(console_installed());
}

TEST_F(RunTest, AConsoleThatCannotOpenSaysWhyAndRunsNothing) {
  bool ran = false;
  RunOutcome outcome = run(
      [] {
        // A null session is how an opener says it failed; the text beside it becomes the outcome's
        // problem.
        return Opened{nullptr, "no console here"};
      },
      [&] {
        ran = true;
        return 0;
      });
  EXPECT_EQ(outcome.ending, Ending::not_started);
  EXPECT_EQ(outcome.problem, "no console here");
  EXPECT_FALSE(ran);
}

// The error stream's text goes to standard error after the console is given back, as one line.
TEST_F(RunTest, TheErrorStreamGoesToStandardErrorAfterwards) {
  ::testing::internal::CaptureStderr();
  // The body writes no newline, so the one expected at the end is added by run.
  RunOutcome outcome = run_with([] {
    con::fprintf(con::error_stream, "Error writing application file.");
    return 1;
  });
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error writing application file.\n");
  EXPECT_EQ(outcome.status, 1);
}

// Whether a file was kept is the console's to know, and the program's to act on: the quit keys
// after the file are the program's to read.
TEST_F(RunTest, TellsWhetherACloseKeptAFile) {
  RunOutcome outcome = run_with([]() -> int {
    con::File* file = con::fopen("KEPT.txt", "w");
    if (file == nullptr || con::fclose(file) != 0) return 1;
    throw QuitKeysTyped{};
  });
  EXPECT_EQ(outcome.ending, Ending::quit_keys);
  EXPECT_TRUE(outcome.file_kept);

  RunOutcome failed = run_with([] {
    // Set inside the body because the fault belongs to this run's own console, which does not
    // exist until run has called the opener.
    fail_file_step(console(), FileStep::close);
    con::fclose(con::fopen("KEPT.txt", "w"));
    return 1;
  });
  EXPECT_FALSE(failed.file_kept);
}

}  // namespace
}  // namespace platform
