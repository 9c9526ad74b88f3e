// appgen's command line: --help and --version on standard output, anything else refused on
// standard error with status 2, and in every case the terminal left as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "tools/pty/pty_session.h"

// Runs the appgen executable with different arguments and checks its exit status, its output and
// the state of its terminal. The tables of cases feed parameterised tests that call run_appgen,
// which spawns the program on pipes and hands both streams and the status back in one Ran. On that
// path the child's standard streams are not a terminal, so the last tests start the program in a
// PtySession instead and look at the bytes and modes there. APPGEN_EXECUTABLE has to come from the
// build, as the program's path.
extern char** environ;

namespace {

using ptytest::Clock;

// What one run left behind. The default status also covers a pipe or spawn that failed, so a test
// expecting 0, 1 or 2 fails in those cases too.
struct Ran {
  int status = -1;  // exit status; -1 when it did not end by exit() in time
  // Stays empty when standard output was sent to a file.
  std::string out;
  std::string err;
};

// Runs appgen with the arguments, standard input from /dev/null and its two output streams
// read apart (or standard output to the file stdout_file), for at most ptytest::kPatience.
Ran run_appgen(const std::vector<std::string>& args, const char* stdout_file = nullptr) {
  std::array<int, 2> out{}, err{};
  if (::pipe(out.data()) != 0 || ::pipe(err.data()) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  // File actions run in the order they were added, so this open replaces the pipe just put on
  // standard output. Without O_CREAT the file has to exist already.
  if (stdout_file)
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdout_file, O_WRONLY, 0);
  std::vector<std::string> words{APPGEN_EXECUTABLE};
  words.insert(words.end(), args.begin(), args.end());
  // The pointers lead into the strings of words, so words must not change or go away before the
  // spawn. The null at the end is how posix_spawn finds the end of the list.
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  // The child gets the test's own environment. The result is an error number, 0 for success, and
  // pid is only meaningful on success.
  int spawned = posix_spawn(&pid, APPGEN_EXECUTABLE, &actions, nullptr, argv.data(), environ);
  // The parent's write ends are closed next, before any reading: while the parent held one open,
  // read would never return 0 and the loop below would run until the deadline.
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);

  Ran ran;
  // The two arrays run in parallel: what is read from fds[i] is appended to *into[i].
  std::array<pollfd, 2> fds{{{out[0], POLLIN, 0}, {err[0], POLLIN, 0}}};
  std::array<std::string*, 2> into{&ran.out, &ran.err};
  const auto deadline = Clock::now() + ptytest::kPatience;
  // Counts the streams not yet at their end. After a failed spawn it starts at 0, which skips the
  // loop.
  int open_streams = spawned == 0 ? 2 : 0;
  // Both pipes are drained in one loop, because a child blocked on a full pipe that nobody reads
  // would never finish.
  while (open_streams > 0 && Clock::now() < deadline) {
    // Waits at most 100 ms at a time so that the deadline is looked at again even when the child
    // is silent. A timeout and an interrupted poll both just go round again.
    if (::poll(fds.data(), fds.size(), 100) <= 0) continue;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      // Any event leads to a read, not just POLLIN: a hang-up may be reported alone, and read then
      // returns the 0 that ends the stream.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        into[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        ::close(fds[i].fd);
        // poll skips negative descriptors, so a finished stream no longer wakes the loop, and the
        // cleanup below does not close it twice.
        fds[i].fd = -1;
        --open_streams;
      }
    }
  }
  for (pollfd& f : fds)
    if (f.fd >= 0) ::close(f.fd);
  // There is no child to kill or wait for here. This has to come after the read ends are closed.
  if (spawned != 0) return ran;
  // A stream still open means the deadline passed. Killing the child keeps waitpid from blocking
  // on it.
  if (open_streams > 0) ::kill(pid, SIGKILL);
  int wstatus = 0;
  // The child may exit normally between the deadline and the kill; the check on open_streams still
  // leaves such a late run at -1.
  if (::waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus) && open_streams == 0)
    ran.status = WEXITSTATUS(wstatus);
  return ran;
}

struct AskedCase {
  // Becomes part of the test's name, so it must be unique in its table and hold only letters,
  // digits and underscores, as GoogleTest requires.
  const char* name;
  std::vector<std::string> args;
  bool help;  // the usage, else the version line
  friend void PrintTo(const AskedCase& c, std::ostream* os) { *os << c.name; }
};

const AskedCase kAskedCases[] = {
    {"Help", {"--help"}, true},
    {"ShortHelp", {"-h"}, true},
    {"Version", {"--version"}, false},
    {"ShortVersion", {"-V"}, false},
    {"FirstOfTwoDecides", {"-V", "--help"}, false},
    {"OptionBeforeTheEndOfOptions", {"--help", "--"}, true},
    {"HelpAfterACharset", {"--charset", "cp437", "--help"}, true},
    {"VersionAfterACharsetWithItsName", {"--charset=utf-8", "-V"}, false},
};

// The version as GNU programs give it: the version, the copyright line, the licence, the warranty.
const std::string kVersionText =
    "appgen 2.0.0\n"
    "Copyright (c) 2026 the appgen authors\n"
    "License MIT: the MIT License <https://opensource.org/licenses/MIT>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

class AskedAboutTheProgram : public ::testing::TestWithParam<AskedCase> {};

TEST_P(AskedAboutTheProgram, AnswersOnStandardOutputWithStatus0) {
  const AskedCase& c = GetParam();
  Ran ran = run_appgen(c.args);
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(ran.err, "");
  // The version text is compared whole, the usage only by its first line and by phrases. The
  // spaces around the exit statuses matter: "  1    " is not matched by the 1 in "5 to 1000".
  if (!c.help) {
    EXPECT_EQ(ran.out, kVersionText);
    return;
  }
  EXPECT_TRUE(ran.out.starts_with("Usage: appgen [--charset NAME] [--help | --version]\n"))
      << ran.out;
  // What it does, where the file goes, the keys, the exit statuses and the environment.
  for (const char* said : {"Quillmesh",
                           "NAME.txt in\nthe current directory",
                           "Enter",
                           "Tab",
                           "Ctrl-\\",
                           "Ctrl-C Ctrl-C",
                           "within one second",
                           "Ctrl-Z",
                           "Ctrl-L",
                           "  0    ",
                           "  1    ",
                           "  2    ",
                           "  130  ",
                           "TERM",
                           "LC_ALL, LC_CTYPE, LANG",
                           "ESCDELAY",
                           "25 when unset, 5 to 1000",
                           "TMPDIR",
                           "APPGEN_KEYLOG",
                           "--door32 FILE",
                           "--telnet",
                           "--raw",
                           "--inbox DIR",
                           "--log FILE",
                           "--idle MINUTES",
                           "  3    ",
                           "  4    ",
                           "  5    ",
                           "--charset NAME",
                           "APPGEN_CHARSET",
                           "syncterm"})
    EXPECT_NE(ran.out.find(said), std::string::npos) << "no \"" << said << "\" in\n" << ran.out;
  // Tied to the start of a line, since a bare "--" would already be found in "--help".
  EXPECT_NE(ran.out.find("\n  --  "), std::string::npos) << "no end of options in\n" << ran.out;
}

INSTANTIATE_TEST_SUITE_P(Table, AskedAboutTheProgram, ::testing::ValuesIn(kAskedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An answer that cannot be written is a failure, said on standard error.
TEST(AnswerNotWritten, EndsWithStatus1WhenStandardOutputIsFull) {
  // Every write to /dev/full fails with ENOSPC, which is where the expected reason comes from.
  // Standard error is still the pipe, so the message can be read.
  for (const char* arg : {"--help", "--version"}) {
    Ran ran = run_appgen({arg}, "/dev/full");
    EXPECT_EQ(ran.status, 1) << arg;
    EXPECT_EQ(ran.err, "appgen: cannot write to standard output: No space left on device\n") << arg;
  }
}

struct RefusedCase {
  const char* name;
  std::vector<std::string> args;
  std::string line;
  friend void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }
};

// Each line is compared whole. {"--help", "-x"} shows that a bad argument wins over a valid one
// before it, whereas in {"-V", "--help"} above, both valid, the first decides. The last case
// expects the ESC byte to come back as "?", so the argument cannot act on the terminal that shows
// the message.
const RefusedCase kRefusedCases[] = {
    {"UnknownOption", {"--quiet"}, "appgen: unknown argument \"--quiet\"; see appgen --help\n"},
    {"Word", {"answers.txt"}, "appgen: unknown argument \"answers.txt\"; see appgen --help\n"},
    {"AfterAKnownOne", {"--help", "-x"}, "appgen: unknown argument \"-x\"; see appgen --help\n"},
    {"Empty", {""}, "appgen: unknown argument \"\"; see appgen --help\n"},
    {"OptionAfterTheEndOfOptions",
     {"--", "--help"},
     "appgen: unknown argument \"--help\"; see appgen --help\n"},
    {"WordAfterTheEndOfOptions",
     {"--", "x"},
     "appgen: unknown argument \"x\"; see appgen --help\n"},
    {"ASecondEndOfOptions", {"--", "--"}, "appgen: unknown argument \"--\"; see appgen --help\n"},
    {"DoorOptionWithoutADoor",
     {"--inbox", "/tmp"},
     "appgen: --inbox, --log, --idle and --raw are for a door: give --door32 FILE or --telnet; "
     "see appgen --help\n"},
    {"DoorAndTelnetTogether",
     {"--door32=DOOR32.SYS", "--telnet"},
     "appgen: --door32 and --telnet cannot be given together; see appgen --help\n"},
    {"DoorWithoutItsFile", {"--door32"}, "appgen: --door32 needs a value; see appgen --help\n"},
    {"IdleOutOfRange",
     {"--telnet", "--idle", "0"},
     "appgen: --idle takes minutes from 0.02 to 1440, not \"0\"; see appgen --help\n"},
    {"IdleNotANumber",
     {"--telnet", "--idle=5m"},
     "appgen: --idle takes minutes from 0.02 to 1440, not \"5m\"; see appgen --help\n"},
    {"CharsetWithoutAName",
     {"--charset"},
     "appgen: --charset needs the name of a character set; see appgen --help\n"},
    {"CharsetWithAnEmptyName",
     {"--charset="},
     "appgen: --charset needs the name of a character set; see appgen --help\n"},
    {"CharsetNameAfterTheEndOfOptions",
     {"--", "--charset=cp437"},
     "appgen: unknown argument \"--charset=cp437\"; see appgen --help\n"},
    {"ALongerOption",
     {"--charsets"},
     "appgen: unknown argument \"--charsets\"; see appgen --help\n"},
    {"ControlBytesShownAsQuestionMarks",
     {"\x1b[2J"},
     "appgen: unknown argument \"?[2J\"; see appgen --help\n"},
};

class RefusedArgument : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedArgument, IsNamedOnStandardErrorWithStatus2) {
  const RefusedCase& c = GetParam();
  Ran ran = run_appgen(c.args);
  EXPECT_EQ(ran.status, 2);
  // Also rules out a usage text printed before the bad argument was noticed, as could happen with
  // {"--help", "-x"}.
  EXPECT_EQ(ran.out, "");
  EXPECT_EQ(ran.err, c.line);
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedArgument, ::testing::ValuesIn(kRefusedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// In a terminal: only the answer's own text reaches it, and its modes stay as they were.
struct InTerminalCase {
  const char* name;
  std::string arg;
  int status;
  std::string starts;  // the terminal's output begins with this
};

// Lines end in \r\n here and in \n in the tables above, because the terminal turns each newline
// written to it into that pair.
const InTerminalCase kInTerminalCases[] = {
    {"Refused", "--bogus", 2, "appgen: unknown argument \"--bogus\"; see appgen --help\r\n"},
    {"Help", "--help", 0, "Usage: appgen [--charset NAME] [--help | --version]\r\n"},
    {"Version", "--version", 0, "appgen 2.0.0\r\n"},
};

TEST(CommandLineInTerminal, LeavesTheTerminalUntouched) {
  for (const InTerminalCase& c : kInTerminalCases) {
    SCOPED_TRACE(c.name);
    ptytest::PtySession s({.argv = {APPGEN_EXECUTABLE, c.arg}});
    // Output and modes are looked at only after the exit, so they are what the program finally
    // left.
    auto status = s.wait_exit();
    ASSERT_TRUE(status && status->exited) << s.output();
    EXPECT_EQ(status->code, c.status);
    EXPECT_TRUE(s.output().starts_with(c.starts)) << s.output();
    EXPECT_EQ(s.output().find('\x1b'), std::string::npos) << "an escape sequence went out";
    // A refusal is exactly its one line. The help and version texts go on after the line given in
    // starts.
    if (c.status == 2) {
      EXPECT_EQ(s.output(), c.starts) << "more than the one line";
    }
    EXPECT_TRUE(ptytest::same_modes(s.modes(), s.modes_at_start()))
        << ptytest::describe_modes(s.modes());
  }
}

// "--" alone ends options that are not there: the form starts, and its quit key ends it.
TEST(CommandLineInTerminal, TheEndOfOptionsAloneStartsTheForm) {
  ptytest::PtySession s({.argv = {APPGEN_EXECUTABLE, "--"}});
  ASSERT_TRUE(s.wait_until([&] {
    return s.screen_text().find("press any key to continue...") != std::string::npos;
  })) << s.screen_text();
  s.send("\x1c");  // Ctrl-\, the quit key
  auto status = s.wait_exit();
  ASSERT_TRUE(status && status->exited) << s.output();
  EXPECT_EQ(status->code, 130);
}

}  // namespace
