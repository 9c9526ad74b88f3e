#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "tests/terminal/key_cases.h"

namespace platform {

void PrintTo(const Keystroke& key, std::ostream* os) {
  *os << "{scan " << int{key.scan} << ", char " << int{key.chr} << "}";
}

namespace {

using keycases::extended;
using keycases::kTerms;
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
  void keep_sequences() { decoder_.keep_sequences(true); }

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

// A character typed that has no key of its own on a US keyboard.
Keys typed_char(std::uint8_t cp437) {
  return {{0, cp437}};
}

// --- The terminal's own key strings -------------------------------------------------------------

class TerminfoKeysTest : public testing::TestWithParam<std::string> {};

TEST_P(TerminfoKeysTest, EveryKeyOfTheEntryGivesItsPcKeystroke) {
  const std::string& term = GetParam();
  if (!terminfo_entry_installed(term)) GTEST_SKIP() << "no terminfo entry " << term << " here";
  const auto& keys = terminal_keys_of(term);
  ASSERT_FALSE(keys.empty()) << term << " is installed but no key strings were read";
  for (const auto& [capability, expected] : keycases::capability_keys_of(term)) {
    auto key = std::find_if(keys.begin(), keys.end(),
                            [&](const TerminfoKey& k) { return k.capability == capability; });
    if (key == keys.end()) {
      ADD_FAILURE() << term << " lacks " << capability;
      continue;
    }
    expect_key(keys, key->sequence, expected, term + " " + std::string(capability));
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

// The DEC keypad in application mode types its characters, also where the entry names its keys
// as function keys (the VT100's kf0..kf10 are keypad 0, 4..9, comma and the like).
struct KeypadCase {
  char final_byte;  // ESC O and this
  Keystroke expected;
};

constexpr KeypadCase kKeypad[] = {
    {'p', {82, '0'}}, {'q', {79, '1'}}, {'r', {80, '2'}}, {'s', {81, '3'}}, {'t', {75, '4'}},
    {'u', {76, '5'}}, {'v', {77, '6'}}, {'w', {71, '7'}}, {'x', {72, '8'}}, {'y', {73, '9'}},
    {'l', {51, ','}}, {'m', {74, '-'}}, {'n', {83, '.'}}, {'M', {28, 13}},  {'j', {55, '*'}},
    {'k', {78, '+'}}, {'o', {53, '/'}}, {'X', {13, '='}},
};

class ApplicationKeypadTest : public testing::TestWithParam<std::string> {};

TEST_P(ApplicationKeypadTest, TypesTheKeypadsCharactersWhateverTheEntryCallsThem) {
  const std::string& term = GetParam();
  if (!terminfo_entry_installed(term)) GTEST_SKIP() << "no terminfo entry " << term << " here";
  const auto& keys = terminal_keys_of(term);
  ASSERT_FALSE(keys.empty()) << term << " is installed but no key strings were read";
  for (const KeypadCase& c : kKeypad)
    expect_key(keys, std::string("\033O") + c.final_byte, c.expected, term);
}

INSTANTIATE_TEST_SUITE_P(Terms, ApplicationKeypadTest, testing::Values("vt100", "vt102", "vt220"));

// --- Sequences every decoder knows --------------------------------------------------------------

struct SequenceCase {
  std::string name;
  std::string bytes;
  Keystroke expected;
};

// F1..F12 by VT220 number, F1..F4 as SS3 letters, F1..F5 the Linux console's way. With xterm's
// modifier parameter (2 Shift, 5 Ctrl, 3 Alt): CSI number ; m ~ for each key, and CSI 1 ; m
// letter for F1..F4 as xterm sends them.
void add_function_keys(std::vector<SequenceCase>& cases) {
  const char* vt220_numbers[] = {"11", "12", "13", "14", "15", "17",
                                 "18", "19", "20", "21", "23", "24"};
  const char* linux_letters[] = {"A", "B", "C", "D", "E"};
  const char* ss3_letters[] = {"P", "Q", "R", "S"};
  for (const auto& key : keycases::kFunctionKeys) {
    const int i = key.number - 1;
    const std::string f = "F" + std::to_string(key.number);
    const std::string number = vt220_numbers[i];
    cases.push_back({f, "\033[" + number + "~", extended(key.plain)});
    if (i < 4)
      cases.push_back({f + ", SS3", std::string("\033O") + ss3_letters[i], extended(key.plain)});
    if (i < 5)
      cases.push_back(
          {f + ", Linux console", std::string("\033[[") + linux_letters[i], extended(key.plain)});
    std::vector<std::string> forms = {"\033[" + number + ";"};
    if (i < 4) forms.push_back("\033[1;");
    for (const std::string& form : forms) {
      const std::string end = form == "\033[1;" ? ss3_letters[i] : "~";
      cases.push_back({"Shift-" + f, form + "2" + end, extended(key.shift)});
      cases.push_back({"Ctrl-" + f, form + "5" + end, extended(key.ctrl)});
      cases.push_back({"Alt-" + f, form + "3" + end, extended(key.alt)});
    }
  }
  // The Linux console and rxvt: Shift-F3..Shift-F10 are VT220's F13..F20.
  const std::pair<const char*, Keystroke> f13_to_f20[] = {
      {"25", extended(86)}, {"26", extended(87)}, {"28", extended(88)}, {"29", extended(89)},
      {"31", extended(90)}, {"32", extended(91)}, {"33", extended(92)}, {"34", extended(93)},
  };
  for (const auto& [number, expected] : f13_to_f20)
    cases.push_back({"Shift-F key as VT220 number " + std::string(number),
                     "\033[" + std::string(number) + "~", expected});
}

// Every character of the US layout, alone and with Shift.
void add_typed_characters(std::vector<SequenceCase>& cases) {
  for (const auto& key : keycases::kLetters) {
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(key.letter)));
    cases.push_back({std::string(1, key.letter),
                     std::string(1, key.letter),
                     {key.scan, static_cast<std::uint8_t>(key.letter)}});
    cases.push_back({std::string(1, upper),
                     std::string(1, upper),
                     {key.scan, static_cast<std::uint8_t>(upper)}});
  }
  for (const auto& key : keycases::kPunctuationKeys) {
    cases.push_back({"character " + std::string(1, key.plain),
                     std::string(1, key.plain),
                     {key.scan, static_cast<std::uint8_t>(key.plain)}});
    if (key.shifted != key.plain)
      cases.push_back({"character " + std::string(1, key.shifted),
                       std::string(1, key.shifted),
                       {key.scan, static_cast<std::uint8_t>(key.shifted)}});
  }
}

// Ctrl with a letter as its control byte (but Ctrl-H, -I, -J and -M, which are Backspace, Tab,
// Ctrl-Enter and Enter), and Alt with a letter or digit as ESC before it.
void add_control_and_alt_keys(std::vector<SequenceCase>& cases) {
  const std::string_view taken = "hijm";
  for (const auto& key : keycases::kLetters) {
    const std::string name(1,
                           static_cast<char>(std::toupper(static_cast<unsigned char>(key.letter))));
    if (taken.find(key.letter) == std::string_view::npos)
      cases.push_back({"Ctrl-" + name,
                       std::string(1, static_cast<char>(key.control)),
                       {key.scan, key.control}});
    cases.push_back({"Alt-" + name, "\033" + std::string(1, key.letter), extended(key.scan)});
    // ESC O begins a sequence, ESC P and ESC X a control string (DCS, SOS): Alt-Shift-O, -P and
    // -X arrive only once that has timed out (below).
    if (std::string_view("opx").find(key.letter) == std::string_view::npos)
      cases.push_back({"Alt-Shift-" + name, "\033" + name, extended(key.scan)});
  }
  for (const auto& key : keycases::kDigits)
    cases.push_back({"Alt-" + std::string(1, key.digit), "\033" + std::string(1, key.digit),
                     extended(key.alt_scan)});
}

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
      {"Ctrl-2", std::string(1, '\0'), {3, 0}},
      {"Ctrl-backslash", "\034", {43, 28}},
      {"Ctrl-]", "\035", {27, 29}},
      {"Ctrl-6", "\036", {7, 30}},
      {"Ctrl-minus", "\037", {12, 31}},
      {"Alt-minus", "\033-", extended(130)},
      {"Alt-=", "\033=", extended(131)},
      {"Alt-blank", "\033 ", {57, ' '}},
  };
  add_function_keys(cases);
  add_typed_characters(cases);
  add_control_and_alt_keys(cases);
  return cases;
}

// With no terminfo keys and with those of every entry at hand: the entries' strings must not
// spoil the common sequences. (The large tables run as one test each: a process per case would
// cost more than the cases.)
TEST(CommonSequences, EachGivesItsPcKeystroke) {
  for (const auto& [name, bytes, expected] : common_sequences()) {
    expect_key({}, bytes, expected, name);
    for (const auto& term : kTerms)
      expect_key(terminal_keys_of(term), bytes, expected, name + " on " + term);
  }
}

// --- Keys reported by code: the kitty protocol and xterm's modifyOtherKeys ----------------------

// xterm's modifier parameter, as both report forms carry it.
constexpr int kPlain = 1;
constexpr int kShiftParameter = 2;
constexpr int kAltParameter = 3;
constexpr int kAltShiftParameter = 4;
constexpr int kCtrlParameter = 5;
constexpr int kCtrlShiftParameter = 6;

struct CodeCase {
  std::string name;
  int code;
  int modifiers;
  Keystroke expected;
};

std::string kitty_report(int code, int modifiers) {
  return "\033[" + std::to_string(code) +
         (modifiers == kPlain ? "" : ";" + std::to_string(modifiers)) + "u";
}

std::string modify_other_keys_report(int code, int modifiers) {
  return "\033[27;" + std::to_string(modifiers) + ";" + std::to_string(code) + "~";
}

// Keys either form reports: Esc, Enter, Tab and Backspace with each modifier, the letters with
// Ctrl and Alt, the digits with Alt, Ctrl and Alt with punctuation.
std::vector<CodeCase> keys_reported_by_code() {
  std::vector<CodeCase> cases = {
      {"Esc", 27, kPlain, {1, 27}},
      {"Shift-Esc", 27, kShiftParameter, {1, 27}},
      {"Ctrl-Esc", 27, kCtrlParameter, {1, 27}},
      {"Alt-Esc", 27, kAltParameter, {1, 0}},
      {"Enter", 13, kPlain, {28, 13}},
      {"Shift-Enter", 13, kShiftParameter, {28, 13}},
      {"Ctrl-Enter", 13, kCtrlParameter, {28, 10}},
      {"Alt-Enter", 13, kAltParameter, {28, 0}},
      {"Tab", 9, kPlain, {15, 9}},
      {"Shift-Tab", 9, kShiftParameter, {15, 0}},
      {"Ctrl-Tab", 9, kCtrlParameter, {148, 0}},
      {"Alt-Tab", 9, kAltParameter, {165, 0}},
      {"Backspace", 127, kPlain, {14, 8}},
      {"Shift-Backspace", 127, kShiftParameter, {14, 8}},
      {"Ctrl-Backspace", 127, kCtrlParameter, {14, 127}},
      {"Alt-Backspace", 127, kAltParameter, {14, 0}},
      {"Ctrl-2", '2', kCtrlParameter, {3, 0}},
      {"Ctrl-@", '@', kCtrlShiftParameter, {3, 0}},
      {"Ctrl-blank", ' ', kCtrlParameter, {3, 0}},
      {"Ctrl-backslash", '\\', kCtrlParameter, {43, 28}},
      {"Ctrl-]", ']', kCtrlParameter, {27, 29}},
      {"Ctrl-[", '[', kCtrlParameter, {26, 27}},
      {"Ctrl-6", '6', kCtrlParameter, {7, 30}},
      {"Ctrl-^", '^', kCtrlShiftParameter, {7, 30}},
      {"Ctrl-minus", '-', kCtrlParameter, {12, 31}},
      {"Ctrl-_", '_', kCtrlShiftParameter, {12, 31}},
      {"Alt-minus", '-', kAltParameter, {130, 0}},
      {"Alt-=", '=', kAltParameter, {131, 0}},
      {"Alt-blank", ' ', kAltParameter, {57, ' '}},
      {"a by code", 'a', kPlain, {30, 'a'}},
      {"Shift-A by code", 'A', kShiftParameter, {30, 'A'}},
      {"Ctrl-A as capital", 'A', kCtrlShiftParameter, {30, 1}},
  };
  for (const auto& key : keycases::kLetters) {
    const std::string name(1,
                           static_cast<char>(std::toupper(static_cast<unsigned char>(key.letter))));
    cases.push_back({"Ctrl-" + name, key.letter, kCtrlParameter, {key.scan, key.control}});
    cases.push_back(
        {"Ctrl-Shift-" + name, key.letter, kCtrlShiftParameter, {key.scan, key.control}});
    cases.push_back({"Alt-" + name, key.letter, kAltParameter, extended(key.scan)});
    cases.push_back({"Alt-Shift-" + name, key.letter, kAltShiftParameter, extended(key.scan)});
  }
  for (const auto& key : keycases::kDigits)
    cases.push_back(
        {"Alt-" + std::string(1, key.digit), key.digit, kAltParameter, extended(key.alt_scan)});
  return cases;
}

TEST(KeysReportedByCode, BothFormsGiveThePcKeystroke) {
  for (const auto& [name, code, modifiers, expected] : keys_reported_by_code()) {
    expect_key({}, kitty_report(code, modifiers), expected, name + ", kitty");
    expect_key({}, modify_other_keys_report(code, modifiers), expected, name + ", modifyOtherKeys");
  }
}

// The keypad: the kitty protocol gives each of its keys a code of its own, U+E037 (57399)
// onwards; Num Lock on for the digits, off for the cursor keys.
const CodeCase kKeypadCodes[] = {
    {"keypad 0", 57399, kPlain, {82, '0'}},
    {"keypad 1", 57400, kPlain, {79, '1'}},
    {"keypad 2", 57401, kPlain, {80, '2'}},
    {"keypad 3", 57402, kPlain, {81, '3'}},
    {"keypad 4", 57403, kPlain, {75, '4'}},
    {"keypad 5", 57404, kPlain, {76, '5'}},
    {"keypad 6", 57405, kPlain, {77, '6'}},
    {"keypad 7", 57406, kPlain, {71, '7'}},
    {"keypad 8", 57407, kPlain, {72, '8'}},
    {"keypad 9", 57408, kPlain, {73, '9'}},
    {"keypad decimal point", 57409, kPlain, {83, '.'}},
    {"keypad slash", 57410, kPlain, {53, '/'}},
    {"keypad star", 57411, kPlain, {55, '*'}},
    {"keypad minus", 57412, kPlain, {74, '-'}},
    {"keypad plus", 57413, kPlain, {78, '+'}},
    {"keypad Enter", 57414, kPlain, {28, 13}},
    {"keypad Ctrl-Enter", 57414, kCtrlParameter, {28, 10}},
    {"keypad Left", 57417, kPlain, extended(75)},
    {"keypad Right", 57418, kPlain, extended(77)},
    {"keypad Up", 57419, kPlain, extended(72)},
    {"keypad Down", 57420, kPlain, extended(80)},
    {"keypad PgUp", 57421, kPlain, extended(73)},
    {"keypad PgDn", 57422, kPlain, extended(81)},
    {"keypad Home", 57423, kPlain, extended(71)},
    {"keypad End", 57424, kPlain, extended(79)},
    {"keypad Ins", 57425, kPlain, extended(82)},
    {"keypad Del", 57426, kPlain, extended(83)},
    {"keypad Ctrl-Left", 57417, kCtrlParameter, extended(115)},
    {"keypad Ctrl-End", 57424, kCtrlParameter, extended(117)},
    {"keypad Alt-Del", 57426, kAltParameter, extended(163)},
};

TEST(KeysReportedByCode, KeypadCodesGiveThePcKeystroke) {
  for (const auto& [name, code, modifiers, expected] : kKeypadCodes)
    expect_key({}, kitty_report(code, modifiers), expected, name);
}

// The other functional keys the kitty protocol sends as CSI u (the editing and cursor keys and
// F1..F12 it sends in the forms above) with modifiers: alone, Ctrl, Alt.
struct EditingKey {
  std::string name;
  std::string plain;  // the sequence; the modifier goes before its last byte
  Keystroke alone, ctrl, alt;
};

const EditingKey kEditingKeys[] = {
    {"Ins", "\033[2~", extended(82), extended(146), extended(162)},
    {"Del", "\033[3~", extended(83), extended(147), extended(163)},
    {"PgUp", "\033[5~", extended(73), extended(132), extended(153)},
    {"PgDn", "\033[6~", extended(81), extended(118), extended(161)},
    {"Home", "\033[1H", extended(71), extended(119), extended(151)},
    {"End", "\033[1F", extended(79), extended(117), extended(159)},
    {"Up", "\033[1A", extended(72), extended(141), extended(152)},
    {"Down", "\033[1B", extended(80), extended(145), extended(160)},
    {"Left", "\033[1D", extended(75), extended(115), extended(155)},
    {"Right", "\033[1C", extended(77), extended(116), extended(157)},
};

TEST(EditingKeys, WithXtermModifiersGiveThePcKeystrokes) {
  for (const auto& [name, plain, alone, ctrl, alt] : kEditingKeys) {
    const std::string head = plain.substr(0, plain.size() - 1);
    const char last = plain.back();
    expect_key({}, plain, alone, name);
    expect_key({}, head + ";2" + last, alone, "Shift-" + name);
    expect_key({}, head + ";5" + last, ctrl, "Ctrl-" + name);
    expect_key({}, head + ";3" + last, alt, "Alt-" + name);
  }
}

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

TEST(EscKey, EscBracketAloneIsDroppedAndEscOPXAreAltOnceTheSequenceTimeoutHasPassed) {
  Keyboard keyboard;
  EXPECT_EQ(keyboard.type("\033["), Keys{});
  EXPECT_EQ(keyboard.wait(KeyDecoder::kSequenceTimeout - Millis{1}), Keys{});
  EXPECT_TRUE(keyboard.pending());
  EXPECT_EQ(keyboard.wait(Millis{1}), Keys{});
  EXPECT_FALSE(keyboard.pending());
  EXPECT_EQ(keyboard.type("\033O"), Keys{});
  EXPECT_EQ(keyboard.wait(KeyDecoder::kSequenceTimeout), Keys{extended(24)});
  EXPECT_EQ(keyboard.type("\033P"), Keys{});
  EXPECT_EQ(keyboard.wait(KeyDecoder::kSequenceTimeout - Millis{1}), Keys{});
  EXPECT_EQ(keyboard.wait(Millis{1}), Keys{extended(25)});
  EXPECT_EQ(keyboard.type("\033X"), Keys{});
  EXPECT_EQ(keyboard.wait(KeyDecoder::kSequenceTimeout), Keys{extended(45)});
  EXPECT_EQ(keyboard.type("\033]"), Keys{});
  EXPECT_EQ(keyboard.wait(KeyDecoder::kSequenceTimeout), Keys{});
  EXPECT_FALSE(keyboard.pending());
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
    {"keypad centre, no PC key", "\033OE"},
    {"unknown Linux console key", "\033[[F"},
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

// A byte that no key goes on with cuts the key begun short: the bytes before it are dropped and
// it is a key of its own, as when Alt-O or Alt-[ is followed at once by Enter.
struct CutShortCase {
  std::string name;
  std::string bytes;
  Keys expected;
};

const CutShortCase kCutShort[] = {
    {"Enter after ESC O", "\033O\r", {{28, 13}}},
    {"Backspace after ESC O", "\033O\177", {{14, 8}}},
    {"blank after ESC O", "\033O ", {{57, ' '}}},
    {"e acute after ESC O", "\033O\u00e9", typed_char(130)},
    {"Tab after ESC [", "\033[\t", {{15, 9}}},
    {"Ctrl-A inside CSI", "\033[1\001", {{30, 1}}},
    {"Enter inside CSI", "\033[12\r", {{28, 13}}},
    {"digit after ESC [ [", "\033[[1", {{2, '1'}}},
};

void PrintTo(const CutShortCase& c, std::ostream* os) {
  *os << c.name << ": " << printable(c.bytes);
}

// The bytes followed by an x, typed whole and byte by byte, give the expected keys and then the
// x: whatever the bytes were, the next key is not lost.
void expect_keys_and_then_x(const std::string& bytes, const Keys& expected) {
  Keys with_next = expected;
  with_next.push_back({45, 'x'});
  Keyboard whole;
  EXPECT_EQ(whole.type(bytes + "x"), with_next);
  Keyboard slow;
  EXPECT_EQ(slow.type_slowly(bytes + "x"), with_next);
}

class CutShortTest : public testing::TestWithParam<CutShortCase> {};

TEST_P(CutShortTest, TheByteThatCutsAKeyShortIsAKeyOfItsOwn) {
  const auto& [name, bytes, expected] = GetParam();
  expect_keys_and_then_x(bytes, expected);
}

INSTANTIATE_TEST_SUITE_P(Sequences, CutShortTest, testing::ValuesIn(kCutShort),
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

// --- Control strings and mouse reports ----------------------------------------------------------

// What terminals send unasked, or late, or because something typed it: strings in their 7-bit
// and 8-bit forms, ended by BEL or ST, and mouse reports in each encoding. None is a key.
struct SwallowedCase {
  std::string name;
  std::string bytes;
};

const SwallowedCase kSwallowed[] = {
    {"OSC ended by BEL", "\033]11;rgb:0000/0000/0000\a"},
    {"OSC ended by ST", "\033]11;rgb:0000/0000/0000\033\\"},
    {"OSC, 8-bit",
     "\x9d"
     "11;rgb:0000/0000/0000\x9c"},
    {"OSC, 8-bit, ended by BEL",
     "\x9d"
     "0;title\a"},
    {"OSC, 8-bit, ended by ESC backslash",
     "\x9d"
     "0;title\033\\"},
    {"OSC holding 0x9C in a UTF-8 character", "\033]0;\xc5\x9c\a"},
    {"OSC holding control bytes", "\033]0;a\rb\tc\a"},
    {"DCS", "\033P1$r0m\033\\"},
    {"DCS, 8-bit",
     "\x90"
     "1$r0m\x9c"},
    {"APC", "\033_Gi=1;OK\033\\"},
    {"APC, 8-bit",
     "\x9f"
     "Gi=1;OK\x9c"},
    {"PM", "\033^message\033\\"},
    {"PM, 8-bit",
     "\x9e"
     "message\x9c"},
    {"SOS", "\033Xstring\033\\"},
    {"SOS, 8-bit",
     "\x98"
     "string\x9c"},
    {"X10 mouse report", "\033[M !!"},
    {"X10 mouse report far right", "\033[M\x60\xfe\xd0"},
    {"UTF-8 mouse report (1005)", "\033[M \xc4\x80\xc4\x80"},
    {"SGR mouse press (1006)", "\033[<0;10;5M"},
    {"SGR mouse release (1006)", "\033[<0;10;5m"},
    {"urxvt mouse report (1015)", "\033[32;10;5M"},
};

void PrintTo(const SwallowedCase& c, std::ostream* os) {
  *os << c.name << ": " << printable(c.bytes);
}

class SwallowedTest : public testing::TestWithParam<SwallowedCase> {};

// Between typed keys, whole and byte by byte, as the bytes of a field's answer would come.
TEST_P(SwallowedTest, NeverReachesAFieldAndTheKeysAroundItArrive) {
  const auto& [name, bytes] = GetParam();
  const Keys around = {{30, 'a'}, {48, 'b'}, {46, 'c'}, {32, 'd'}};
  Keyboard whole;
  whole.keep_sequences();
  EXPECT_EQ(whole.type("ab" + bytes + "cd"), around);
  EXPECT_FALSE(whole.pending());
  DecoderNotes notes = whole.notes();
  EXPECT_EQ(notes.swallowed, std::vector<std::string>{bytes});
  EXPECT_TRUE(notes.dropped.empty());
  Keyboard slow;
  EXPECT_EQ(slow.type_slowly("ab" + bytes + "cd"), around);
  Keyboard after_esc;
  EXPECT_EQ(after_esc.type("\033" + bytes + "\033[A"), (Keys{{1, 27}, extended(72)}));
}

INSTANTIATE_TEST_SUITE_P(Strings, SwallowedTest, testing::ValuesIn(kSwallowed),
                         [](const auto& info) { return test_name(info.param.name, info.index); });

TEST(ControlString, SplitBySlowLinkIsStillSwallowedAndOneThatStallsIsDropped) {
  Keyboard keyboard;
  keyboard.type("\033]11;rgb:");
  keyboard.advance(Millis{400});
  EXPECT_EQ(keyboard.type("0000/0000"), Keys{});
  keyboard.advance(Millis{400});
  EXPECT_EQ(keyboard.type("/0000\033"), Keys{});
  keyboard.advance(Millis{10});
  EXPECT_EQ(keyboard.type("\\x"), (Keys{{45, 'x'}}));
  keyboard.keep_sequences();
  keyboard.type("\033Pq#0;2;0;0;0");
  EXPECT_EQ(keyboard.wait(KeyDecoder::kSequenceTimeout), Keys{});
  EXPECT_FALSE(keyboard.pending());
  EXPECT_EQ(keyboard.notes().dropped, std::vector<std::string>{"\033Pq#0;2;0;0;0"});
  EXPECT_EQ(keyboard.type("x"), (Keys{{45, 'x'}}));
}

// A string without its end is bounded: at kLongestControlString bytes it is dropped and what
// follows is read as keys again.
TEST(ControlString, LongerThanTheBoundIsDroppedThereAndWhatFollowsAreKeys) {
  const std::string longest = "\033]" + std::string(KeyDecoder::kLongestControlString - 3, 'a');
  Keyboard keyboard;
  EXPECT_EQ(keyboard.type(longest + "\a" + "b"), (Keys{{48, 'b'}}));
  EXPECT_EQ(keyboard.type(longest + "a" + "bc"), (Keys{{48, 'b'}, {46, 'c'}}));
  EXPECT_FALSE(keyboard.pending());
}

// The VT52 sends ESC P for F1: where the entry says so, that is the key and no DCS.
TEST(ControlString, IsNoneWhereTheTerminalSendsItsIntroducerForAKey) {
  Keyboard keyboard(std::vector<TerminfoKey>{{"kf1", "\033P"}});
  EXPECT_EQ(keyboard.type("\033Pab"), (Keys{extended(59), {30, 'a'}, {48, 'b'}}));
}

// An answer split by a slow link waits up to kReplyTimeout for its last byte.
TEST(Replies, WaitForTheirLastByteLongerThanAKeyDoes) {
  Keyboard keyboard;
  keyboard.type("\033[?6");
  EXPECT_EQ(keyboard.due_in(), KeyDecoder::kReplyTimeout);
  keyboard.advance(KeyDecoder::kReplyTimeout - Millis{1});
  EXPECT_EQ(keyboard.type("2;22c"), Keys{});
  expect_notes(keyboard, 0, 1);
  keyboard.type("\033[?62;2");
  EXPECT_EQ(keyboard.wait(KeyDecoder::kReplyTimeout), Keys{});
  EXPECT_FALSE(keyboard.pending());
  EXPECT_EQ(keyboard.type("2c"), (Keys{{3, '2'}, {46, 'c'}}));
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

// The kitty protocol numbers its keypad keys in the private use area (U+E040 is the keypad's 9),
// but only a report names them: the character typed as text is refused like any other.
TEST(PrivateUseCharacterTest, TypedIsRefusedAndNoKeypadKey) {
  Keyboard keyboard;
  EXPECT_EQ(keyboard.type("\uE040y"), (Keys{{21, 'y'}}));
  EXPECT_EQ(keyboard.notes().refused_characters, 1);
  EXPECT_EQ(keyboard.type("\033[57408u"), (Keys{{73, '9'}}));
}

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
  expect_keys_and_then_x(bytes, expected);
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
