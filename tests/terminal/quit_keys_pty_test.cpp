// The terminal's own keys in the form: Ctrl-\ and a second Ctrl-C within a second leave it,
// Ctrl-Z suspends it, a single Ctrl-C is still the PC's key, and a character that code page 437
// lacks is refused with the bell.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/terminal/pty_fixture.h"
#include "tools/pty/pty_session.h"

namespace {

using ptytest::Millis;

constexpr const char* kLeftMessage = "appgen: the form was left; no application file was written";

class FormKeysTest : public terminaltest::FormSession {
 protected:
  // Sends bytes and waits for the bell that refuses them.
  void expect_bells_after(const std::string& bytes, int more) {
    const int bells = s_->bells();
    s_->send(bytes);
    ASSERT_TRUE(s_->wait_until([&] { return s_->bells() >= bells + more; })) << s_->bells();
    s_->settle(Millis{100});
    EXPECT_EQ(s_->bells(), bells + more);
  }
};

struct QuitCase {
  const char* name;
  std::vector<std::string> writes;  // 100 ms apart
};

class QuitKeysTest : public FormKeysTest, public ::testing::WithParamInterface<QuitCase> {};

// An earlier application file of the same name stays as it was, and nothing else is written.
TEST_P(QuitKeysTest, LeaveTheFormWithStatus130AndWriteNothing) {
  {
    std::ofstream earlier(dir_.path() / "NightOw.txt");
    earlier << "earlier";
  }
  to_bbs_name();
  s_->send("Night Owl BBS\r");
  expect_cursor(7, 15);
  for (const std::string& bytes : GetParam().writes) {
    s_->send(bytes);
    std::this_thread::sleep_for(Millis{100});
  }
  auto status = s_->wait_exit();
  ASSERT_TRUE(status) << "the program did not end\n" << s_->screen_text();
  EXPECT_TRUE(status->exited);
  EXPECT_EQ(status->code, 130);
  EXPECT_TRUE(ptytest::same_modes(s_->modes(), s_->modes_at_start()));
  EXPECT_NE(s_->screen_text().find(kLeftMessage), std::string::npos) << s_->screen_text();
  EXPECT_EQ(dir_.entries(), std::vector<std::string>{"NightOw.txt"});
  EXPECT_EQ(dir_.contents("NightOw.txt"), "earlier");
}

INSTANTIATE_TEST_SUITE_P(Keys, QuitKeysTest,
                         ::testing::Values(QuitCase{"CtrlBackslash", {"\x1c"}},
                                           QuitCase{"CtrlBackslashAsAKittyReport", {"\x1b[92;5u"}},
                                           QuitCase{"CtrlCTwice", {"\x03", "\x03"}},
                                           QuitCase{"CtrlCTwiceAsXtermReports",
                                                    {"\x1b[27;5;99~", "\x1b[27;5;99~"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// At "press any key to exit..." the answers are on disk: the quit keys end as any key does
// there, with the file named and status 0, not with word that nothing was written.
TEST_F(FormKeysTest, CtrlBackslashAfterTheFileIsWrittenEndsAsTheLastKeyDoes) {
  to_bbs_name();
  s_->send("Night Owl BBS\r\r\r\r\r\r\r");
  expect_text("press any key...");
  s_->send(" ");
  expect_text("Voice Phone Number:");
  s_->send(std::string(12, '\r'));
  expect_text("press any key...");
  choose_hub('1');
  s_->send("y");
  expect_text("press any key to exit...");
  s_->send("\x1c");
  const std::string closing_line = "Application file: NightOw.txt (46 bytes)";
  EXPECT_TRUE(s_->wait_until([&] { return s_->output().find(closing_line) != std::string::npos; }))
      << s_->screen_text();
  auto status = s_->wait_exit();
  ASSERT_TRUE(status) << s_->screen_text();
  EXPECT_TRUE(status->exited);
  EXPECT_EQ(status->code, 0);
  EXPECT_EQ(s_->output().find(kLeftMessage), std::string::npos) << s_->screen_text();
  EXPECT_EQ(dir_.entries(), std::vector<std::string>{"NightOw.txt"});
  EXPECT_EQ(dir_.contents("NightOw.txt"), "0992,Night Owl BBS,,,,,,,,,,,,,,,,,,,Local HUB");
}

// A terminal that has stopped taking output in (a resize storm filled its queues): the quit key
// is read all the same and leaves the form. The terminal is given a second to take the bytes that
// restore it; then the frames it did not read are discarded, so that those bytes and the line on
// standard error are what it reads once it reads again.
TEST_F(FormKeysTest, CtrlBackslashLeavesWhileTheTerminalTakesNoOutput) {
  ASSERT_TRUE(terminaltest::block_output(*s_)) << "the output queue never filled";
  const auto sent = ptytest::Clock::now();
  s_->send("\x1c");
  auto status = s_->wait_exit_without_reading(Millis{5000});
  ASSERT_TRUE(status) << "the program did not end while its output was blocked, state "
                      << s_->state();
  std::printf("Ctrl-\\ with the output blocked ended the program in %lld ms\n",
              static_cast<long long>(
                  std::chrono::duration_cast<Millis>(ptytest::Clock::now() - sent).count()));
  EXPECT_TRUE(status->exited && status->code == 130);
  EXPECT_TRUE(ptytest::same_modes(s_->modes(), s_->modes_at_start()))
      << ptytest::describe_modes(s_->modes());
  s_->settle(Millis{100});
  EXPECT_NE(s_->screen_text().find(kLeftMessage), std::string::npos) << s_->screen_text();
}

TEST_F(FormKeysTest, CtrlBackslashLeavesTheWelcomeScreenToo) {
  s_->send("\x1c");
  auto status = s_->wait_exit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->exited && status->code == 130);
}

// Ctrl-C alone is the PC's key, refused by the field with its tone; two more than a second
// apart are two such keys.
TEST_F(FormKeysTest, CtrlCsMoreThanASecondApartAreRefusedAndTheFormGoesOn) {
  to_bbs_name();
  expect_bells_after("\x03", 1);
  std::this_thread::sleep_for(Millis{1300});
  expect_bells_after("\x03", 1);
  s_->send("Owl\r");
  expect_cursor(7, 15);
  EXPECT_EQ(trimmed_row(6), "     BBS Name: Owl");
}

// Ctrl-Z gives the terminal back as it was found and stops the program, which draws the form
// anew when continued; the key is no character in the field.
TEST_F(FormKeysTest, CtrlZSuspendsAndTheFormIsRedrawnWhenContinued) {
  to_bbs_name();
  s_->send("Ni");
  expect_cursor(6, 17);
  s_->send("\x1a");
  ASSERT_TRUE(s_->wait_until([&] { return s_->state() == 'T'; })) << s_->state();
  EXPECT_TRUE(ptytest::same_modes(s_->modes(), s_->modes_at_start()));
  EXPECT_TRUE(
      s_->wait_until([&] { return s_->screen_text().find("BBS Name:") == std::string::npos; }));
  s_->signal(SIGCONT);
  ASSERT_TRUE(s_->wait_for_text("BBS Name: Ni")) << s_->screen_text();
  s_->send("ght\r");
  expect_cursor(7, 15);
  EXPECT_EQ(trimmed_row(6), "     BBS Name: Night");
}

// The euro sign and the OE ligature have neither a code page 437 code nor a base letter in it:
// refused, one bell for the burst they came in, nothing stored, the next key taken as usual; a
// later burst has its own. o with double acute is stored as o.
TEST_F(FormKeysTest, ACharacterWithoutACodePage437CodeIsRefusedWithABellEachBurst) {
  to_bbs_name();
  s_->send("A");
  expect_cursor(6, 16);
  expect_bells_after("\xe2\x82\xac\xc5\x92", 1);  // € and Œ
  std::this_thread::sleep_for(Millis{150});
  expect_bells_after("\xe2\x82\xac", 1);
  s_->send("\u0151B\r");  // ő, typed as its base letter
  expect_cursor(7, 15);
  EXPECT_EQ(trimmed_row(6), "     BBS Name: AoB");
}

}  // namespace

namespace {

// Started with no shell that could continue it: as the session's leader (ssh's forced command,
// setsid), or by `sh -c` so started. A stop would never be continued: Ctrl-Z is refused with
// the bell, SIGTSTP ignored, and the form goes on reading keys.
struct NoJobControlCase {
  const char* name;
  bool through_sh;
};

class NoJobControlTest : public FormKeysTest,
                         public ::testing::WithParamInterface<NoJobControlCase> {
 protected:
  ptytest::Program program() const override {
    if (GetParam().through_sh)
      return {.argv = {"/bin/sh", "-c", "\"$1\"; true", "sh", APPGEN_EXECUTABLE},
              .cwd = dir_.path(),
              .job = false};
    return {.argv = {APPGEN_EXECUTABLE}, .cwd = dir_.path(), .job = false};
  }
};

TEST_P(NoJobControlTest, CtrlZIsRefusedAndTheFormGoesOn) {
  to_bbs_name();
  s_->send("Ni");
  expect_cursor(6, 17);
  expect_bells_after("\x1a", 1);
  if (!GetParam().through_sh) {
    s_->signal(SIGTSTP);
    std::this_thread::sleep_for(Millis{200});
    EXPECT_NE(s_->state(), 'T') << "stopped by SIGTSTP";
  }
  s_->send("ght\r");
  expect_cursor(7, 15);
  EXPECT_EQ(trimmed_row(6), "     BBS Name: Night");
}

INSTANTIATE_TEST_SUITE_P(Started, NoJobControlTest,
                         ::testing::Values(NoJobControlCase{"AsSessionLeader", false},
                                           NoJobControlCase{"UnderShC", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
