// Typeahead in a real terminal: pastes of any length, the keys after them, and the input left
// unread when the program ends.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "tests/terminal/kitdrive_session.h"
#include "tests/terminal/pty_fixture.h"
#include "tools/pty/pty_session.h"

namespace {

using ptytest::Millis;
using ptytest::PtySession;

// Longer than the pause that separates one burst of keys from the next: a key sent after it is
// typed, not pasted.
constexpr Millis kTypingPause{400};

// Each test begins in the first field.
class PasteTest : public terminaltest::FormSession {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(FormSession::SetUp());
    to_bbs_name();
  }
  // The first entry screen's seven fields, as a paste of them in order leaves them.
  void expect_the_seven_answers() {
    ASSERT_TRUE(s_->wait_for_text("press any key...")) << s_->screen_text();
    const char* rows[] = {"     BBS Name: Night Owl BBS", "   Sysop Name: Pat Sample",
                          "Co-Sysop Name: Lee Doe",       "  BBS Address: 12 Harbor Road",
                          "         City: Port Elm",      "        State: OR",
                          "      Zipcode: 97000"};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(trimmed_row(6 + i), rows[i]) << s_->screen_text();
  }

  static constexpr const char* kSevenAnswers[] = {"Night Owl BBS\r",  "Pat Sample\r", "Lee Doe\r",
                                                  "12 Harbor Road\r", "Port Elm\r",   "OR\r",
                                                  "97000\r"};
};

// The field takes 30 characters and refuses the rest with one tone for the paste; what the
// queue cannot hold is dropped with one bell, so the key after the paste takes effect at once.
TEST_F(PasteTest, AKeyTypedAfterAPasteOf10000CharactersTakesEffectSoon) {
  s_->send(std::string(10000, 'x'));
  expect_cursor(6, 45);
  std::this_thread::sleep_for(kTypingPause);
  const int bells = s_->bells();
  const auto sent = ptytest::Clock::now();
  s_->send("\r");
  // Ten thousand refusals of two ticks each would take nine minutes.
  expect_cursor(7, 15, Millis{5000});
  std::printf("Enter after the paste took effect in %lld ms; %d bells\n",
              static_cast<long long>(
                  std::chrono::duration_cast<Millis>(ptytest::Clock::now() - sent).count()),
              bells);
  EXPECT_EQ(trimmed_row(6), "     BBS Name: " + std::string(30, 'x'));
  EXPECT_LT(bells, 40) << "a bell for most refused keys";
}

TEST_F(PasteTest, APastedAnswerThatFitsIsTakenWhole) {
  const std::string answer = "The Night Owl's Roost BBS";
  ASSERT_EQ(answer.size(), 25u);
  s_->send(answer);
  expect_cursor(6, 40);
  EXPECT_EQ(trimmed_row(6), "     BBS Name: " + answer);
  EXPECT_EQ(s_->bells(), 0);
}

TEST_F(PasteTest, SevenAnswersPastedInOneWriteFillTheSevenFields) {
  std::string paste;
  for (const char* answer : kSevenAnswers) paste += answer;
  s_->send(paste);
  ASSERT_NO_FATAL_FAILURE(expect_the_seven_answers());
  EXPECT_EQ(s_->bells(), 0);
}

// A resize storm (a tiling window manager, a split opened) while the answers are pasted: what
// comes while the window is too small for the form waits for it, and the paste arrives whole.
TEST_F(PasteTest, SevenAnswersPastedThroughAResizeStormFillTheSevenFields) {
  s_->resize(24, 80);
  expect_text("Enlarge the terminal");
  for (int i = 0; i < 7; ++i) {
    s_->send(kSevenAnswers[i]);
    if (i % 2 == 0)
      s_->resize(25, 80);
    else
      s_->resize(20, 70);
  }
  s_->resize(25, 80);
  ASSERT_NO_FATAL_FAILURE(expect_the_seven_answers());
  EXPECT_EQ(s_->bells(), 0);
}

// An answer ten characters longer than its field costs only those ten: refused with one tone,
// and the tones do not make the rest of the paste stale.
TEST_F(PasteTest, SevenAnswersPastedWithTheFirstTooLongFillTheSevenFields) {
  const std::string too_long = "The Night Owl's Roost BBS of Port Elm";  // with "abc", 40
  s_->send(too_long + "abc\rPat Sample\rLee Doe\r12 Harbor Road\rPort Elm\rOR\r97000\r");
  ASSERT_TRUE(s_->wait_for_text("press any key...")) << s_->screen_text();
  const std::string rows[] = {"     BBS Name: " + too_long.substr(0, 30),
                              "   Sysop Name: Pat Sample",
                              "Co-Sysop Name: Lee Doe",
                              "  BBS Address: 12 Harbor Road",
                              "         City: Port Elm",
                              "        State: OR",
                              "      Zipcode: 97000"};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(trimmed_row(6 + i), rows[i]) << s_->screen_text();
  EXPECT_EQ(s_->bells(), 1);
}

// What was typed ahead of the program's last read goes nowhere: the shell that started it reads
// only what is typed after it ended.
TEST(UnreadInputTest, IsDiscardedWhenTheProgramEnds) {
  const char* script = "\"$1\" keys 1; IFS= read -r line; echo \"shell read [$line]\"";
  PtySession s({.argv = {"/bin/sh", "-c", script, "sh", KITDRIVE_EXECUTABLE}});
  ASSERT_TRUE(s.wait_until([&] { return (s.modes().c_lflag & ICANON) == 0; }));
  // One write the kernel passes on whole (it splits larger ones into pieces of 2048 bytes, and a
  // piece that comes after the program has ended is the shell's): whatever of it the program has
  // not read when it ends must be discarded.
  s.send("q" + std::string(1500, '#') + "\recho PWNED\r");
  ASSERT_TRUE(s.wait_until([&] { return (s.modes().c_lflag & ICANON) != 0; }));
  std::this_thread::sleep_for(Millis{200});
  s.send("typed later\r");
  ASSERT_TRUE(s.wait_for_text("shell read [")) << s.screen_text();
  EXPECT_NE(s.screen_text().find("shell read [typed later]"), std::string::npos) << s.screen_text();
  EXPECT_EQ(s.screen_text().find("PWNED"), std::string::npos) << s.screen_text();
}

// The program asks the terminal a question with its first frame; when it ends before the answer
// came, it waits for it, so that the answer is not the shell's input. The emulator answers only
// once the program's output is taken in, which the test holds back until the program has read
// the key that ends it.
TEST(UnreadInputTest, TheTerminalsAnswerToTheStartQueryIsNotLeftForTheShell) {
  const char* script = "\"$1\" keys 1; IFS= read -r line; echo \"shell read [$line]\"";
  PtySession s({.argv = {"/bin/sh", "-c", script, "sh", KITDRIVE_EXECUTABLE}});
  const auto deadline = ptytest::Clock::now() + ptytest::kPatience;
  while ((s.modes().c_lflag & ICANON) != 0 && ptytest::Clock::now() < deadline)
    std::this_thread::sleep_for(Millis{5});
  ASSERT_EQ(s.modes().c_lflag & ICANON, 0u) << "the program never set its modes";
  s.send("q");
  std::this_thread::sleep_for(Millis{100});
  s.settle(Millis{200});  // the emulator reads the query now, and answers
  ASSERT_TRUE(s.wait_until([&] { return (s.modes().c_lflag & ICANON) != 0; }));
  s.send("typed later\r");
  ASSERT_TRUE(s.wait_for_text("shell read [")) << s.screen_text();
  const std::string& out = s.output();
  EXPECT_NE(out.find("shell read [typed later]"), std::string::npos)
      << terminaltest::printable(out.substr(out.rfind("\x1b[?1049l")));
}

// Where the locale does not say UTF-8, the start asks the terminal whether it takes UTF-8 all
// the same; a key typed before the answer comes is the program's, not lost with the question.
TEST(UnreadInputTest, AKeyTypedWhileTheStartAsksTheTerminalIsRead) {
  const char* script = "\"$1\" keys 1; IFS= read -r line; echo \"shell read [$line]\"";
  PtySession s(
      {.argv = {"/bin/sh", "-c", script, "sh", KITDRIVE_EXECUTABLE}, .env = {{"LANG", "C"}}});
  const auto deadline = ptytest::Clock::now() + ptytest::kPatience;
  while ((s.modes().c_lflag & ICANON) != 0 && ptytest::Clock::now() < deadline)
    std::this_thread::sleep_for(Millis{1});
  ASSERT_EQ(s.modes().c_lflag & ICANON, 0u) << "the program never set its modes";
  s.send("q");  // before the emulator has read the question, so before its answer
  s.settle(Millis{200});
  ASSERT_TRUE(s.wait_until([&] { return (s.modes().c_lflag & ICANON) != 0; }))
      << "the key typed during the question never reached the program";
  s.send("typed later\r");
  ASSERT_TRUE(s.wait_for_text("shell read [")) << s.screen_text();
  EXPECT_NE(s.screen_text().find("shell read [typed later]"), std::string::npos) << s.screen_text();
}

}  // namespace
