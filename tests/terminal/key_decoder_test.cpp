#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

namespace platform {

void PrintTo(const Keystroke& key, std::ostream* os) {
  *os << "{scan " << int{key.scan} << ", char " << int{key.chr} << "}";
}

namespace {

using Millis = KeyDecoder::Millis;
using Keys = std::vector<Keystroke>;

constexpr Millis kJustUnderTimeout = KeyDecoder::kEscTimeout - Millis{1};

// A decoder with its own clock: bytes go in at the current time, which moves only on request.
class Keyboard {
 public:
  explicit Keyboard(const std::vector<TerminfoKey>& terminal_keys = {},
                    Millis esc_timeout = KeyDecoder::kEscTimeout)
      : decoder_(terminal_keys, esc_timeout) {}

  Keys type(std::string_view bytes) {
    Keys out;
    decoder_.feed(bytes, now_, out);
    return out;
  }
  // Each byte on its own, gap after the one before.
  Keys type_slowly(std::string_view bytes, Millis gap = kJustUnderTimeout) {
    Keys out;
    for (char c : bytes) {
      now_ += gap;
      decoder_.feed(std::string_view(&c, 1), now_, out);
    }
    return out;
  }
  Keys wait(Millis time) {
    now_ += time;
    Keys out;
    decoder_.idle(now_, out);
    return out;
  }
  void advance(Millis time) { now_ += time; }
  bool pending() const { return decoder_.pending(); }
  // How long from now until the decoder must be called; nothing when no byte is held.
  std::optional<Millis> due_in() const {
    auto deadline = decoder_.deadline();
    if (!deadline) return std::nullopt;
    return *deadline - now_;
  }
  DecoderNotes notes() { return decoder_.take_notes(); }

 private:
  KeyDecoder decoder_;
  Millis now_{1000};
};

std::string printable(std::string_view bytes) {
  std::ostringstream text;
  for (unsigned char c : bytes) {
    if (c == 0x1B)
      text << "ESC";
    else if (c >= 0x21 && c < 0x7F)
      text << c;
    else
      text << "\\x" << std::hex << int{c} << std::dec;
    text << ' ';
  }
  return text.str();
}

// Expects bytes to give exactly the key at once, whether they come all together or one by one
// with gaps just under the Esc timeout (and then nothing before the last byte).
void expect_key(const std::vector<TerminfoKey>& terminal_keys, std::string_view bytes,
                Keystroke expected, const std::string& what) {
  SCOPED_TRACE(what + ": " + printable(bytes));
  Keyboard whole(terminal_keys);
  EXPECT_EQ(whole.type(bytes), Keys{expected});
  EXPECT_FALSE(whole.pending());

  Keyboard slow(terminal_keys);
  EXPECT_EQ(slow.type_slowly(bytes.substr(0, bytes.size() - 1)), Keys{});
  EXPECT_EQ(slow.type_slowly(bytes.substr(bytes.size() - 1)), Keys{expected});
  EXPECT_FALSE(slow.pending());
}

// Where ncurses looks for a compiled entry, so that a missing one is told from a failure to
// read it.
bool terminfo_entry_installed(const std::string& term) {
  std::vector<std::filesystem::path> dirs;
  if (const char* dir = std::getenv("TERMINFO")) dirs.emplace_back(dir);
  if (const char* home = std::getenv("HOME"))
    dirs.push_back(std::filesystem::path(home) / ".terminfo");
  if (const char* list = std::getenv("TERMINFO_DIRS")) {
    std::stringstream entries(list);
    for (std::string dir; std::getline(entries, dir, ':');)
      if (!dir.empty()) dirs.emplace_back(dir);
  }
  for (const char* dir : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"})
    dirs.emplace_back(dir);
  char hashed[3];
  std::snprintf(hashed, sizeof hashed, "%02x", static_cast<unsigned char>(term[0]));
  for (const auto& dir : dirs) {
    std::error_code error;
    if (std::filesystem::exists(dir / term.substr(0, 1) / term, error) ||
        std::filesystem::exists(dir / hashed / term, error))
      return true;
  }
  return false;
}

const std::vector<std::string> kTerms = {"xterm-256color", "screen-256color", "tmux-256color",
                                         "linux"};

const std::vector<TerminfoKey>& terminal_keys_of(const std::string& term) {
  static std::map<std::string, std::vector<TerminfoKey>> cache;
  auto it = cache.find(term);
  if (it == cache.end()) it = cache.emplace(term, terminfo_keys(term.c_str())).first;
  return it->second;
}

// A test name from a case's description.
std::string test_name(const std::string& description, std::size_t index) {
  std::string name;
  for (char c : description) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name + "_" + std::to_string(index);
}

Keystroke extended(int scan) {
  return {static_cast<std::uint8_t>(scan), 0};
}

// A character typed that has no key of its own on a US keyboard.
Keys typed_char(std::uint8_t cp437) {
  return {{0, cp437}};
}

// --- The terminal's own key strings -------------------------------------------------------------

struct CapabilityCase {
  std::string capability;
  Keystroke expected;
};

std::vector<CapabilityCase> keys_every_entry_has() {
  std::vector<CapabilityCase> cases = {
      {"kcuu1", extended(72)}, {"kcud1", extended(80)}, {"kcub1", extended(75)},
      {"kcuf1", extended(77)}, {"khome", extended(71)}, {"kend", extended(79)},
      {"kpp", extended(73)},   {"knp", extended(81)},   {"kich1", extended(82)},
      {"kdch1", extended(83)}, {"kf11", extended(133)}, {"kf12", extended(134)},
      {"kcbt", extended(15)},  {"kbs", {14, 8}},
  };
  for (int n = 1; n <= 10; ++n) cases.push_back({"kf" + std::to_string(n), extended(58 + n)});
  return cases;
}

std::vector<CapabilityCase> xterm_modified_keys() {
  std::vector<CapabilityCase> cases = {
      {"kLFT5", extended(115)},
      {"kRIT5", extended(116)},
      {"kHOM5", extended(119)},
      {"kEND5", extended(117)},
  };
  // Shift-Fn is kf(12+n), Ctrl-Fn kf(24+n), Alt-Fn kf(48+n).
  for (int n = 1; n <= 10; ++n) {
    cases.push_back({"kf" + std::to_string(12 + n), extended(83 + n)});
    cases.push_back({"kf" + std::to_string(24 + n), extended(93 + n)});
    cases.push_back({"kf" + std::to_string(48 + n), extended(103 + n)});
  }
  return cases;
}

// The Linux console's Shift-F3..Shift-F10 are its F13..F20.
std::vector<CapabilityCase> linux_shifted_function_keys() {
  std::vector<CapabilityCase> cases;
  for (int n = 3; n <= 10; ++n) cases.push_back({"kf" + std::to_string(10 + n), extended(83 + n)});
  return cases;
}

std::vector<CapabilityCase> expected_keys_of(const std::string& term) {
  auto cases = keys_every_entry_has();
  std::vector<CapabilityCase> more;
  if (term == "xterm-256color" || term == "tmux-256color") more = xterm_modified_keys();
  if (term == "linux") more = linux_shifted_function_keys();
  cases.insert(cases.end(), more.begin(), more.end());
  return cases;
}

class TerminfoKeysTest : public testing::TestWithParam<std::string> {};

TEST_P(TerminfoKeysTest, EveryKeyOfTheEntryGivesItsPcKeystroke) {
  const std::string& term = GetParam();
  if (!terminfo_entry_installed(term)) GTEST_SKIP() << "no terminfo entry " << term << " here";
  const auto& keys = terminal_keys_of(term);
  ASSERT_FALSE(keys.empty()) << term << " is installed but no key strings were read";
  for (const auto& [capability, expected] : expected_keys_of(term)) {
    auto key = std::find_if(keys.begin(), keys.end(),
                            [&](const TerminfoKey& k) { return k.capability == capability; });
    if (key == keys.end()) {
      ADD_FAILURE() << term << " lacks " << capability;
      continue;
    }
    expect_key(keys, key->sequence, expected, term + " " + capability);
  }
}

INSTANTIATE_TEST_SUITE_P(Terms, TerminfoKeysTest, testing::ValuesIn(kTerms), [](const auto& info) {
  std::string name = info.param;
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
});

TEST(TerminfoKeys, UnknownEntryGivesNone) {
  EXPECT_TRUE(terminfo_keys("no-such-terminal-here").empty());
}

TEST(TerminfoKeys, NullReadsTheEntryNamedByTerm) {
  if (!terminfo_entry_installed("linux")) GTEST_SKIP() << "no terminfo entry linux here";
  const char* saved = std::getenv("TERM");
  std::string before = saved ? saved : "";
  setenv("TERM", "linux", 1);
  auto keys = terminfo_keys(nullptr);
  if (saved)
    setenv("TERM", before.c_str(), 1);
  else
    unsetenv("TERM");
  auto named = terminal_keys_of("linux");
  ASSERT_EQ(keys.size(), named.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(keys[i].capability, named[i].capability);
    EXPECT_EQ(keys[i].sequence, named[i].sequence);
  }
}

// The terminal's strings come before the common variants.
TEST(TerminalKeys, TakePrecedenceOverTheCommonSequences) {
  std::vector<TerminfoKey> keys = {{"kdch1", "\177"}, {"kbs", "\b"}, {"kend", "\033[1~"}};
  Keyboard keyboard(keys);
  EXPECT_EQ(keyboard.type("\177"), Keys{extended(83)});
  EXPECT_EQ(keyboard.type("\b"), (Keys{{14, 8}}));
  EXPECT_EQ(keyboard.type("\033[1~"), Keys{extended(79)});
  EXPECT_EQ(keyboard.type("\033[1;5~"), Keys{extended(117)});
  EXPECT_EQ(keyboard.type("\033[H"), Keys{extended(71)});
}

TEST(TerminalKeys, StringsThatAreNoSingleKeyAreIgnored) {
  std::vector<TerminfoKey> keys = {{"kcuu1", "k"}, {"kcud1", "\033[B\033[B"}, {"kf1", "\033"}};
  Keyboard keyboard(keys);
  EXPECT_EQ(keyboard.type("k"), (Keys{{37, 'k'}}));
  EXPECT_EQ(keyboard.type("\033[B"), Keys{extended(80)});
}

// --- Sequences every decoder knows --------------------------------------------------------------

struct SequenceCase {
  std::string name;
  std::string bytes;
  Keystroke expected;
};

std::vector<SequenceCase> common_sequences() {
  std::vector<SequenceCase> cases = {
      {"Up", "\033[A", extended(72)},
      {"Up, application mode", "\033OA", extended(72)},
      {"Down", "\033[B", extended(80)},
      {"Down, application mode", "\033OB", extended(80)},
      {"Right", "\033[C", extended(77)},
      {"Right, application mode", "\033OC", extended(77)},
      {"Left", "\033[D", extended(75)},
      {"Left, application mode", "\033OD", extended(75)},
      {"Home", "\033[1~", extended(71)},
      {"Home", "\033[7~", extended(71)},
      {"Home", "\033[H", extended(71)},
      {"Home", "\033OH", extended(71)},
      {"End", "\033[4~", extended(79)},
      {"End", "\033[8~", extended(79)},
      {"End", "\033[F", extended(79)},
      {"End", "\033OF", extended(79)},
      {"Ins", "\033[2~", extended(82)},
      {"Del", "\033[3~", extended(83)},
      {"PgUp", "\033[5~", extended(73)},
      {"PgDn", "\033[6~", extended(81)},
      {"Shift-Tab", "\033[Z", extended(15)},
      {"Shift-Tab, Linux console", "\033\t", extended(15)},
      {"Ctrl-Left", "\033[1;5D", extended(115)},
      {"Ctrl-Right", "\033[1;5C", extended(116)},
      {"Ctrl-Home", "\033[1;5H", extended(119)},
      {"Ctrl-End", "\033[1;5F", extended(117)},
      {"Ctrl-Left, application mode", "\033O5D", extended(115)},
      {"Ctrl-Left, rxvt", "\033Od", extended(115)},
      {"Ctrl-Home, rxvt", "\033[7^", extended(119)},
      {"Ctrl-End, rxvt", "\033[8^", extended(117)},
      {"Shift-Home, rxvt", "\033[7$", extended(71)},
      {"Shift-Up", "\033[1;2A", extended(72)},
      {"Ctrl-Shift-Left", "\033[1;6D", extended(115)},
      {"Ctrl-Del", "\033[3;5~", extended(147)},
      {"Ctrl-PgUp", "\033[5;5~", extended(132)},
      {"Alt-Up", "\033[1;3A", extended(152)},
      {"Meta-Left", "\033[1;9D", extended(155)},
      {"Ctrl-Enter", "\033[13;5u", {28, 10}},
      {"Ctrl-Enter, modifyOtherKeys", "\033[27;5;13~", {28, 10}},
      {"Shift-Enter, modifyOtherKeys", "\033[27;2;13~", {28, 13}},
      {"Ctrl-A by code", "\033[97;5u", {30, 1}},
      {"Alt-X by code", "\033[120;3u", extended(45)},
      {"F1", "\033OP", extended(59)},
      {"F2", "\033OQ", extended(60)},
      {"F3", "\033OR", extended(61)},
      {"F4", "\033OS", extended(62)},
      {"F11", "\033[23~", extended(133)},
      {"F12", "\033[24~", extended(134)},
      {"Shift-F11", "\033[23;2~", extended(135)},
      {"Ctrl-F12", "\033[24;5~", extended(138)},
      {"Alt-F11", "\033[23;3~", extended(139)},
      {"Shift-F1, old xterm", "\033O2P", extended(84)},
      {"Ctrl-F1, rxvt", "\033[11^", extended(94)},
      {"Enter, keypad", "\033OM", {28, 13}},
      {"7, keypad", "\033Ow", {71, '7'}},
      {"0, keypad", "\033Op", {82, '0'}},
      {"Enter", "\r", {28, 13}},
      {"Ctrl-J", "\n", {28, 10}},
      {"Tab", "\t", {15, 9}},
      {"Backspace as DEL", "\177", {14, 8}},
      {"Backspace as Ctrl-H", "\b", {14, 8}},
      {"Ctrl-A", "\001", {30, 1}},
      {"Ctrl-C", "\003", {46, 3}},
      {"Ctrl-Z", "\032", {44, 26}},
      {"Ctrl-2", std::string(1, '\0'), {3, 0}},
      {"a", "a", {30, 'a'}},
      {"A", "A", {30, 'A'}},
      {"1", "1", {2, '1'}},
      {"blank", " ", {57, ' '}},
      {"tilde", "~", {41, '~'}},
      {"Alt-A", "\033a", extended(30)},
      {"Alt-Shift-A", "\033A", extended(30)},
      {"Alt-Z", "\033z", extended(44)},
      {"Alt-1", "\0331", extended(120)},
      {"Alt-0", "\0330", extended(129)},
      {"Alt-minus", "\033-", extended(130)},
  };
  // F1..F5 the VT220 and Linux console ways, F6..F10 as everyone sends them; with xterm's
  // modifiers: Shift-Fn 84.., Ctrl-Fn 94.., Alt-Fn 104...
  const char* linux_letters = "ABCDE";
  const int vt220_numbers[] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21};
  const char* ss3_letters = "PQRS";
  for (int n = 1; n <= 10; ++n) {
    std::string f = "F" + std::to_string(n);
    std::string number = std::to_string(vt220_numbers[n - 1]);
    cases.push_back({f, "\033[" + number + "~", extended(58 + n)});
    if (n <= 5)
      cases.push_back(
          {f + ", Linux console", std::string("\033[[") + linux_letters[n - 1], extended(58 + n)});
    bool ss3 = n <= 4;
    std::string base = ss3 ? std::string("\033[1;") : "\033[" + number + ";";
    std::string end = ss3 ? std::string(1, ss3_letters[n - 1]) : std::string("~");
    cases.push_back({"Shift-" + f, base + "2" + end, extended(83 + n)});
    cases.push_back({"Ctrl-" + f, base + "5" + end, extended(93 + n)});
    cases.push_back({"Alt-" + f, base + "3" + end, extended(103 + n)});
  }
  // The Linux console and rxvt: Shift-F3..Shift-F10 are VT220's F13..F20.
  const int f13_to_f20[] = {25, 26, 28, 29, 31, 32, 33, 34};
  for (int n = 3; n <= 10; ++n)
    cases.push_back({"Shift-F" + std::to_string(n) + ", Linux console",
                     "\033[" + std::to_string(f13_to_f20[n - 3]) + "~", extended(83 + n)});
  return cases;
}

void PrintTo(const SequenceCase& c, std::ostream* os) {
  *os << c.name << ": " << printable(c.bytes);
}

class CommonSequenceTest : public testing::TestWithParam<SequenceCase> {};

// With no terminfo keys and with those of every entry at hand: the entries' strings must not
// spoil the common sequences.
TEST_P(CommonSequenceTest, GivesItsPcKeystroke) {
  const auto& [name, bytes, expected] = GetParam();
  expect_key({}, bytes, expected, name);
  for (const auto& term : kTerms)
    expect_key(terminal_keys_of(term), bytes, expected, name + " on " + term);
}

INSTANTIATE_TEST_SUITE_P(Keys, CommonSequenceTest, testing::ValuesIn(common_sequences()),
                         [](const auto& info) { return test_name(info.param.name, info.index); });

TEST(KeyDecoder, KeysTypedTogetherAllArrive) {
  Keyboard keyboard;
  EXPECT_EQ(keyboard.type("a\033[A\033OP\r\033[1;5D\003"),
            (Keys{{30, 'a'}, extended(72), extended(59), {28, 13}, extended(115), {46, 3}}));
}

// --- Esc and Alt --------------------------------------------------------------------------------

TEST(EscKey, ArrivesOnceTheTimeoutHasPassed) {
  Keyboard keyboard;
  EXPECT_EQ(keyboard.type("\033"), Keys{});
  EXPECT_TRUE(keyboard.pending());
  EXPECT_EQ(keyboard.wait(kJustUnderTimeout), Keys{});
  EXPECT_TRUE(keyboard.pending());
  EXPECT_EQ(keyboard.wait(Millis{1}), (Keys{{1, 27}}));
  EXPECT_FALSE(keyboard.pending());
  EXPECT_EQ(keyboard.wait(Millis{100}), Keys{});
}

TEST(EscKey, AnEmptyReadDoesNotPutTheTimeoutOff) {
  Keyboard keyboard;
  keyboard.type("\033");
  keyboard.advance(kJustUnderTimeout);
  EXPECT_EQ(keyboard.type(""), Keys{});
  EXPECT_EQ(keyboard.wait(Millis{1}), (Keys{{1, 27}}));
}

TEST(EscKey, KeyAfterTheTimeoutIsAKeyOfItsOwn) {
  Keyboard keyboard;
  keyboard.type("\033");
  keyboard.advance(KeyDecoder::kEscTimeout);
  EXPECT_EQ(keyboard.type("a"), (Keys{{1, 27}, {30, 'a'}}));
  keyboard.type("\033");
  keyboard.advance(Millis{500});
  EXPECT_EQ(keyboard.type("[A"), (Keys{{1, 27}, {26, '['}, {30, 'A'}}));
}

TEST(EscKey, EscEscIsEscThenAnotherEsc) {
  Keyboard keyboard;
  EXPECT_EQ(keyboard.type("\033\033"), (Keys{{1, 27}}));
  EXPECT_EQ(keyboard.wait(KeyDecoder::kEscTimeout), (Keys{{1, 27}}));
  EXPECT_EQ(keyboard.type("\033\033[A"), (Keys{{1, 27}, extended(72)}));
}

TEST(EscKey, LetterJustInsideTheTimeoutMakesAlt) {
  Keyboard keyboard;
  keyboard.type("\033");
  EXPECT_EQ(keyboard.type_slowly("x"), Keys{extended(45)});
  EXPECT_FALSE(keyboard.pending());
}

TEST(EscKey, EscBracketAloneIsDroppedAndEscOIsAltOOnceTheSequenceTimeoutHasPassed) {
  Keyboard keyboard;
  EXPECT_EQ(keyboard.type("\033["), Keys{});
  EXPECT_EQ(keyboard.wait(KeyDecoder::kSequenceTimeout - Millis{1}), Keys{});
  EXPECT_TRUE(keyboard.pending());
  EXPECT_EQ(keyboard.wait(Millis{1}), Keys{});
  EXPECT_FALSE(keyboard.pending());
  EXPECT_EQ(keyboard.type("\033O"), Keys{});
  EXPECT_EQ(keyboard.wait(KeyDecoder::kSequenceTimeout), Keys{extended(24)});
}

// The Esc timeout as ESCDELAY sets it.
TEST(EscKey, WaitsForTheTimeoutItWasGiven) {
  Keyboard keyboard({}, Millis{200});
  keyboard.type("\033");
  EXPECT_EQ(keyboard.due_in(), Millis{200});
  EXPECT_EQ(keyboard.wait(Millis{199}), Keys{});
  EXPECT_EQ(keyboard.type_slowly("x", Millis{0}), Keys{extended(45)});
  keyboard.type("\033");
  EXPECT_EQ(keyboard.wait(Millis{200}), (Keys{{1, 27}}));
}

TEST(EscKey, TimeoutGivenOutsideItsRangeIsClamped) {
  Keyboard hasty({}, Millis{0});
  hasty.type("\033");
  EXPECT_EQ(hasty.due_in(), Millis{5});
  Keyboard patient({}, Millis{60000});
  patient.type("\033");
  EXPECT_EQ(patient.due_in(), Millis{1000});
  // A begun sequence never waits less than a lone Esc.
  patient.type("[");
  EXPECT_EQ(patient.due_in(), Millis{1000});
}

struct EscDelayCase {
  const char* value;
  int millis;
};

const EscDelayCase kEscDelays[] = {
    {nullptr, 25}, {"", 25},       {"abc", 25},    {"100ms", 25},
    {"-40", 25},   {"100", 100},   {"0", 5},       {"4", 5},
    {"5", 5},      {"1000", 1000}, {"1001", 1000}, {"99999999999999999999", 1000},
    {"0x20", 32},  {"010", 8},     {" 50", 50},
};

TEST(EscKey, TimeoutIsReadFromEscDelayAsNcursesReadsIt) {
  for (const auto& [value, millis] : kEscDelays)
    EXPECT_EQ(KeyDecoder::esc_timeout_from(value), Millis{millis})
        << "ESCDELAY=" << (value ? value : "(unset)");
}

// --- Waiting for the rest of a key --------------------------------------------------------------

TEST(Deadline, IsNoneWhileNothingIsHeld) {
  Keyboard keyboard;
  EXPECT_EQ(keyboard.due_in(), std::nullopt);
  keyboard.type("a\033[A\u00e9");
  EXPECT_EQ(keyboard.due_in(), std::nullopt);
}

struct HeldCase {
  std::string name;
  std::string bytes;
  Millis due_in;
};

const HeldCase kHeld[] = {
    {"lone Esc", "\033", KeyDecoder::kEscTimeout},
    {"ESC [", "\033[", KeyDecoder::kSequenceTimeout},
    {"ESC O", "\033O", KeyDecoder::kSequenceTimeout},
    {"CSI with parameters", "\033[1;5", KeyDecoder::kSequenceTimeout},
    {"CSI with an intermediate byte", "\033[1 ", KeyDecoder::kSequenceTimeout},
    {"Linux console function key", "\033[[", KeyDecoder::kSequenceTimeout},
    {"SS3 with a modifier", "\033O5", KeyDecoder::kSequenceTimeout},
    {"begun UTF-8 character", "\xE2\x96", KeyDecoder::kSequenceTimeout},
};

TEST(Deadline, IsTheEscTimeoutForALoneEscAndLongerForABegunKey) {
  for (const auto& [name, bytes, due_in] : kHeld) {
    SCOPED_TRACE(name);
    Keyboard keyboard;
    keyboard.type(bytes);
    EXPECT_EQ(keyboard.due_in(), due_in);
    keyboard.advance(Millis{10});
    EXPECT_EQ(keyboard.due_in(), due_in - Millis{10});
    // Calling idle before the deadline settles nothing; at the deadline, everything.
    EXPECT_EQ(keyboard.wait(due_in - Millis{11}), Keys{});
    EXPECT_TRUE(keyboard.pending());
    keyboard.wait(Millis{1});
    EXPECT_FALSE(keyboard.pending());
    EXPECT_EQ(keyboard.due_in(), std::nullopt);
  }
}

// A slow link splits a sequence; what comes after a pause must not become text.
TEST(Deadline, SequenceSplitByASlowLinkIsStillOneKey) {
  Keyboard keyboard;
  EXPECT_EQ(keyboard.type("\033["), Keys{});
  keyboard.advance(Millis{40});
  EXPECT_EQ(keyboard.type("1;5F"), Keys{extended(117)});
  EXPECT_EQ(keyboard.type("\033[1;"), Keys{});
  keyboard.advance(Millis{499});
  EXPECT_EQ(keyboard.type("5D"), Keys{extended(115)});
  EXPECT_EQ(keyboard.type("\xC3"), Keys{});
  keyboard.advance(Millis{300});
  EXPECT_EQ(keyboard.type("\xA9"), typed_char(130));
}

TEST(Deadline, EachByteOfASequencePutsItOff) {
  Keyboard keyboard;
  keyboard.type("\033[");
  EXPECT_EQ(keyboard.type_slowly("1;5", Millis{400}), Keys{});
  EXPECT_EQ(keyboard.due_in(), KeyDecoder::kSequenceTimeout);
  EXPECT_EQ(keyboard.type_slowly("D", Millis{400}), Keys{extended(115)});
}

TEST(Deadline, SequenceThatStallsIsDroppedWholeAndWhatFollowsIsText) {
  Keyboard keyboard;
  keyboard.type("\033[1;5");
  EXPECT_EQ(keyboard.wait(KeyDecoder::kSequenceTimeout), Keys{});
  EXPECT_EQ(keyboard.type("F"), (Keys{{33, 'F'}}));
}

// --- Unknown and malformed input ----------------------------------------------------------------

struct DroppedCase {
  std::string name;
  std::string bytes;
};

const DroppedCase kDropped[] = {
    {"unknown number", "\033[99~"},
    {"unknown letter", "\033[1;5X"},
    {"key number without a key", "\033[27;5~"},
    {"too many parameters", "\033[1;5;7;8D"},
    {"private parameters (device attributes)", "\033[?1;2c"},
    {"mouse report", "\033[<0;10;5M"},
    {"bracketed paste start", "\033[200~"},
    {"intermediate byte", "\033[1 q"},
    {"control byte inside CSI", "\033[1\001"},
    {"carriage return inside CSI", "\033[12\r"},
    {"byte outside the grammar after SS3", "\033O\177"},
    {"keypad centre, no PC key", "\033OE"},
    {"unknown Linux console key", "\033[[F"},
    {"malformed Linux console key", "\033[[1"},
    {"Alt with punctuation", "\033;"},
    {"Alt with Ctrl-A", "\033\001"},
    {"Ctrl-Alt by code", "\033[97;7u"},
    {"overlong", "\033[" + std::string(100, '1') + "~"},
    {"overlong with intermediates", "\033[1" + std::string(100, ' ') + "p"},
};

void PrintTo(const DroppedCase& c, std::ostream* os) {
  *os << c.name << ": " << printable(c.bytes);
}

class DroppedSequenceTest : public testing::TestWithParam<DroppedCase> {};

TEST_P(DroppedSequenceTest, VanishesWholeAndTheNextKeyArrives) {
  const auto& [name, bytes] = GetParam();
  SCOPED_TRACE(name);
  Keyboard whole;
  EXPECT_EQ(whole.type(bytes + "x\033[B"), (Keys{{45, 'x'}, extended(80)}));
  Keyboard slow;
  EXPECT_EQ(slow.type_slowly(bytes + "x"), (Keys{{45, 'x'}}));
}

INSTANTIATE_TEST_SUITE_P(Sequences, DroppedSequenceTest, testing::ValuesIn(kDropped),
                         [](const auto& info) { return test_name(info.param.name, info.index); });

TEST(MalformedSequence, EscInsideASequenceBeginsTheNextOne) {
  Keyboard keyboard;
  EXPECT_EQ(keyboard.type("\033[1;\033[A"), Keys{extended(72)});
  EXPECT_EQ(keyboard.type("\033O\033OB"), Keys{extended(80)});
}

// --- The terminal's replies ---------------------------------------------------------------------

struct ReplyCase {
  std::string name;
  std::string bytes;
  int keyboard_flags;
  int device_attributes;
};

const ReplyCase kReplies[] = {
    {"keyboard flags 0", "\033[?0u", 1, 0},
    {"keyboard flags 1", "\033[?1u", 1, 0},
    {"keyboard flags 31", "\033[?31u", 1, 0},
    {"device attributes, VT102", "\033[?6c", 0, 1},
    {"device attributes, xterm", "\033[?64;1;2;6;9;15;16;17;18;21;22;28c", 0, 1},
    {"device attributes longer than any key", "\033[?65" + std::string(60, ';') + "1c", 0, 1},
    {"both, as a terminal answers the query", "\033[?1u\033[?62;22c", 1, 1},
};

void PrintTo(const ReplyCase& c, std::ostream* os) {
  *os << c.name << ": " << printable(c.bytes);
}

class ReplyTest : public testing::TestWithParam<ReplyCase> {};

void expect_notes(Keyboard& keyboard, int keyboard_flags, int device_attributes) {
  DecoderNotes notes = keyboard.notes();
  EXPECT_EQ(notes.keyboard_flags_replies, keyboard_flags);
  EXPECT_EQ(notes.device_attributes_replies, device_attributes);
  EXPECT_EQ(notes.refused_characters, 0);
}

// Replies come whenever the terminal sends them: between keys, inside a burst of typing, after
// a lone Esc, cutting short a key begun.
TEST_P(ReplyTest, IsCountedAndSwallowedWhereverItComes) {
  const auto& [name, bytes, keyboard_flags, device_attributes] = GetParam();
  Keyboard whole;
  EXPECT_EQ(whole.type(bytes), Keys{});
  EXPECT_FALSE(whole.pending());
  expect_notes(whole, keyboard_flags, device_attributes);
  expect_notes(whole, 0, 0);

  Keyboard slow;
  EXPECT_EQ(slow.type_slowly("a" + bytes + "b"), (Keys{{30, 'a'}, {48, 'b'}}));
  expect_notes(slow, keyboard_flags, device_attributes);

  Keyboard after_esc;
  EXPECT_EQ(after_esc.type("\033" + bytes + "\033[A"), (Keys{{1, 27}, extended(72)}));
  expect_notes(after_esc, keyboard_flags, device_attributes);

  Keyboard cut_short;
  EXPECT_EQ(cut_short.type("\033[1;" + bytes + "x"), (Keys{{45, 'x'}}));
  expect_notes(cut_short, keyboard_flags, device_attributes);
}

INSTANTIATE_TEST_SUITE_P(Replies, ReplyTest, testing::ValuesIn(kReplies),
                         [](const auto& info) { return test_name(info.param.name, info.index); });

TEST(Replies, SplitBySlowLinkAreStillSwallowed) {
  Keyboard keyboard;
  keyboard.type("\033[?");
  keyboard.advance(Millis{300});
  EXPECT_EQ(keyboard.type("1u\033[?62"), Keys{});
  keyboard.advance(Millis{300});
  EXPECT_EQ(keyboard.type(";22c"), Keys{});
  expect_notes(keyboard, 1, 1);
}

// --- Characters with no code ---------------------------------------------------------------------

struct RefusalCase {
  std::string name;
  std::string bytes;
  int refused;
};

const RefusalCase kRefusals[] = {
    {"euro", "\u20AC", 1},
    {"o double acute", "\u0151", 1},
    {"emoji", "\U0001F600", 1},
    {"smiley glyph of a control code", "\u263A", 1},
    {"two in a row", "\u20AC\u20AC", 2},
    {"euro reported by code", "\033[8364u", 1},
    {"euro by modifyOtherKeys", "\033[27;2;8364~", 1},
    {"e acute, in the code page", "\u00E9", 0},
    {"Alt with a non-ASCII character, no typed character", "\033[8364;3u", 0},
    {"malformed UTF-8, no character at all", "\xE2\x82x", 0},
    {"a key of the kitty protocol's own, left Shift", "\033[57441u", 0},
    {"the keypad's centre, no PC key", "\033[57427u", 0},
    {"Caps Lock", "\033[57358u", 0},
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name << ": " << printable(c.bytes);
}

class RefusalTest : public testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalTest, CharacterWithoutACodeIsCountedAndTheNextKeyArrives) {
  const auto& [name, bytes, refused] = GetParam();
  Keyboard whole;
  Keys keys = whole.type(bytes + "y");
  ASSERT_FALSE(keys.empty());
  EXPECT_EQ(keys.back(), (Keystroke{21, 'y'}));
  EXPECT_EQ(whole.notes().refused_characters, refused);
  EXPECT_EQ(whole.notes().refused_characters, 0);
  Keyboard slow;
  EXPECT_EQ(slow.type_slowly(bytes + "y").back(), (Keystroke{21, 'y'}));
  EXPECT_EQ(slow.notes().refused_characters, refused);
}

INSTANTIATE_TEST_SUITE_P(Characters, RefusalTest, testing::ValuesIn(kRefusals),
                         [](const auto& info) { return test_name(info.param.name, info.index); });

// --- UTF-8 --------------------------------------------------------------------------------------

struct Utf8Case {
  std::string name;
  std::string bytes;
  Keys expected;
};

const Utf8Case kUtf8[] = {
    {"e acute", "\u00E9", typed_char(130)},
    {"u umlaut", "\u00FC", typed_char(129)},
    {"light shade", "\u2591", typed_char(176)},
    {"n tilde", "\u00F1", typed_char(164)},
    {"pound", "\u00A3", typed_char(156)},
    {"sharp s", "\u00DF", typed_char(225)},
    {"full block", "\u2588", typed_char(219)},
    {"no-break space", "\u00A0", typed_char(255)},
    {"euro, not in the code page", "\u20AC", {}},
    {"emoji, four bytes, not in the code page", "\U0001F600", {}},
    {"smiley glyph of a control code", "\u263A", {}},
    {"C1 control", "\u0085", {}},
    {"stray continuation byte", "\x80", {}},
    {"overlong slash, two bytes", "\xC0\xAF", {}},
    {"overlong slash, three bytes", "\xE0\x80\xAF", {}},
    {"surrogate", "\xED\xA0\x80", {}},
    {"beyond U+10FFFF", "\xF4\x90\x80\x80", {}},
    {"byte F5", "\xF5", {}},
    {"byte FF", "\xFF", {}},
    {"truncated two-byte character", "\xC3", {}},
    {"truncated three-byte character", "\xE2\x96", {}},
    {"truncated character before another", "\xC3\u00E9", typed_char(130)},
    {"Alt with a non-ASCII character", "\033\u00E9", {}},
};

void PrintTo(const Utf8Case& c, std::ostream* os) {
  *os << c.name << ": " << printable(c.bytes);
}

class Utf8Test : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Test, DecodesToCodePage437OrIsDroppedWithoutEatingTheNextKey) {
  const auto& [name, bytes, expected] = GetParam();
  SCOPED_TRACE(name);
  Keys with_next = expected;
  with_next.push_back({45, 'x'});
  Keyboard whole;
  EXPECT_EQ(whole.type(bytes + "x"), with_next);
  Keyboard slow;
  EXPECT_EQ(slow.type_slowly(bytes + "x"), with_next);
}

INSTANTIATE_TEST_SUITE_P(Characters, Utf8Test, testing::ValuesIn(kUtf8),
                         [](const auto& info) { return test_name(info.param.name, info.index); });

TEST(Utf8, CharacterSplitAcrossFeedsDecodes) {
  Keyboard keyboard;
  EXPECT_EQ(keyboard.type("\xC3"), Keys{});
  EXPECT_TRUE(keyboard.pending());
  EXPECT_EQ(keyboard.type_slowly("\xA9", Millis{5}), typed_char(130));
  EXPECT_EQ(keyboard.type("\xE2\x96"), Keys{});
  EXPECT_EQ(keyboard.type_slowly("\x91", Millis{5}), typed_char(176));
}

TEST(Utf8, TruncatedCharacterIsDroppedAtTheTimeout) {
  Keyboard keyboard;
  keyboard.type("\xE2\x96");
  EXPECT_EQ(keyboard.wait(KeyDecoder::kSequenceTimeout), Keys{});
  EXPECT_FALSE(keyboard.pending());
  EXPECT_EQ(keyboard.type("\x91"), Keys{});
}

}  // namespace
}  // namespace platform
