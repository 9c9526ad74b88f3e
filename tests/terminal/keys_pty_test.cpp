// Keys typed on a real terminal reach the program as PC keystrokes: for each TERM, the keys
// whose strings differ between the terminals, through the terminal's own modes (raw input, no
// CR translation) and the backend's reads. The decoder's own tests cover every other key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/keystroke.h"
#include "platform/screen.h"
#include "platform/terminal/key_decoder.h"
#include "tests/pty/pty_session.h"
#include "tests/terminal/key_cases.h"

namespace {

using platform::Keystroke;
using ptytest::Millis;
using ptytest::PtySession;

ptytest::Program kitdrive(std::vector<std::string> args, const std::string& term) {
  args.insert(args.begin(), KITDRIVE_EXECUTABLE);
  return {.argv = std::move(args), .term = term};
}

bool ready(const PtySession& s) {
  return !s.output().empty() && (s.modes().c_lflag & ICANON) == 0;
}

// kitdrive's keys routine shows keystroke n on row (n - 1) mod 25 as "n: scan=S char=C" and
// moves the cursor to the start of the next row. How many keystrokes the screen shows, read from
// the row above the cursor; nothing while the cursor is elsewhere (a frame not yet whole).
std::optional<int> keystrokes_shown(const PtySession& s) {
  constexpr int kRows = platform::Screen::kRows;
  const ptytest::Position at = s.cursor();
  if (at.col != 0) return std::nullopt;
  const std::string above = s.row_text((at.row + kRows - 1) % kRows);
  int number = 0;
  if (std::sscanf(above.c_str(), "%d: scan=", &number) == 1 && number % kRows == at.row)
    return number;
  if (at.row == 0 && above.find_first_not_of(' ') == std::string::npos) return 0;
  return std::nullopt;
}

// Keystroke n, once the screen shows it as the last; nothing when none or more came.
std::optional<Keystroke> next_keystroke(PtySession& s, int n) {
  std::optional<int> shown;
  s.wait_until([&] { return (shown = keystrokes_shown(s)) && *shown >= n; }, Millis{5000});
  if (shown != n) return std::nullopt;
  const std::string row = s.row_text((n - 1) % platform::Screen::kRows);
  int number = 0;
  unsigned scan = 0;
  unsigned chr = 0;
  if (std::sscanf(row.c_str(), "%d: scan=%u char=%u", &number, &scan, &chr) != 3)
    return std::nullopt;
  return Keystroke{static_cast<std::uint8_t>(scan), static_cast<std::uint8_t>(chr)};
}

std::string describe(Keystroke k) {
  return "scan=" + std::to_string(k.scan) + " char=" + std::to_string(k.chr);
}

std::string printable(std::string_view bytes) {
  std::string text;
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    char part[8];
    std::snprintf(part, sizeof part, byte < 0x20 || byte >= 0x7F ? "\\x%02x" : "%c", byte);
    text += part;
  }
  return text;
}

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
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

}  // namespace
