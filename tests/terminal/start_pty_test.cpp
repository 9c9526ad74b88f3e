// appgen's start in a real terminal when the descriptors it needs cannot all be had: it names
// the shortage, whichever step meets it, and ends with status 2 before the welcome screen.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "tools/pty/pty_session.h"

namespace {

struct DescriptorCase {
  const char* name;
  int limit;          // descriptors the program may have open, 0 to 2 included
  const char* named;  // the step that meets the shortage
};

class TooFewDescriptors : public ::testing::TestWithParam<DescriptorCase> {};

TEST_P(TooFewDescriptors, AreNamedAsTheCauseWithStatus2) {
  const DescriptorCase& c = GetParam();
  // Only standard input, output and error are open when the limit is set.
  const std::string script = "for fd in $(seq 3 63); do eval \"exec $fd>&-\"; done; ulimit -n " +
                             std::to_string(c.limit) + "; exec \"$1\"";
  ptytest::PtySession s({
      .argv = {"/bin/bash", "-c", script, "bash", APPGEN_EXECUTABLE},
      // The leak check at the end needs descriptors of its own.
      .env = {{"ASAN_OPTIONS", "detect_leaks=0"}},
  });
  auto status = s.wait_exit();
  ASSERT_TRUE(status && status->exited) << s.output();
  EXPECT_EQ(status->code, 2) << s.output();
  const std::string& out = s.output();
  EXPECT_NE(out.find(std::string(c.named)), std::string::npos) << out;
  EXPECT_NE(out.find("Too many open files"), std::string::npos) << out;
  EXPECT_EQ(out.find("TERM"), std::string::npos) << out;
  EXPECT_EQ(out.find("press any key"), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(
    Limits, TooFewDescriptors,
    ::testing::Values(DescriptorCase{"ForTheApplicationFile", 4, "to write the application file"},
                      DescriptorCase{"ForTheTerminal", 5, "cannot open the terminal"},
                      DescriptorCase{"ForTheTerminfoEntry", 6,
                                     "cannot read the terminal's terminfo entry"},
                      DescriptorCase{"ForTheSignalPipe", 7, "cannot create the signal pipe"}),
    [](const auto& info) { return std::string(info.param.name); });

// Under an address space limit the start either goes ahead or names the want of memory, never
// the terminal's type or the locale. (A sanitizer build cannot run under such a limit at all.)
TEST(TooLittleMemory, IsNamedAsTheCauseAtEveryLimit) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs more address space than any limit leaves";
#endif
  for (int kib = 2048; kib <= 8192; kib += 256) {
    const std::string script = "ulimit -v " + std::to_string(kib) + "; exec \"$1\"";
    ptytest::PtySession s({.argv = {"/bin/bash", "-c", script, "bash", APPGEN_EXECUTABLE}});
    const bool started = s.wait_for_text("press any key to continue...", ptytest::Millis{3000});
    if (started) continue;
    auto status = s.wait_exit();
    ASSERT_TRUE(status && status->exited) << kib << " KiB\n" << s.output();
    if (status->code == 127) continue;  // too little even to load the program
    EXPECT_EQ(status->code, 2) << kib << " KiB\n" << s.output();
    EXPECT_NE(s.output().find("Cannot allocate memory"), std::string::npos) << kib << " KiB\n"
                                                                            << s.output();
    EXPECT_EQ(s.output().find("TERM"), std::string::npos) << kib << " KiB\n" << s.output();
    EXPECT_EQ(s.output().find("locale is installed"), std::string::npos) << kib << " KiB\n"
                                                                         << s.output();
  }
}

// Started in the background by a shell that ignores SIGTTOU and SIGTTIN (which would otherwise
// stop it at its first use of the terminal): it stops before it draws, so that the shell reports
// it stopped, and `fg` brings the form.
TEST(StartedInTheBackground, StopsUntilBroughtToTheForeground) {
  const std::string script =
      "trap '' TTOU TTIN; set -m; \"$1\" & wait $!; echo \"stopped $?\"; fg %1 >/dev/null";
  ptytest::PtySession s({.argv = {"/bin/bash", "-c", script, "bash", APPGEN_EXECUTABLE}});
  ASSERT_TRUE(s.wait_for_text("press any key to continue...")) << s.screen_text();
  const std::string& out = s.output();
  const std::size_t stopped = out.find("stopped 150");  // 128 + SIGTTOU
  ASSERT_NE(stopped, std::string::npos) << out;
  EXPECT_GT(out.find("Quillmesh"), stopped) << "drawn before it was in the foreground";
  s.send(" ");
  ASSERT_TRUE(s.wait_for_text("BBS Name:")) << s.screen_text();
  s.send("\x1c");
  auto status = s.wait_exit();
  ASSERT_TRUE(status && status->exited) << s.screen_text();
  EXPECT_EQ(status->code, 130) << s.screen_text();
}

// The same where nothing could bring it to the foreground (the shell that started it is gone,
// its process group orphaned): it ends at once with a message and status 2, the other job's
// screen untouched.
TEST(StartedInTheBackground, EndsWithAMessageWhereNothingCouldBringItToTheForeground) {
  const std::string script =
      "trap '' TTOU TTIN; set -m; "
      "sh -c '(sleep 0.5; \"$1\"; echo \"status $?\") &' sh \"$1\"; sleep 5";
  ptytest::PtySession s({.argv = {"/bin/bash", "-c", script, "bash", APPGEN_EXECUTABLE}});
  ASSERT_TRUE(s.wait_for_text("status 2")) << s.screen_text();
  std::string shown;
  for (int row = 0; row < s.rows(); ++row) shown += s.row_text(row);
  EXPECT_NE(shown.find("appgen: the terminal belongs to another job"), std::string::npos)
      << s.screen_text();
  EXPECT_EQ(s.output().find("Quillmesh"), std::string::npos) << s.screen_text();
  EXPECT_TRUE(ptytest::same_modes(s.modes(), s.modes_at_start()))
      << ptytest::describe_modes(s.modes());
}

}  // namespace
