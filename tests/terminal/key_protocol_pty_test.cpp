// The kitty keyboard protocol in a real terminal: asked for at start, its "disambiguate" flag
// pushed when the terminal says it speaks it, popped on every way out and while stopped, pushed
// again when continued; never pushed to a terminal that answers only the device attributes.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <thread>

#include "tests/terminal/kitdrive_session.h"
#include "tests/terminal/pty_fixture.h"
#include "tools/pty/pty_session.h"

namespace {

using ptytest::Millis;
using ptytest::PtySession;
using terminaltest::ready;

constexpr std::string_view kQuery = "\x1b[?u\x1b[c";
constexpr std::string_view kPush = "\x1b[>1u";
constexpr std::string_view kPop = "\x1b[<u";
constexpr std::string_view kFlagsReply = "\x1b[?0u";

std::size_t count(const std::string& text, std::string_view part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Pushes and pops in the order they came, as "+" and "-".
std::string pushes_and_pops(const PtySession& s) {
  std::string order;
  const std::string& out = s.output();
  for (std::size_t at = 0; at < out.size(); ++at) {
    if (out.compare(at, kPush.size(), kPush) == 0) order += '+';
    if (out.compare(at, kPop.size(), kPop) == 0) order += '-';
  }
  return order;
}

// kitdrive waits for one key; the emulator answers the device attributes itself, the test the
// keyboard flags.
class KeyProtocolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(s_.wait_until([&] { return ready(s_); }));
    ASSERT_TRUE(s_.wait_until([&] { return s_.output().find(kQuery) != std::string::npos; }));
  }
  void answer_and_expect_push() {
    s_.send(kFlagsReply);
    ASSERT_TRUE(s_.wait_until([&] { return s_.output().find(kPush) != std::string::npos; }))
        << "the flag was not pushed";
  }
  std::string pushes_and_pops() const { return ::pushes_and_pops(s_); }

  PtySession s_{{.argv = {KITDRIVE_EXECUTABLE, "keys", "1"}}};
};

TEST_F(KeyProtocolTest, IsAskedForOnceBeforeAnyAnswer) {
  EXPECT_EQ(count(s_.output(), kQuery), 1u);
  EXPECT_EQ(s_.output().find(kPush), std::string::npos);
}

TEST_F(KeyProtocolTest, IsPushedWhenAnsweredAndPoppedAtANormalEnd) {
  answer_and_expect_push();
  s_.send("q");
  auto status = s_.wait_exit();
  ASSERT_TRUE(status && status->exited && status->code == 0);
  EXPECT_EQ(pushes_and_pops(), "+-");
}

TEST_F(KeyProtocolTest, IsPoppedWhenEndedBySigterm) {
  answer_and_expect_push();
  s_.signal(SIGTERM);
  auto status = s_.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->signal, SIGTERM);
  EXPECT_EQ(pushes_and_pops(), "+-");
}

TEST_F(KeyProtocolTest, IsPoppedWhileStoppedAndPushedAgainWhenContinued) {
  answer_and_expect_push();
  s_.signal(SIGTSTP);
  ASSERT_TRUE(s_.wait_until([&] { return s_.state() == 'T'; }));
  s_.settle(Millis{50});
  EXPECT_EQ(pushes_and_pops(), "+-");
  s_.signal(SIGCONT);
  ASSERT_TRUE(s_.wait_until([&] { return pushes_and_pops() == "+-+"; })) << pushes_and_pops();
  s_.send("q");
  auto status = s_.wait_exit();
  ASSERT_TRUE(status && status->exited);
  EXPECT_EQ(pushes_and_pops(), "+-+-");
}

// The reply is swallowed, never a key: the one key kitdrive waits for is the "q" after it.
TEST_F(KeyProtocolTest, TheRepliesAreNoKeys) {
  answer_and_expect_push();
  s_.send("q");
  auto status = s_.wait_exit();
  ASSERT_TRUE(status && status->exited);
  EXPECT_NE(s_.output().find("scan=16 char=113"), std::string::npos) << s_.screen_text();
}

TEST_F(KeyProtocolTest, IsNotPushedWhenOnlyTheDeviceAttributesAreAnswered) {
  // The emulator has answered the device attributes; one key later the program has read it.
  s_.send("q");
  auto status = s_.wait_exit();
  ASSERT_TRUE(status && status->exited && status->code == 0);
  EXPECT_EQ(pushes_and_pops(), "");
}

// The flag pushed once the query is answered, then the output queue filled and the program
// stopped while its output waits.
void stop_while_the_output_waits(PtySession& s) {
  ASSERT_TRUE(s.wait_until([&] { return s.output().find(kQuery) != std::string::npos; }));
  s.send(kFlagsReply);
  ASSERT_TRUE(s.wait_until([&] { return s.output().find(kPush) != std::string::npos; }));
  ASSERT_TRUE(terminaltest::block_output(s)) << "the output queue never filled";
  s.signal(SIGTSTP);
}

// Stopped while the terminal takes no output, the program gives the terminal back as far as it
// can; continued, it takes the terminal again: its own screen, the keypad, the flag pushed.
TEST(KeyProtocolStopTest, AStopWhileTheOutputWaitsTakesTheTerminalAgainWhenContinued) {
  PtySession s({.argv = {APPGEN_EXECUTABLE}});
  ASSERT_NO_FATAL_FAILURE(stop_while_the_output_waits(s));
  ASSERT_TRUE(s.wait_until([&] { return s.state() == 'T'; })) << s.state();
  s.settle(Millis{100});
  const std::size_t stopped_at = s.output().size();
  s.signal(SIGCONT);
  s.resize(25, 80);
  ASSERT_TRUE(s.wait_for_text("press any key to continue...")) << s.screen_text();
  const std::string after = s.output().substr(stopped_at, 200);
  // xterm-256color's smcup and smkx.
  EXPECT_NE(after.find("\x1b[?1049h"), std::string::npos) << terminaltest::printable(after);
  EXPECT_NE(after.find("\x1b[?1h\x1b="), std::string::npos) << terminaltest::printable(after);
  EXPECT_NE(after.find(kPush), std::string::npos) << terminaltest::printable(after);
  s.send("\x1c");
  auto status = s.wait_exit();
  ASSERT_TRUE(status && status->exited) << "the program did not end";
  EXPECT_EQ(pushes_and_pops(s), "+-+-");
}

// Stopped and at once continued while the terminal takes no output: the continue cancels the
// stop, and whatever of the bytes that give the terminal back had gone out, it is taken again
// after them, so that the pushes and pops come in pairs.
TEST(KeyProtocolStopTest, AStopThatAContinueOvertookLeavesPushesAndPopsInPairs) {
  PtySession s({.argv = {APPGEN_EXECUTABLE}});
  ASSERT_NO_FATAL_FAILURE(stop_while_the_output_waits(s));
  std::this_thread::sleep_for(Millis{50});
  s.signal(SIGCONT);
  std::this_thread::sleep_for(Millis{300});
  s.resize(25, 80);
  ASSERT_TRUE(s.wait_for_text("press any key to continue...")) << s.screen_text();
  s.send("\x1c");
  auto status = s.wait_exit();
  ASSERT_TRUE(status && status->exited) << "the program did not end";
  const std::string order = pushes_and_pops(s);
  EXPECT_TRUE(order == "+-" || order == "+-+-") << order;
}

}  // namespace
