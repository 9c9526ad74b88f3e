// The kitty keyboard protocol in a real terminal: asked for at start, its "disambiguate" flag
// pushed when the terminal says it speaks it, popped on every way out and while stopped, pushed
// again when continued; never pushed to a terminal that answers only the device attributes.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "tests/pty/pty_session.h"
#include "tests/terminal/kitdrive_session.h"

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
  // Pushes and pops in the order they came, as "+" and "-".
  std::string pushes_and_pops() const {
    std::string order;
    const std::string& out = s_.output();
    for (std::size_t at = 0; at < out.size(); ++at) {
      if (out.compare(at, kPush.size(), kPush) == 0) order += '+';
      if (out.compare(at, kPop.size(), kPop) == 0) order += '-';
    }
    return order;
  }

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

}  // namespace
