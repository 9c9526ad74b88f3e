// Keys typed on a real terminal reach the program as PC keystrokes: for each TERM, the keys
// whose strings differ between the terminals, through the terminal's own modes (raw input, no
// CR translation) and the backend's reads. The decoder's own tests cover every other key.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/keystroke.h"
#include "platform/terminal/key_decoder.h"
#include "tests/terminal/key_cases.h"
#include "tests/terminal/kitdrive_session.h"
#include "tools/pty/pty_session.h"

namespace {

using platform::Keystroke;
using ptytest::Millis;
using ptytest::PtySession;
using terminaltest::describe;
using terminaltest::kitdrive;
using terminaltest::next_keystroke;
using terminaltest::printable;
using terminaltest::ready;

struct Typing {
  std::string name;
  std::string bytes;
  Keystroke expected;
  // Where the bytes are split in two writes; 0 for one write.
  std::size_t split;
};

// Each key that differs between the entries, in one write and then split after ESC [ or ESC O
// (a slow link), so that the backend is seen to hold a sequence across reads.
std::vector<Typing> typing_for(const std::string& term) {
  const auto sequences = platform::terminfo_keys(term.c_str());
  const auto keys = keycases::capability_keys_of(term);
  std::vector<Typing> typing;
  for (std::string_view capability : keycases::kDifferingCapabilities) {
    auto sequence = std::find_if(sequences.begin(), sequences.end(),
                                 [&](const auto& k) { return k.capability == capability; });
    auto key = std::find_if(keys.begin(), keys.end(),
                            [&](const auto& k) { return k.capability == capability; });
    if (sequence == sequences.end() || key == keys.end()) continue;
    const std::string name = term + " " + std::string(capability);
    typing.push_back({name, sequence->sequence, key->expected, 0});
    if (sequence->sequence.size() > 2)
      typing.push_back({name + ", split", sequence->sequence, key->expected, 2});
  }
  // The terminal is kept from turning CR into LF (which is Ctrl-Enter).
  typing.push_back({"Enter", "\r", {28, 13}, 0});
  return typing;
}

class TerminalKeysTest : public ::testing::TestWithParam<std::string> {};

TEST_P(TerminalKeysTest, KeysWhoseStringsDifferArriveAsTheirPcKeystrokes) {
  const std::string& term = GetParam();
  const std::vector<Typing> typing = typing_for(term);
  ASSERT_GE(typing.size(), 10u) << term << ": too few of its keys were read from terminfo";
  PtySession s(kitdrive({"--hold", "keys", std::to_string(typing.size())}, term));
  ASSERT_TRUE(s.wait_until([&] { return ready(s); }));
  for (std::size_t i = 0; i < typing.size(); ++i) {
    const Typing& key = typing[i];
    if (key.split != 0)
      s.send_split(key.bytes, key.split, Millis{3});
    else
      s.send(key.bytes);
    std::optional<Keystroke> got = next_keystroke(s, static_cast<int>(i + 1));
    ASSERT_TRUE(got) << key.name << " (" << printable(key.bytes) << ") gave no keystroke\n"
                     << s.screen_text();
    EXPECT_EQ(describe(*got), describe(key.expected))
        << key.name << " (" << printable(key.bytes) << ")";
  }
  s.send("q");  // the key --hold waits for
  auto status = s.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->exited && status->code == 0);
}

INSTANTIATE_TEST_SUITE_P(Terms, TerminalKeysTest, ::testing::ValuesIn(keycases::kTerms),
                         [](const auto& info) { return terminaltest::test_name(info.param); });

}  // namespace
