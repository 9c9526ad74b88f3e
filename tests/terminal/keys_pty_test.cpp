// Keys typed on a real terminal reach the program as PC keystrokes: for each TERM, the keys
// whose strings differ between the terminals, through the terminal's own modes (raw input, no
// CR translation) and the backend's reads. The decoder's own tests cover every other key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/keys/keystroke.h"
#include "platform/terminal/key_decoder.h"
#include "tests/terminal/key_cases.h"
#include "tests/terminal/kitdrive_session.h"
#include "tests/terminal/pty_fixture.h"
#include "tools/pty/pty_session.h"

namespace {

using keycases::extended;
using platform::Keystroke;
using ptytest::Millis;
using ptytest::Program;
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

// Each key typed in turn gives the next keystroke the keys routine shows; then q ends it.
void expect_typed_keys(const Program& program, const std::vector<Typing>& typing) {
  PtySession s(program);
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
  s.send("q");
  auto status = s.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->exited && status->code == 0);
}

TEST_P(TerminalKeysTest, KeysWhoseStringsDifferArriveAsTheirPcKeystrokes) {
  const std::string& term = GetParam();
  const std::vector<Typing> typing = typing_for(term);
  ASSERT_GE(typing.size(), 10u) << term << ": too few of its keys were read from terminfo";
  expect_typed_keys(kitdrive({"--hold", "keys", std::to_string(typing.size())}, term), typing);
}

INSTANTIATE_TEST_SUITE_P(Terms, TerminalKeysTest, ::testing::ValuesIn(keycases::kTerms),
                         [](const auto& info) { return terminaltest::test_name(info.param); });

// Keys whose meaning depends on the terminal the TERM names, or which only some terminals send:
// urxvt's Alt with a cursor, editing or function key (ESC before the key's sequence), the
// keypad's application codes (Num Lock off on rxvt and st, the digits on DEC's kin), and a
// Latin-1 terminal's 8-bit CSI and SS3.

// kitdrive's keys routine on a terminal of type term, or on a Latin-1 terminal (libvterm's 8-bit
// mode) with a locale of that set made in locales.
Program keys_on(const std::string& term, std::size_t count, const std::string& locales = "") {
  Program program = kitdrive({"--hold", "keys", std::to_string(count)}, term);
  if (!locales.empty()) {
    program.env = {{"LOCPATH", locales}, {"LANG", "en_US.ISO-8859-1"}, {"LC_ALL", ""}};
    program.utf8 = false;
  }
  return program;
}

const std::vector<Typing> kUrxvtKeys = {
    {"Alt-Left", "\033\033[D", extended(155), 0},
    {"Alt-Left, split after the first ESC", "\033\033[D", extended(155), 1},
    {"Alt-Home", "\033\033[7~", extended(151), 0},
    {"Alt-F1", "\033\033[11~", extended(104), 0},
    {"keypad Up", "\033Ox", extended(72), 0},
    {"keypad Left", "\033Ot", extended(75), 0},
    {"keypad PgUp", "\033Oy", extended(73), 0},
    {"keypad centre", "\033Ou", extended(76), 0},
    {"keypad Del", "\033On", extended(83), 0},
};

TEST(FamilyKeysTest, UrxvtsAltKeysAndKeypadArriveAsTheirPcKeystrokes) {
  expect_typed_keys(keys_on("rxvt-unicode", kUrxvtKeys.size()), kUrxvtKeys);
}

TEST(FamilyKeysTest, StsKeypadWithNumLockOffIsTheCursorKeys) {
  const std::vector<Typing> typing = {{"keypad Up", "\033Ox", extended(72), 0},
                                      {"keypad Home", "\033Ow", extended(71), 0},
                                      {"keypad Ins", "\033Op", extended(82), 0}};
  expect_typed_keys(keys_on("st-256color", typing.size()), typing);
}

TEST(FamilyKeysTest, XtermsKeypadIsTheDigits) {
  const std::vector<Typing> typing = {
      {"keypad 8", "\033Ox", {72, '8'}, 0},
      {"keypad 7", "\033Ow", {71, '7'}, 0},
      {"Alt-Left as ESC before it", "\033\033[D", extended(155), 0}};
  expect_typed_keys(keys_on("xterm-256color", typing.size()), typing);
}

TEST(FamilyKeysTest, ALatin1TerminalsEightBitCsiAndSs3BeginKeys) {
  ptytest::ScratchDirectory locales;
  const std::string made = "localedef -i en_US -f ISO-8859-1 " + locales.path().string() +
                           "/en_US.ISO-8859-1 >/dev/null 2>&1";
  ASSERT_EQ(std::system(made.c_str()), 0) << "localedef could not make the locale";
  const std::vector<Typing> typing = {{"8-bit CSI D, Left",
                                       "\x9b"
                                       "D",
                                       extended(75), 0},
                                      {"8-bit SS3 P, F1",
                                       "\x8f"
                                       "P",
                                       extended(59), 0},
                                      {"8-bit CSI 3~, Del",
                                       "\x9b"
                                       "3~",
                                       extended(83), 0},
                                      {"e acute", "\xe9", {0, 130}, 0}};
  expect_typed_keys(keys_on("xterm-256color", typing.size(), locales.path().string()), typing);
}

// urxvt's Alt-Left and Alt-Home in a text answer of the form: no Esc is stored, and the typing
// goes on.
class UrxvtForm : public terminaltest::FormSession {
 protected:
  Program program() const override {
    return {.argv = {APPGEN_EXECUTABLE}, .term = "rxvt-unicode", .cwd = dir_.path()};
  }
};

TEST_F(UrxvtForm, AltWithACursorKeyStoresNoEscInAnAnswer) {
  to_bbs_name();
  s_->send("Night");
  expect_cursor(6, 20);
  s_->send("\033\033[D\033\033[7~ Owl");
  expect_cursor(6, 24);
  EXPECT_EQ(trimmed_row(6), "     BBS Name: Night Owl");
}

// Control strings past the cap or stalled midway: none of their rest is typed into an answer,
// nor their closing BEL.
using ControlStringsInAnAnswer = terminaltest::FormSession;

TEST_F(ControlStringsInAnAnswer, NeverReachTheField) {
  to_bbs_name();
  const std::string rest = std::string(30, 'q') + "\a";
  s_->send("Ow");
  s_->send("\033]0;" + std::string(platform::KeyDecoder::kLongestControlString, 'q') + rest);
  s_->send(
      "\xc2\x9d"
      "0;" +
      std::string(platform::KeyDecoder::kLongestControlString, 'q') + "\xc2\x9c");
  s_->send_split("\033]11;rgb:00" + rest, 12, Millis{600});
  s_->send_split("\033Pq#0;2;0;0;0" + std::string(30, 'q') + "\033\\", 8, Millis{600});
  s_->send("l");
  expect_cursor(6, 18);
  EXPECT_EQ(trimmed_row(6), "     BBS Name: Owl");
  EXPECT_EQ(s_->bells(), 0);
}

}  // namespace
