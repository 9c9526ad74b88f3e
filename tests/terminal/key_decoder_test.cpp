/*
 * Feeds byte strings, as a terminal would send them, to a key decoder and checks the PC
 * keystrokes, each a scan code with a character, that come out. Tables of cases mostly run through
 * shared helpers that use fresh decoders, one given the bytes together and one given them singly
 * with pauses, on a clock that the tests move by hand. What makes no keystroke, such as held
 * bytes, deadlines and counts of replies or refused characters, is read through the same wrapper.
 * Collecting those counts clears them, so a check takes them once per stretch of typing.
 */
#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "platform/terminal/terminfo.h"
#include "tests/terminal/key_cases.h"

namespace platform {

// Widening both fields to int prints them as numbers; a byte-sized field would otherwise reach the
// stream as a raw character, often a control code. The function stands outside the unnamed
// namespace, beside the keystroke type, where GoogleTest finds it by argument-dependent lookup.
void PrintTo(const Keystroke& key, std::ostream* os) {
  *os << "{scan " << int{key.scan} << ", char " << int{key.chr} << "}";
}

namespace {

using key_table::KeypadFamily;
using keycases::extended;
using keycases::kTerms;
using Millis = KeyDecoder::Millis;
using Keys = std::vector<Keystroke>;

// The longest pause in whole milliseconds that still joins an ESC to the byte after it. One
// millisecond more reaches the deadline, and the ESC becomes a key of its own.
constexpr Millis kJustUnderTimeout = KeyDecoder::kEscTimeout - Millis{1};

// A decoder with its own clock: bytes go in at the current time, which moves only on request.
class Keyboard {
 public:
  // The defaults give a decoder with no strings from a terminal entry, the standard Esc timeout
  // and DEC's reading of the keypad. Tests that need only another keypad family must still pass
  // the first two arguments.
  explicit Keyboard(const std::vector<TerminfoKey>& terminal_keys = {},
                    Millis esc_timeout = KeyDecoder::kEscTimeout,
                    KeypadFamily keypad = KeypadFamily::kDec)
      : decoder_(terminal_keys, esc_timeout, keypad) {}

  // The clock stands still here, so however many keys the bytes hold, they share one arrival time.
  // Held bytes from an earlier call stay in the decoder and can join with these.
  Keys type(std::string_view bytes) {
    Keys out;
    decoder_.feed(bytes, now_, out);
    return out;
  }
  // Each byte on its own, gap after the one before.
  Keys type_slowly(std::string_view bytes, Millis gap = kJustUnderTimeout) {
    // One vector collects the keys of all the feeds, which relies on feed appending to it and
    // leaving earlier keys in place. A key completed in the middle of the bytes is therefore
    // returned too, not just those of the last byte.
    Keys out;
    for (char c : bytes) {
      // The clock moves before the byte goes in, also for the first one, so a call that follows
      // type() starts one gap after it. Three bytes with a gap of 400 ms take the clock on by 1200
      // ms.
      now_ += gap;
      // The view covers the loop's own copy of the character and is valid only during this call.
      decoder_.feed(std::string_view(&c, 1), now_, out);
    }
    return out;
  }
  Keys wait(Millis time) {
    // The clock jumps in one step and idle is called once, at the end. A wait that runs past
    // several deadlines therefore checks that a single call settles them all.
    now_ += time;
    Keys out;
    decoder_.idle(now_, out);
    return out;
  }
  // Time passes here without the decoder being told. The next type() then brings bytes after a
  // deadline that idle never saw, which makes feed itself settle what is overdue before it reads
  // them.
  void advance(Millis time) { now_ += time; }
  bool pending() const { return decoder_.pending(); }
  // How long from now until the decoder must be called; nothing when no byte is held.
  std::optional<Millis> due_in() const {
    // The decoder reports a point on this clock, not a length of time. Subtracting the present
    // makes the result shrink as advance() moves on, and turn negative if a deadline is passed
    // without a call to the decoder.
    auto deadline = decoder_.deadline();
    if (!deadline) return std::nullopt;
    return *deadline - now_;
  }
  // Collecting hands over the counts and starts them again from nothing: a second call with no
  // typing in between gives zeros. Store the result when more than one field is to be checked.
  DecoderNotes notes() { return decoder_.collect_notes(); }
  // The tests that compare the texts of swallowed or dropped sequences turn this on before typing
  // them; the plain counts of replies and refused characters are checked without it.
  void keep_sequences() { decoder_.keep_sequences(true); }
  KeyDecoder& decoder() { return decoder_; }

 private:
  KeyDecoder decoder_;
  // The starting value itself carries no meaning, as the checks work with differences from it.
  Millis now_{1000};
};

// Writes each byte apart from the next, so that ESC [ A reads "ESC [ A " in a failure message. A
// blank falls outside the visible range and shows as \x20, where it can't be taken for the
// separator; DEL shows as \x7f.
std::string printable(std::string_view bytes) {
  std::ostringstream text;
  // Going through unsigned char keeps bytes from 0x80 up positive. As a signed char, 0x9B would
  // widen to a negative int and print as ffffff9b.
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
// expected: nothing for bytes that are a key with no PC keystroke.
void expect_keys(const std::vector<TerminfoKey>& terminal_keys, std::string_view bytes,
                 const Keys& expected, const std::string& what,
                 KeypadFamily keypad = KeypadFamily::kDec) {
  // The trace is added to the failures below, which otherwise would show this helper's lines and
  // not the case that led here.
  SCOPED_TRACE(what + ": " + printable(bytes));
  // Each half uses a decoder of its own, so nothing held or remembered from the first can help the
  // second.
  Keyboard whole(terminal_keys, KeyDecoder::kEscTimeout, keypad);
  EXPECT_EQ(whole.type(bytes), expected);
  // No byte may be left waiting: a key that arrives but leaves its last byte held would show up
  // here, and not in the comparison above.
  EXPECT_FALSE(whole.pending());

  Keyboard slow(terminal_keys, KeyDecoder::kEscTimeout, keypad);
  // Splitting off the last byte proves that no key came early. For ESC [ A the first two bytes
  // must give nothing and the A must give Up. The bytes must not be empty, as size() - 1 would
  // then wrap round; a single byte is fine and makes this first part an empty one.
  EXPECT_EQ(slow.type_slowly(bytes.substr(0, bytes.size() - 1)), Keys{});
  // type_slowly puts its gap before this byte as well, so the last byte is as late as the others
  // were.
  EXPECT_EQ(slow.type_slowly(bytes.substr(bytes.size() - 1)), expected);
  EXPECT_FALSE(slow.pending());
}

void expect_key(const std::vector<TerminfoKey>& terminal_keys, std::string_view bytes,
                Keystroke expected, const std::string& what,
                KeypadFamily keypad = KeypadFamily::kDec) {
  // Wraps the keystroke in a list of one, which also makes a second, unwanted key a failure.
  expect_keys(terminal_keys, bytes, Keys{expected}, what, keypad);
}

// Where ncurses looks for a compiled entry, so that a missing one is told from a failure to
// read it.
bool terminfo_entry_installed(const std::string& term) {
  // The order of the directories does not affect the answer, since a hit in any one of them is
  // enough. Finding the file says nothing about its contents: callers go on to fail if an
  // installed entry yields no keys.
  std::vector<std::filesystem::path> dirs;
  if (const char* dir = std::getenv("TERMINFO")) dirs.emplace_back(dir);
  if (const char* home = std::getenv("HOME"))
    dirs.push_back(std::filesystem::path(home) / ".terminfo");
  if (const char* list = std::getenv("TERMINFO_DIRS")) {
    // The list is separated by colons, and empty parts are passed over: "/a::/b" adds /a and /b.
    std::stringstream entries(list);
    for (std::string dir; std::getline(entries, dir, ':');)
      if (!dir.empty()) dirs.emplace_back(dir);
  }
  for (const char* dir : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"})
    dirs.emplace_back(dir);
  // Two hex digits and the closing NUL. Entries are filed either under the first letter of the
  // name or under that letter's code, so linux is looked for as l/linux and as 6c/linux.
  char hashed[3];
  // The cast keeps the value within two digits; a negative char would widen to eight and be cut
  // off to fit the buffer.
  std::snprintf(hashed, sizeof hashed, "%02x", static_cast<unsigned char>(term[0]));
  for (const auto& dir : dirs) {
    // With an error code passed in, exists() answers false for a directory that can't be searched
    // instead of throwing, and the search goes on with the next one.
    std::error_code error;
    if (std::filesystem::exists(dir / term.substr(0, 1) / term, error) ||
        std::filesystem::exists(dir / hashed / term, error))
      return true;
  }
  return false;
}

const std::vector<TerminfoKey>& terminal_keys_of(const std::string& term) {
  // Each entry is read once per process and then reused by the tests that ask for it. A std::map
  // does not move its elements when others are added, so the references handed out stay valid. An
  // entry that isn't installed is remembered too, as an empty list.
  static std::map<std::string, std::vector<TerminfoKey>> cache;
  auto it = cache.find(term);
  if (it == cache.end()) it = cache.emplace(term, terminfo_keys(term.c_str())).first;
  return it->second;
}

// A test name from a case's description.
std::string test_name(const std::string& description, std::size_t index) {
  // GoogleTest accepts letters, digits and underscores in a parameter's name and wants each name
  // once in a suite. Other characters become underscores, and the index keeps apart descriptions
  // that would end up alike: "CR LF split" with index 1 gives CR_LF_split_1.
  std::string name;
  // isalnum is undefined for negative values, hence the cast before the call.
  for (char c : description) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name + "_" + std::to_string(index);
}

// A character typed that has no key of its own on a US keyboard.
Keys typed_char(std::uint8_t cp437) {
  // Scan code 0 marks that no key is known for the character, even where one exists for the same
  // letter: an L made from U+0141 is {0, 'L'}, while an L typed as itself carries its key's scan
  // code.
  return {{0, cp437}};
}

// --- The terminal's own key strings -------------------------------------------------------------

class TerminfoKeysTest : public testing::TestWithParam<std::string> {};

// The expected keystrokes come from the case table and the bytes from the installed entry, matched
// by capability name. Strings of the entry that the table does not list are not looked at.
TEST_P(TerminfoKeysTest, EveryKeyOfTheEntryGivesItsPcKeystroke) {
  const std::string& term = GetParam();
  // An absent entry says nothing about the decoder, so the test is skipped. An entry that is
  // installed but gives no strings is a failure of the reader, which the assertion after it
  // reports.
  if (!terminfo_entry_installed(term)) GTEST_SKIP() << "no terminfo entry " << term << " here";
  const auto& keys = terminal_keys_of(term);
  ASSERT_FALSE(keys.empty()) << term << " is installed but no key strings were read";
  for (const auto& [capability, expected] : keycases::capability_keys_of(term)) {
    auto key = std::find_if(keys.begin(), keys.end(),
                            [&](const TerminfoKey& k) { return k.capability == capability; });
    // The failure is recorded and the loop goes on, so one run lists all the capabilities an entry
    // lacks and still checks the rest. The check also stands before key is dereferenced.
    if (key == keys.end()) {
      ADD_FAILURE() << term << " lacks " << capability;
      continue;
    }
    expect_key(keys, key->sequence, expected, term + " " + std::string(capability));
  }
}

// Hyphens are not allowed in a parameter's name and are common in those of terminals, so they are
// replaced.
INSTANTIATE_TEST_SUITE_P(Terms, TerminfoKeysTest, testing::ValuesIn(kTerms), [](const auto& info) {
  std::string name = info.param;
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
});

// A name nobody has installed is an ordinary result, an empty list. Other tests lean on this when
// they ask for the keys of terminals that may not be there.
TEST(TerminfoKeys, UnknownEntryGivesNone) {
  EXPECT_TRUE(terminfo_keys("no-such-terminal-here").empty());
}

TEST(TerminfoKeys, NullReadsTheEntryNamedByTerm) {
  if (!terminfo_entry_installed("linux")) GTEST_SKIP() << "no terminfo entry linux here";
  const char* saved = std::getenv("TERM");
  // The value is copied before TERM is changed, because setenv may overwrite or free the text that
  // getenv pointed to.
  std::string before = saved ? saved : "";
  setenv("TERM", "linux", 1);
  // TERM is put back right after this call and before the assertions, so a failed one, which
  // leaves the test at once, does not leave the variable changed for the tests after it.
  auto keys = terminfo_keys(nullptr);
  if (saved)
    setenv("TERM", before.c_str(), 1);
  else
    unsetenv("TERM");
  auto named = terminal_keys_of("linux");
  // Must be an assertion and not an expectation: the loop indexes both lists by the length of the
  // first. Order counts too, as the entries are compared position by position.
  ASSERT_EQ(keys.size(), named.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(keys[i].capability, named[i].capability);
    EXPECT_EQ(keys[i].sequence, named[i].sequence);
  }
}

// The terminal's strings come before the common variants.
TEST(TerminalKeys, TakePrecedenceOverTheCommonSequences) {
  // Each string collides with the common reading. DEL and ESC [ 1 ~ would be Backspace and Home;
  // here they are Del (83) and End (79). The modified form follows the entry as well: ESC [ 1 ; 5
  // ~ is Ctrl-End (117), not Ctrl-Home (119). ESC [ H, which the entry does not name, keeps its
  // common meaning.
  std::vector<TerminfoKey> keys = {{"kdch1", "\177"}, {"kbs", "\b"}, {"kend", "\033[1~"}};
  Keyboard keyboard(keys);
  EXPECT_EQ(keyboard.type("\177"), Keys{extended(83)});
  EXPECT_EQ(keyboard.type("\b"), (Keys{{14, 8}}));
  EXPECT_EQ(keyboard.type("\033[1~"), Keys{extended(79)});
  EXPECT_EQ(keyboard.type("\033[1;5~"), Keys{extended(117)});
  EXPECT_EQ(keyboard.type("\033[H"), Keys{extended(71)});
}

TEST(TerminalKeys, StringsThatAreNoSingleKeyAreIgnored) {
  // A printable character, two sequences in a row and a bare ESC. Taking the first would lose the
  // letter k, the second would hold a plain Down back for more bytes, and the third would turn Esc
  // into F1.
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

// The scan codes are those of the keypad's keys, which the cursor keys share: 7 is {71, '7'} and
// Home is extended(71), told apart by the character alone. The equals sign has no key of its own
// on a PC keypad and takes scan code 13, that of the key in the main block.
constexpr KeypadCase kKeypad[] = {
    {'p', {82, '0'}}, {'q', {79, '1'}}, {'r', {80, '2'}}, {'s', {81, '3'}}, {'t', {75, '4'}},
    {'u', {76, '5'}}, {'v', {77, '6'}}, {'w', {71, '7'}}, {'x', {72, '8'}}, {'y', {73, '9'}},
    {'l', {51, ','}}, {'m', {74, '-'}}, {'n', {83, '.'}}, {'M', {28, 13}},  {'j', {55, '*'}},
    {'k', {78, '+'}}, {'o', {53, '/'}}, {'X', {13, '='}},
};

class ApplicationKeypadTest : public testing::TestWithParam<std::string> {};

// The entry's strings normally take precedence, and these entries may name the same bytes as
// function keys, so this pins down the exception: for the DEC keypad the typed character wins.
TEST_P(ApplicationKeypadTest, TypesTheKeypadsCharactersWhateverTheEntryCallsThem) {
  const std::string& term = GetParam();
  if (!terminfo_entry_installed(term)) GTEST_SKIP() << "no terminfo entry " << term << " here";
  const auto& keys = terminal_keys_of(term);
  ASSERT_FALSE(keys.empty()) << term << " is installed but no key strings were read";
  for (const KeypadCase& c : kKeypad)
    expect_key(keys, std::string("\033O") + c.final_byte, c.expected, term);
}

INSTANTIATE_TEST_SUITE_P(Terms, ApplicationKeypadTest, testing::Values("vt100", "vt102", "vt220"),
                         [](const auto& info) { return info.param; });

// rxvt and st send the digit keys' application codes only with Num Lock off, for the keys
// printed under the digits; the keypad's other keys send what DEC's do.
constexpr KeypadCase kRxvtKeypad[] = {
    {'p', extended(82)}, {'q', extended(79)}, {'r', extended(80)}, {'s', extended(81)},
    {'t', extended(75)}, {'u', extended(76)}, {'v', extended(77)}, {'w', extended(71)},
    {'x', extended(72)}, {'y', extended(73)}, {'n', extended(83)}, {'l', {51, ','}},
    {'m', {74, '-'}},    {'M', {28, 13}},     {'j', {55, '*'}},    {'k', {78, '+'}},
    {'o', {53, '/'}},    {'X', {13, '='}},
};

class RxvtKeypadTest : public testing::TestWithParam<std::string> {};

TEST_P(RxvtKeypadTest, TypesTheKeysOfTheKeypadWithNumLockOff) {
  const std::string& term = GetParam();
  // Comes before the skip, so the mapping from name to family is checked even on a machine without
  // the entry.
  ASSERT_EQ(key_table::keypad_family(term.c_str()), KeypadFamily::kRxvt);
  if (!terminfo_entry_installed(term)) GTEST_SKIP() << "no terminfo entry " << term << " here";
  const auto& keys = terminal_keys_of(term);
  ASSERT_FALSE(keys.empty()) << term << " is installed but no key strings were read";
  // The family has to be passed on explicitly, as the helper would otherwise decode in DEC's way,
  // where ESC O w is the digit 7 and not Home.
  for (const KeypadCase& c : kRxvtKeypad)
    expect_key(keys, std::string("\033O") + c.final_byte, c.expected, term, KeypadFamily::kRxvt);
}

INSTANTIATE_TEST_SUITE_P(Terms, RxvtKeypadTest,
                         testing::Values("rxvt-unicode", "rxvt-unicode-256color", "rxvt",
                                         "st-256color", "st"),
                         [](const auto& info) {
                           // The name is copied because the parameter is const; rxvt-unicode
                           // becomes rxvt_unicode.
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

// The names show where the border lies. A name that merely contains rxvt further on (xterm-rxvt)
// is DEC's, and beginning with st is not enough either: stterm-256color counts as st, st52 does
// not.
TEST(KeypadFamily, IsRxvtForRxvtAndStByNameAndDecForEveryOther) {
  for (const char* term : {"rxvt", "rxvt-unicode", "rxvt-unicode-256color", "rxvt-256color", "st",
                           "st-256color", "stterm-256color"})
    EXPECT_EQ(key_table::keypad_family(term), KeypadFamily::kRxvt) << term;
  // st52 and stv52 are the Atari ST's VT52.
  for (const char* term : {"vt100", "vt220", "xterm-256color", "screen-256color", "tmux-256color",
                           "linux", "st52", "stv52", "", "xterm-rxvt"})
    EXPECT_EQ(key_table::keypad_family(term), KeypadFamily::kDec) << term;
  // A null name, as getenv gives when TERM is unset, must be accepted and falls back to DEC's
  // keypad, as the empty name does.
  EXPECT_EQ(key_table::keypad_family(nullptr), KeypadFamily::kDec);
}

// --- Sequences every decoder knows --------------------------------------------------------------

struct SequenceCase {
  // Used for failure messages only, so several cases may share a name, as the four ways to send
  // Home do.
  std::string name;
  std::string bytes;
  Keystroke expected;
};

// F1..F12 by VT220 number, F1..F4 as SS3 letters, F1..F5 the Linux console's way. With xterm's
// modifier parameter (2 Shift, 5 Ctrl, 3 Alt): CSI number ; m ~ for each key, and CSI 1 ; m
// letter for F1..F4 as xterm sends them.
void add_function_keys(std::vector<SequenceCase>& cases) {
  // The row has gaps, no 16 and no 22, so the number can't be worked out from the key: F5 is 15
  // but F6 is 17.
  const char* vt220_numbers[] = {"11", "12", "13", "14", "15", "17",
                                 "18", "19", "20", "21", "23", "24"};
  const char* linux_letters[] = {"A", "B", "C", "D", "E"};
  const char* ss3_letters[] = {"P", "Q", "R", "S"};
  for (const auto& key : keycases::kFunctionKeys) {
    // Function keys count from 1 and the arrays from 0. The arrays of letters are shorter than the
    // list of keys, so the tests on i below also keep the indexing within them.
    const int i = key.number - 1;
    const std::string f = "F" + std::to_string(key.number);
    const std::string number = vt220_numbers[i];
    cases.push_back({f, "\033[" + number + "~", extended(key.plain)});
    if (i < 4)
      cases.push_back({f + ", SS3", std::string("\033O") + ss3_letters[i], extended(key.plain)});
    if (i < 5)
      cases.push_back(
          {f + ", Linux console", std::string("\033[[") + linux_letters[i], extended(key.plain)});
    // F1 to F4 get two modified forms, the others one. For F1 these are ESC [ 11 ; and ESC [ 1 ;
    // and for F5 just ESC [ 15 ;.
    std::vector<std::string> forms = {"\033[" + number + ";"};
    if (i < 4) forms.push_back("\033[1;");
    for (const std::string& form : forms) {
      // The form that starts with 1 says which key it is by its last letter, the other by its
      // number. Ctrl-F1 is therefore ESC [ 1 ; 5 P in the one and ESC [ 11 ; 5 ~ in the other,
      // both with the same keystroke.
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
  // This row has gaps as well (27 and 30), which is why numbers and keys are listed in pairs. The
  // codes run on without one: 86 for Shift-F3 up to 93 for Shift-F10.
  for (const auto& [number, expected] : f13_to_f20)
    cases.push_back({"Shift-F key as VT220 number " + std::string(number),
                     "\033[" + std::string(number) + "~", expected});
}

// Every character of the US layout, alone and with Shift.
void add_typed_characters(std::vector<SequenceCase>& cases) {
  // A letter and its capital are the same key, so the scan code stays and the character changes:
  // {30, 'a'} and {30, 'A'}. The decoder sees no Shift in the bytes and has to find the key from
  // the character.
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
    // A key whose table row gives the same character twice gets one case instead of two equal
    // ones.
    if (key.shifted != key.plain)
      cases.push_back({"character " + std::string(1, key.shifted),
                       std::string(1, key.shifted),
                       {key.scan, static_cast<std::uint8_t>(key.shifted)}});
  }
}

// Ctrl with a letter as its control byte (but Ctrl-H, -I, -J and -M, which are Backspace, Tab,
// Ctrl-Enter and Enter), and Alt with a letter or digit as ESC before it.
void add_control_and_alt_keys(std::vector<SequenceCase>& cases) {
  // The four are left out here since their bytes are expected to give other keystrokes, which the
  // hand-written list covers. Where a terminal reports keys by code there is no such clash, and
  // the cases for those reports include all the letters.
  const std::string_view taken = "hijm";
  for (const auto& key : keycases::kLetters) {
    const std::string name(1,
                           static_cast<char>(std::toupper(static_cast<unsigned char>(key.letter))));
    if (taken.find(key.letter) == std::string_view::npos)
      cases.push_back({"Ctrl-" + name,
                       std::string(1, static_cast<char>(key.control)),
                       {key.scan, key.control}});
    // The keystroke for Alt has the letter's scan code and does not depend on its case, so Alt-A
    // and Alt-Shift-A come out alike.
    cases.push_back({"Alt-" + name, "\033" + std::string(1, key.letter), extended(key.scan)});
    // ESC O begins a sequence, ESC P and ESC X a control string (DCS, SOS): Alt-Shift-O, -P and
    // -X arrive only once that has timed out (below).
    if (std::string_view("opx").find(key.letter) == std::string_view::npos)
      cases.push_back({"Alt-Shift-" + name, "\033" + name, extended(key.scan)});
  }
  // Digits need a separate scan code for Alt, as minus does: the key itself is 12, but Alt-minus
  // is 130.
  for (const auto& key : keycases::kDigits)
    cases.push_back({"Alt-" + std::string(1, key.digit), "\033" + std::string(1, key.digit),
                     extended(key.alt_scan)});
}

std::vector<SequenceCase> common_sequences() {
  // Ctrl-2 is built with a count because the literal "\0" would convert to an empty string. Alt
  // with the blank gives the plain blank {57, ' '}, unlike Alt with minus or the equals sign,
  // which have codes of their own.
  std::vector<SequenceCase> cases = {
      {.name = "Up", .bytes = "\033[A", .expected = extended(72)},
      {.name = "Up, application mode", .bytes = "\033OA", .expected = extended(72)},
      {.name = "Down", .bytes = "\033[B", .expected = extended(80)},
      {.name = "Down, application mode", .bytes = "\033OB", .expected = extended(80)},
      {.name = "Right", .bytes = "\033[C", .expected = extended(77)},
      {.name = "Right, application mode", .bytes = "\033OC", .expected = extended(77)},
      {.name = "Left", .bytes = "\033[D", .expected = extended(75)},
      {.name = "Left, application mode", .bytes = "\033OD", .expected = extended(75)},
      {.name = "Home", .bytes = "\033[1~", .expected = extended(71)},
      {.name = "Home", .bytes = "\033[7~", .expected = extended(71)},
      {.name = "Home", .bytes = "\033[H", .expected = extended(71)},
      {.name = "Home", .bytes = "\033OH", .expected = extended(71)},
      {.name = "End", .bytes = "\033[4~", .expected = extended(79)},
      {.name = "End", .bytes = "\033[8~", .expected = extended(79)},
      {.name = "End", .bytes = "\033[F", .expected = extended(79)},
      {.name = "End", .bytes = "\033OF", .expected = extended(79)},
      {.name = "Ins", .bytes = "\033[2~", .expected = extended(82)},
      {.name = "Del", .bytes = "\033[3~", .expected = extended(83)},
      {.name = "PgUp", .bytes = "\033[5~", .expected = extended(73)},
      {.name = "PgDn", .bytes = "\033[6~", .expected = extended(81)},
      {.name = "Shift-Tab", .bytes = "\033[Z", .expected = extended(15)},
      {.name = "Shift-Tab, Linux console", .bytes = "\033\t", .expected = extended(15)},
      {.name = "Ctrl-Left", .bytes = "\033[1;5D", .expected = extended(115)},
      {.name = "Ctrl-Right", .bytes = "\033[1;5C", .expected = extended(116)},
      {.name = "Ctrl-Home", .bytes = "\033[1;5H", .expected = extended(119)},
      {.name = "Ctrl-End", .bytes = "\033[1;5F", .expected = extended(117)},
      {.name = "Ctrl-Left, application mode", .bytes = "\033O5D", .expected = extended(115)},
      {.name = "Ctrl-Left, rxvt", .bytes = "\033Od", .expected = extended(115)},
      {.name = "Ctrl-Home, rxvt", .bytes = "\033[7^", .expected = extended(119)},
      {.name = "Ctrl-End, rxvt", .bytes = "\033[8^", .expected = extended(117)},
      {.name = "Shift-Home, rxvt", .bytes = "\033[7$", .expected = extended(71)},
      {.name = "Shift-Up", .bytes = "\033[1;2A", .expected = extended(72)},
      {.name = "Ctrl-Shift-Left", .bytes = "\033[1;6D", .expected = extended(115)},
      {.name = "Ctrl-Del", .bytes = "\033[3;5~", .expected = extended(147)},
      {.name = "Ctrl-PgUp", .bytes = "\033[5;5~", .expected = extended(132)},
      {.name = "Alt-Up", .bytes = "\033[1;3A", .expected = extended(152)},
      {.name = "Meta-Left", .bytes = "\033[1;9D", .expected = extended(155)},
      {.name = "Shift-F1, old xterm", .bytes = "\033O2P", .expected = extended(84)},
      {.name = "Ctrl-F1, rxvt", .bytes = "\033[11^", .expected = extended(94)},
      {.name = "Enter, keypad", .bytes = "\033OM", .expected = {28, 13}},
      {.name = "keypad centre, xterm", .bytes = "\033[E", .expected = extended(76)},
      {.name = "keypad centre, xterm application mode",
       .bytes = "\033OE",
       .expected = extended(76)},
      {.name = "keypad centre, Linux console", .bytes = "\033[G", .expected = extended(76)},
      {.name = "Ctrl-keypad centre, xterm", .bytes = "\033[1;5E", .expected = extended(143)},
      {.name = "7, keypad", .bytes = "\033Ow", .expected = {71, '7'}},
      {.name = "0, keypad", .bytes = "\033Op", .expected = {82, '0'}},
      {.name = "Enter", .bytes = "\r", .expected = {28, 13}},
      {.name = "Ctrl-J", .bytes = "\n", .expected = {28, 10}},
      {.name = "Tab", .bytes = "\t", .expected = {15, 9}},
      {.name = "Backspace as DEL", .bytes = "\177", .expected = {14, 8}},
      {.name = "Backspace as Ctrl-H", .bytes = "\b", .expected = {14, 8}},
      {.name = "Ctrl-2", .bytes = std::string(1, '\0'), .expected = {3, 0}},
      {.name = "Ctrl-backslash", .bytes = "\034", .expected = {43, 28}},
      {.name = "Ctrl-]", .bytes = "\035", .expected = {27, 29}},
      {.name = "Ctrl-6", .bytes = "\036", .expected = {7, 30}},
      {.name = "Ctrl-minus", .bytes = "\037", .expected = {12, 31}},
      {.name = "Alt-minus", .bytes = "\033-", .expected = extended(130)},
      {.name = "Alt-=", .bytes = "\033=", .expected = extended(131)},
      {.name = "Alt-blank", .bytes = "\033 ", .expected = {57, ' '}},
  };
  // The generated cases are appended to the hand-written ones; the order does not matter, as each
  // case runs on fresh decoders.
  add_function_keys(cases);
  add_typed_characters(cases);
  add_control_and_alt_keys(cases);
  return cases;
}

// With no terminfo keys and with those of every entry at hand: the entries' strings must not
// spoil the common sequences. (The large tables run as one test each: a process per case would
// cost more than the cases.)
TEST(CommonSequences, EachGivesItsPcKeystroke) {
  // The names bind to the struct's members by position, so a new member or a changed order in
  // SequenceCase has to be followed here.
  for (const auto& [name, bytes, expected] : common_sequences()) {
    expect_key({}, bytes, expected, name);
    // For a terminal whose entry isn't installed the list is empty, and the check repeats the one
    // above. The keypad is read in DEC's way throughout, also for terminals of the other family,
    // so ESC O w stays the digit 7.
    for (const auto& term : kTerms)
      expect_key(terminal_keys_of(term), bytes, expected, name + " on " + term);
  }
}

// --- Keys reported by code: the kitty protocol and xterm's modifyOtherKeys ----------------------

// xterm's modifier parameter, as both report forms carry it.
constexpr int kPlain = 1;
// The parameter is 1 plus a sum of bits: Shift 1, Alt 2, Ctrl 4. Ctrl with Shift is 1 + 4 + 1 = 6,
// and Alt with Shift is 1 + 2 + 1 = 4.
constexpr int kShiftParameter = 2;
constexpr int kAltParameter = 3;
constexpr int kAltShiftParameter = 4;
constexpr int kCtrlParameter = 5;
constexpr int kCtrlShiftParameter = 6;

// The code is the number of the key's character and the modifiers are xterm's parameter, not the
// bits themselves: no modifier is 1 and never 0.
struct CodeCase {
  std::string name;
  int code;
  int modifiers;
  Keystroke expected;
};

// Leaves the modifier out when there is none, as the protocol allows: a is ESC [ 97 u, and Ctrl-A
// is ESC [ 97 ; 5 u.
std::string kitty_report(int code, int modifiers) {
  return "\033[" + std::to_string(code) +
         (modifiers == kPlain ? "" : ";" + std::to_string(modifiers)) + "u";
}

// The modifier comes before the code here, the other way round than in the kitty form, and is
// written even when it is 1. Ctrl-A is ESC [ 27 ; 5 ; 97 ~, where 27 is a fixed number that marks
// the report and not the Esc key.
std::string modify_other_keys_report(int code, int modifiers) {
  return "\033[27;" + std::to_string(modifiers) + ";" + std::to_string(code) + "~";
}

// Keys either form reports: Esc, Enter, Tab and Backspace with each modifier, the letters with
// Ctrl and Alt, the digits with Alt, Ctrl and Alt with punctuation.
std::vector<CodeCase> keys_reported_by_code() {
  // Reports tell keys apart that share a byte otherwise. Ctrl-[ and Esc both give character 27 but
  // keep their own scan codes, 26 and 1. Alt with Esc, Enter, Tab or Backspace gives character 0,
  // and Tab even changes its scan code: 15 alone, 148 with Ctrl and 165 with Alt.
  std::vector<CodeCase> cases = {
      {.name = "Esc", .code = 27, .modifiers = kPlain, .expected = {1, 27}},
      {.name = "Shift-Esc", .code = 27, .modifiers = kShiftParameter, .expected = {1, 27}},
      {.name = "Ctrl-Esc", .code = 27, .modifiers = kCtrlParameter, .expected = {1, 27}},
      {.name = "Alt-Esc", .code = 27, .modifiers = kAltParameter, .expected = {1, 0}},
      {.name = "Enter", .code = 13, .modifiers = kPlain, .expected = {28, 13}},
      {.name = "Shift-Enter", .code = 13, .modifiers = kShiftParameter, .expected = {28, 13}},
      {.name = "Ctrl-Enter", .code = 13, .modifiers = kCtrlParameter, .expected = {28, 10}},
      {.name = "Alt-Enter", .code = 13, .modifiers = kAltParameter, .expected = {28, 0}},
      {.name = "Tab", .code = 9, .modifiers = kPlain, .expected = {15, 9}},
      {.name = "Shift-Tab", .code = 9, .modifiers = kShiftParameter, .expected = {15, 0}},
      {.name = "Ctrl-Tab", .code = 9, .modifiers = kCtrlParameter, .expected = {148, 0}},
      {.name = "Alt-Tab", .code = 9, .modifiers = kAltParameter, .expected = {165, 0}},
      {.name = "Backspace", .code = 127, .modifiers = kPlain, .expected = {14, 8}},
      {.name = "Shift-Backspace", .code = 127, .modifiers = kShiftParameter, .expected = {14, 8}},
      {.name = "Ctrl-Backspace", .code = 127, .modifiers = kCtrlParameter, .expected = {14, 127}},
      {.name = "Alt-Backspace", .code = 127, .modifiers = kAltParameter, .expected = {14, 0}},
      {.name = "Ctrl-2", .code = '2', .modifiers = kCtrlParameter, .expected = {3, 0}},
      {.name = "Ctrl-@", .code = '@', .modifiers = kCtrlShiftParameter, .expected = {3, 0}},
      {.name = "Ctrl-blank", .code = ' ', .modifiers = kCtrlParameter, .expected = {3, 0}},
      {.name = "Ctrl-backslash", .code = '\\', .modifiers = kCtrlParameter, .expected = {43, 28}},
      {.name = "Ctrl-]", .code = ']', .modifiers = kCtrlParameter, .expected = {27, 29}},
      {.name = "Ctrl-[", .code = '[', .modifiers = kCtrlParameter, .expected = {26, 27}},
      {.name = "Ctrl-6", .code = '6', .modifiers = kCtrlParameter, .expected = {7, 30}},
      {.name = "Ctrl-^", .code = '^', .modifiers = kCtrlShiftParameter, .expected = {7, 30}},
      {.name = "Ctrl-minus", .code = '-', .modifiers = kCtrlParameter, .expected = {12, 31}},
      {.name = "Ctrl-_", .code = '_', .modifiers = kCtrlShiftParameter, .expected = {12, 31}},
      {.name = "Alt-minus", .code = '-', .modifiers = kAltParameter, .expected = {130, 0}},
      {.name = "Alt-=", .code = '=', .modifiers = kAltParameter, .expected = {131, 0}},
      {.name = "Alt-blank", .code = ' ', .modifiers = kAltParameter, .expected = {57, ' '}},
      {.name = "a by code", .code = 'a', .modifiers = kPlain, .expected = {30, 'a'}},
      {.name = "Shift-A by code", .code = 'A', .modifiers = kShiftParameter, .expected = {30, 'A'}},
      {.name = "Ctrl-A as capital",
       .code = 'A',
       .modifiers = kCtrlShiftParameter,
       .expected = {30, 1}},
  };
  for (const auto& key : keycases::kLetters) {
    const std::string name(1,
                           static_cast<char>(std::toupper(static_cast<unsigned char>(key.letter))));
    // H, I, J and M belong here too: the report names the letter, so Ctrl-H keeps the scan code of
    // H and is not turned into Backspace.
    cases.push_back({"Ctrl-" + name, key.letter, kCtrlParameter, {key.scan, key.control}});
    cases.push_back(
        {"Ctrl-Shift-" + name, key.letter, kCtrlShiftParameter, {key.scan, key.control}});
    cases.push_back({"Alt-" + name, key.letter, kAltParameter, extended(key.scan)});
    // The code stays that of the small letter although Shift is down, since the modifier says so.
    // The list above has the opposite case, a capital A with Ctrl and Shift, which must give the
    // same {30, 1} as Ctrl-A.
    cases.push_back({"Alt-Shift-" + name, key.letter, kAltShiftParameter, extended(key.scan)});
  }
  for (const auto& key : keycases::kDigits)
    cases.push_back(
        {"Alt-" + std::string(1, key.digit), key.digit, kAltParameter, extended(key.alt_scan)});
  return cases;
}

TEST(KeysReportedByCode, BothFormsGiveThePcKeystroke) {
  // Both spellings of a report must end in one result, so each case is written out twice from the
  // same code and modifier.
  for (const auto& [name, code, modifiers, expected] : keys_reported_by_code()) {
    expect_key({}, kitty_report(code, modifiers), expected, name + ", kitty");
    expect_key({}, modify_other_keys_report(code, modifiers), expected, name + ", modifyOtherKeys");
  }
}

// The keypad: the kitty protocol gives each of its keys a code of its own, U+E037 (57399)
// onwards; Num Lock on for the digits, off for the cursor keys.
const CodeCase kKeypadCodes[] = {
    {.name = "keypad 0", .code = 57399, .modifiers = kPlain, .expected = {82, '0'}},
    {.name = "keypad 1", .code = 57400, .modifiers = kPlain, .expected = {79, '1'}},
    {.name = "keypad 2", .code = 57401, .modifiers = kPlain, .expected = {80, '2'}},
    {.name = "keypad 3", .code = 57402, .modifiers = kPlain, .expected = {81, '3'}},
    {.name = "keypad 4", .code = 57403, .modifiers = kPlain, .expected = {75, '4'}},
    {.name = "keypad 5", .code = 57404, .modifiers = kPlain, .expected = {76, '5'}},
    {.name = "keypad 6", .code = 57405, .modifiers = kPlain, .expected = {77, '6'}},
    {.name = "keypad 7", .code = 57406, .modifiers = kPlain, .expected = {71, '7'}},
    {.name = "keypad 8", .code = 57407, .modifiers = kPlain, .expected = {72, '8'}},
    {.name = "keypad 9", .code = 57408, .modifiers = kPlain, .expected = {73, '9'}},
    {.name = "keypad decimal point", .code = 57409, .modifiers = kPlain, .expected = {83, '.'}},
    {.name = "keypad slash", .code = 57410, .modifiers = kPlain, .expected = {53, '/'}},
    {.name = "keypad star", .code = 57411, .modifiers = kPlain, .expected = {55, '*'}},
    {.name = "keypad minus", .code = 57412, .modifiers = kPlain, .expected = {74, '-'}},
    {.name = "keypad plus", .code = 57413, .modifiers = kPlain, .expected = {78, '+'}},
    {.name = "keypad Enter", .code = 57414, .modifiers = kPlain, .expected = {28, 13}},
    {.name = "keypad Ctrl-Enter", .code = 57414, .modifiers = kCtrlParameter, .expected = {28, 10}},
    {.name = "keypad Left", .code = 57417, .modifiers = kPlain, .expected = extended(75)},
    {.name = "keypad Right", .code = 57418, .modifiers = kPlain, .expected = extended(77)},
    {.name = "keypad Up", .code = 57419, .modifiers = kPlain, .expected = extended(72)},
    {.name = "keypad Down", .code = 57420, .modifiers = kPlain, .expected = extended(80)},
    {.name = "keypad PgUp", .code = 57421, .modifiers = kPlain, .expected = extended(73)},
    {.name = "keypad PgDn", .code = 57422, .modifiers = kPlain, .expected = extended(81)},
    {.name = "keypad Home", .code = 57423, .modifiers = kPlain, .expected = extended(71)},
    {.name = "keypad End", .code = 57424, .modifiers = kPlain, .expected = extended(79)},
    {.name = "keypad Ins", .code = 57425, .modifiers = kPlain, .expected = extended(82)},
    {.name = "keypad Del", .code = 57426, .modifiers = kPlain, .expected = extended(83)},
    {.name = "keypad Ctrl-Left",
     .code = 57417,
     .modifiers = kCtrlParameter,
     .expected = extended(115)},
    {.name = "keypad Ctrl-End",
     .code = 57424,
     .modifiers = kCtrlParameter,
     .expected = extended(117)},
    {.name = "keypad Alt-Del",
     .code = 57426,
     .modifiers = kAltParameter,
     .expected = extended(163)},
    {.name = "keypad centre", .code = 57427, .modifiers = kPlain, .expected = extended(76)},
};

// Only the kitty form is built, as these codes belong to its protocol. The code alone separates
// digits from cursor keys: 57406 is the 7 as {71, '7'} and 57423 is Home as extended(71).
// Modifiers act on the cursor keys as they do elsewhere, so 57417 with Ctrl is 115, Ctrl-Left.
TEST(KeysReportedByCode, KeypadCodesGiveThePcKeystroke) {
  for (const auto& [name, code, modifiers, expected] : kKeypadCodes)
    expect_key({}, kitty_report(code, modifiers), expected, name);
}

// The other functional keys the kitty protocol sends as CSI u (the editing and cursor keys and
// F1..F12 it sends in the forms above) with modifiers: alone, Ctrl, Alt.
struct EditingKey {
  std::string name;
  // A number must stand before the last byte, or there would be nothing for the modifier to
  // follow. Home is therefore written ESC [ 1 H and not in its shorter form ESC [ H.
  std::string plain;  // the sequence; the modifier goes before its last byte
  Keystroke alone, ctrl, alt;
};

// Each key has unrelated codes for its three states, so they can't be computed from one another:
// PgUp is 73, 132 with Ctrl and 153 with Alt.
const EditingKey kEditingKeys[] = {
    {.name = "Ins",
     .plain = "\033[2~",
     .alone = extended(82),
     .ctrl = extended(146),
     .alt = extended(162)},
    {.name = "Del",
     .plain = "\033[3~",
     .alone = extended(83),
     .ctrl = extended(147),
     .alt = extended(163)},
    {.name = "PgUp",
     .plain = "\033[5~",
     .alone = extended(73),
     .ctrl = extended(132),
     .alt = extended(153)},
    {.name = "PgDn",
     .plain = "\033[6~",
     .alone = extended(81),
     .ctrl = extended(118),
     .alt = extended(161)},
    {.name = "Home",
     .plain = "\033[1H",
     .alone = extended(71),
     .ctrl = extended(119),
     .alt = extended(151)},
    {.name = "End",
     .plain = "\033[1F",
     .alone = extended(79),
     .ctrl = extended(117),
     .alt = extended(159)},
    {.name = "Up",
     .plain = "\033[1A",
     .alone = extended(72),
     .ctrl = extended(141),
     .alt = extended(152)},
    {.name = "Down",
     .plain = "\033[1B",
     .alone = extended(80),
     .ctrl = extended(145),
     .alt = extended(160)},
    {.name = "Left",
     .plain = "\033[1D",
     .alone = extended(75),
     .ctrl = extended(115),
     .alt = extended(155)},
    {.name = "Right",
     .plain = "\033[1C",
     .alone = extended(77),
     .ctrl = extended(116),
     .alt = extended(157)},
};

TEST(EditingKeys, WithXtermModifiersGiveThePcKeystrokes) {
  for (const auto& [name, plain, alone, ctrl, alt] : kEditingKeys) {
    // Cutting off the last byte and putting it back after the modifier turns ESC [ 2 ~ into ESC [
    // 2 ; 5 ~ and ESC [ 1 H into ESC [ 1 ; 5 H.
    const std::string head = plain.substr(0, plain.size() - 1);
    const char last = plain.back();
    expect_key({}, plain, alone, name);
    // Shift has no code of its own for these keys, so the plain keystroke is expected.
    expect_key({}, head + ";2" + last, alone, "Shift-" + name);
    expect_key({}, head + ";5" + last, ctrl, "Ctrl-" + name);
    expect_key({}, head + ";3" + last, alt, "Alt-" + name);
  }
}

TEST(KeyDecoder, KeysTypedTogetherAllArrive) {
  Keyboard keyboard;
  // All six keys lie in one feed with no time between them, so each has to be ended by its own
  // last byte and not by a timeout. The final \003 is Ctrl-C as {46, 3}.
  EXPECT_EQ(keyboard.type("a\033[A\033OP\r\033[1;5D\003"),
            (Keys{{30, 'a'}, extended(72), extended(59), {28, 13}, extended(115), {46, 3}}));
}

// A terminal in newline mode sends CR LF for one Return; a LF that comes on its own, or later
// than the Esc timeout after the CR, is Ctrl-J.
struct LineEndCase {
  const char* name;
  // The pause of a read is added to the clock before its bytes go in, so the first one matters
  // little and is zero throughout the table.
  std::vector<std::pair<Millis, std::string>> reads;  // each after a pause of its own
  Keys expected;
};

const Keys::value_type kEnter{28, 13};
const Keys::value_type kCtrlJ{28, 10};

// A CR takes away one LF, and only the one directly after it: CR LF LF is Enter and Ctrl-J, and a
// cursor key in between leaves the LF standing. The order matters as well, since LF CR is two
// keys. The limit is the Esc timeout: just under it the pair is one Return, a millisecond over it
// two keys.
const LineEndCase kLineEnds[] = {
    {"CR LF in one read", {{Millis{0}, "\r\n"}}, {kEnter}},
    {"CR LF split", {{Millis{0}, "\r"}, {kJustUnderTimeout, "\n"}}, {kEnter}},
    {"LF later than the timeout",
     {{Millis{0}, "\r"}, {KeyDecoder::kEscTimeout + Millis{1}, "\n"}},
     {kEnter, kCtrlJ}},
    {"LF alone", {{Millis{0}, "\n"}}, {kCtrlJ}},
    {"LF after a letter", {{Millis{0}, "a\n"}}, {{30, 'a'}, kCtrlJ}},
    {"two lines", {{Millis{0}, "a\r\nb\r\n"}}, {{30, 'a'}, kEnter, {48, 'b'}, kEnter}},
    {"CR CR LF", {{Millis{0}, "\r\r\n"}}, {kEnter, kEnter}},
    {"CR LF LF", {{Millis{0}, "\r\n\n"}}, {kEnter, kCtrlJ}},
    {"LF CR", {{Millis{0}, "\n\r"}}, {kCtrlJ, kEnter}},
    {"CR, a key, LF", {{Millis{0}, "\r\033[A\n"}}, {kEnter, extended(72), kCtrlJ}},
};

class LineEndTest : public testing::TestWithParam<LineEndCase> {};

// Enter is expected at the CR itself, with nothing pending, as the common sequences check. The
// decoder can't wait to see whether an LF follows and has to drop the LF when it comes.
TEST_P(LineEndTest, CrLfIsOneEnterAndEveryOtherLfIsCtrlJ) {
  Keyboard keyboard;
  Keys keys;
  for (const auto& [pause, bytes] : GetParam().reads) {
    // Moves the clock without calling idle, so the decoder must judge by the times of the two
    // feeds alone whether the LF is too late.
    keyboard.advance(pause);
    Keys read = keyboard.type(bytes);
    keys.insert(keys.end(), read.begin(), read.end());
  }
  EXPECT_EQ(keys, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Reads, LineEndTest, testing::ValuesIn(kLineEnds),
                         [](const auto& info) { return test_name(info.param.name, info.index); });

// --- Esc and Alt --------------------------------------------------------------------------------

TEST(EscKey, ArrivesOnceTheTimeoutHasPassed) {
  Keyboard keyboard;
  EXPECT_EQ(keyboard.type("\033"), Keys{});
  EXPECT_TRUE(keyboard.pending());
  // One millisecond short gives nothing, and the next one gives the key: the deadline itself
  // already counts as passed. The last wait of the test checks that the key comes once.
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
  // A read that brings no bytes must leave the deadline where it was. If it started the timeout
  // afresh, the wait of one millisecond after it would still give nothing.
  EXPECT_EQ(keyboard.type(""), Keys{});
  EXPECT_EQ(keyboard.wait(Millis{1}), (Keys{{1, 27}}));
}

TEST(EscKey, KeyAfterTheTimeoutIsAKeyOfItsOwn) {
  Keyboard keyboard;
  keyboard.type("\033");
  // The clock now stands exactly at the deadline, and no idle call was made. feed has to settle
  // the old Esc first and then read the a; joining them would give Alt-A.
  keyboard.advance(KeyDecoder::kEscTimeout);
  EXPECT_EQ(keyboard.type("a"), (Keys{{1, 27}, {30, 'a'}}));
  keyboard.type("\033");
  keyboard.advance(Millis{500});
  // Long after the timeout the rest of a cursor sequence is plain text: the bracket and a capital
  // A, where the same three bytes sent together would be Up.
  EXPECT_EQ(keyboard.type("[A"), (Keys{{1, 27}, {26, '['}, {30, 'A'}}));
}

// The first of two waits with the second, as it may be Alt with the key that follows.
TEST(EscKey, EscEscIsTwoEscsOnceTheTimeoutHasPassed) {
  Keyboard keyboard;
  EXPECT_EQ(keyboard.type("\033\033"), Keys{});
  EXPECT_EQ(keyboard.wait(kJustUnderTimeout), Keys{});
  // Both come out at one deadline, in one call; the second does not start a timeout of its own
  // when the first is settled.
  EXPECT_EQ(keyboard.wait(Millis{1}), (Keys{{1, 27}, {1, 27}}));
  EXPECT_FALSE(keyboard.pending());
  // With three in a row the first can no longer be the start of anything, as at most one ESC goes
  // before a key's sequence. It comes out at once, and the other two are held as before.
  EXPECT_EQ(keyboard.type("\033\033\033"), (Keys{{1, 27}}));
  EXPECT_EQ(keyboard.wait(KeyDecoder::kEscTimeout), (Keys{{1, 27}, {1, 27}}));
}

// rxvt sends Alt with a cursor, editing or function key as ESC before the key's whole sequence.
// Alt counts before Ctrl and Shift, as in the PC's table; a key with no Alt form on a PC gives
// nothing. ESC before anything that is no key's sequence is the Esc key.
struct EscBeforeCase {
  std::string name;
  std::string bytes;
  Keys expected;
  // Cases that leave this out use DEC's keypad, so just those written for rxvt have to name a
  // family.
  KeypadFamily keypad = KeypadFamily::kDec;
};

// The same bytes can differ by keypad: ESC ESC O x is Alt-Up for rxvt, and for DEC, where ESC O x
// is the digit 8, it is no key at all. A code that already holds a modifier loses it to Alt: ESC [
// 25 ~ alone is Shift-F3, and with ESC before it Alt-F3 (106). Where no Alt key results from a
// sequence that isn't a key, the first ESC is still given as Esc.
const EscBeforeCase kEscBefore[] = {
    {.name = "Alt-Left", .bytes = "\033\033[D", .expected = {extended(155)}},
    {.name = "Alt-Right", .bytes = "\033\033[C", .expected = {extended(157)}},
    {.name = "Alt-Up", .bytes = "\033\033[A", .expected = {extended(152)}},
    {.name = "Alt-Down", .bytes = "\033\033[B", .expected = {extended(160)}},
    {.name = "Alt-Up, application mode", .bytes = "\033\033OA", .expected = {extended(152)}},
    {.name = "Alt-Home", .bytes = "\033\033[7~", .expected = {extended(151)}},
    {.name = "Alt-End", .bytes = "\033\033[8~", .expected = {extended(159)}},
    {.name = "Alt-PgUp", .bytes = "\033\033[5~", .expected = {extended(153)}},
    {.name = "Alt-PgDn", .bytes = "\033\033[6~", .expected = {extended(161)}},
    {.name = "Alt-Ins", .bytes = "\033\033[2~", .expected = {extended(162)}},
    {.name = "Alt-Del", .bytes = "\033\033[3~", .expected = {extended(163)}},
    {.name = "Alt-F1", .bytes = "\033\033[11~", .expected = {extended(104)}},
    {.name = "Alt-F1, SS3", .bytes = "\033\033OP", .expected = {extended(104)}},
    {.name = "Alt-F10", .bytes = "\033\033[21~", .expected = {extended(113)}},
    {.name = "Alt-F12", .bytes = "\033\033[24~", .expected = {extended(140)}},
    {.name = "Alt-Shift-F3", .bytes = "\033\033[25~", .expected = {extended(106)}},
    {.name = "Alt-Ctrl-Left", .bytes = "\033\033Od", .expected = {extended(155)}},
    {.name = "Alt-Ctrl-Home", .bytes = "\033\033[7^", .expected = {extended(151)}},
    {.name = "Alt with the keypad's Up, rxvt",
     .bytes = "\033\033Ox",
     .expected = {extended(152)},
     .keypad = KeypadFamily::kRxvt},
    {.name = "Alt with the keypad's 8: none", .bytes = "\033\033Ox", .expected = {}},
    {.name = "Alt with the keypad's centre: none",
     .bytes = "\033\033Ou",
     .expected = {},
     .keypad = KeypadFamily::kRxvt},
    {.name = "Esc, then Alt-X", .bytes = "\033\033x", .expected = {{1, 27}, extended(45)}},
    {.name = "Esc, then a key of no PC key", .bytes = "\033\033[99~", .expected = {{1, 27}}},
    {.name = "Esc, then Enter cutting ESC [ short",
     .bytes = "\033\033[\r",
     .expected = {{1, 27}, {28, 13}}},
    {.name = "Esc, then a control string", .bytes = "\033\033]0;t\a", .expected = {{1, 27}}},
    {.name = "Esc, then Ctrl-A by code", .bytes = "\033\033[97;5u", .expected = {{1, 27}, {30, 1}}},
    {.name = "Esc, then Alt-Left", .bytes = "\033\033\033[D", .expected = {{1, 27}, extended(155)}},
};

// The same keys whether the bytes come whole or one by one with gaps under the Esc timeout (an
// Esc may come before the last byte).
void expect_typed(const EscBeforeCase& c) {
  // Compares the keys as a whole and not when each arrived, unlike expect_keys, which demands
  // silence up to the last byte. Cases that begin with a separate Esc could not meet that.
  SCOPED_TRACE(c.name + ": " + printable(c.bytes));
  Keyboard whole({}, KeyDecoder::kEscTimeout, c.keypad);
  EXPECT_EQ(whole.type(c.bytes), c.expected);
  EXPECT_FALSE(whole.pending());
  Keyboard slow({}, KeyDecoder::kEscTimeout, c.keypad);
  EXPECT_EQ(slow.type_slowly(c.bytes), c.expected);
  EXPECT_FALSE(slow.pending());
}

TEST(EscKey, BeforeAWholeKeySequenceIsAltWithThatKey) {
  for (const EscBeforeCase& c : kEscBefore) expect_typed(c);
  // The terminal's own strings too: rxvt's entry names its Home ESC [ 7 ~.
  for (const char* term : {"rxvt-unicode", "xterm-256color"}) {
    // Goes on to the next name rather than skipping the test, as the table above has already been
    // checked and the other entry may be installed.
    if (!terminfo_entry_installed(term)) continue;
    const auto& keys = terminal_keys_of(term);
    const auto home = std::find_if(keys.begin(), keys.end(),
                                   [](const TerminfoKey& k) { return k.capability == "khome"; });
    // Ends the test if the entry names no Home, because the next line reads through the iterator.
    ASSERT_NE(home, keys.end()) << term;
    // Puts an ESC before whatever the entry sends for Home, so the check follows the installed
    // entry and does not assume its bytes.
    expect_key(keys, "\033" + home->sequence, extended(151), std::string("Alt-Home on ") + term);
  }
}

TEST(EscKey, LetterJustInsideTheTimeoutMakesAlt) {
  Keyboard keyboard;
  keyboard.type("\033");
  // The x arrives one millisecond before the Esc deadline and gives Alt-X (45) alone, with no Esc
  // before it.
  EXPECT_EQ(keyboard.type_slowly("x"), Keys{extended(45)});
  EXPECT_FALSE(keyboard.pending());
}

TEST(EscKey, EscBracketAloneIsDroppedAndEscOPXAreAltOnceTheSequenceTimeoutHasPassed) {
  Keyboard keyboard;
  EXPECT_EQ(keyboard.type("\033["), Keys{});
  // Once a [ has followed the ESC, the sequence timeout applies and not the Esc timeout. When it
  // runs out, the two bytes vanish, as Alt with a bracket is no key here.
  EXPECT_EQ(keyboard.wait(KeyDecoder::kSequenceTimeout - Millis{1}), Keys{});
  EXPECT_TRUE(keyboard.pending());
  EXPECT_EQ(keyboard.wait(Millis{1}), Keys{});
  EXPECT_FALSE(keyboard.pending());
  EXPECT_EQ(keyboard.type("\033O"), Keys{});
  // ESC O, ESC P and ESC X can open something longer but are Alt with a letter as well. When
  // nothing follows, the second reading is taken: 24, 25 and 45. ESC ] has no such reading and
  // gives nothing.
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
  // The deadline comes from the value given to the constructor and not from the standard timeout.
  // At 199 ms an x still joins the ESC, with a gap of zero so that the clock stays there; at 200
  // ms the Esc is settled.
  EXPECT_EQ(keyboard.due_in(), Millis{200});
  EXPECT_EQ(keyboard.wait(Millis{199}), Keys{});
  EXPECT_EQ(keyboard.type_slowly("x", Millis{0}), Keys{extended(45)});
  keyboard.type("\033");
  EXPECT_EQ(keyboard.wait(Millis{200}), (Keys{{1, 27}}));
}

TEST(EscKey, TimeoutGivenOutsideItsRangeIsClamped) {
  Keyboard hasty({}, Millis{0});
  hasty.type("\033");
  // The limits are 5 and 1000 ms, so 0 is raised to 5 and 60000 is lowered to 1000. The
  // constructor applies them itself; they do not depend on the value having come through
  // esc_timeout_from.
  EXPECT_EQ(hasty.due_in(), Millis{5});
  Keyboard patient({}, Millis{60000});
  patient.type("\033");
  EXPECT_EQ(patient.due_in(), Millis{1000});
  // A begun sequence never waits less than a lone Esc.
  patient.type("[");
  EXPECT_EQ(patient.due_in(), Millis{1000});
}

struct EscDelayCase {
  // The text of the variable, or null when it is not set.
  const char* value;
  int millis;
};

// What is no number as a whole gives the default of 25: unset, empty, trailing text as in "100ms",
// or negative. Numbers are held between 5 and 1000, including one too long for an integer. The
// base follows C's prefixes, so "0x20" is 32 and "010" is 8, and a leading blank is allowed.
const EscDelayCase kEscDelays[] = {
    {.value = nullptr, .millis = 25},  {.value = "", .millis = 25},
    {.value = "abc", .millis = 25},    {.value = "100ms", .millis = 25},
    {.value = "-40", .millis = 25},    {.value = "100", .millis = 100},
    {.value = "0", .millis = 5},       {.value = "4", .millis = 5},
    {.value = "5", .millis = 5},       {.value = "1000", .millis = 1000},
    {.value = "1001", .millis = 1000}, {.value = "99999999999999999999", .millis = 1000},
    {.value = "0x20", .millis = 32},   {.value = "010", .millis = 8},
    {.value = " 50", .millis = 50},
};

TEST(EscKey, TimeoutIsReadFromEscDelayAsNcursesReadsIt) {
  // The message replaces a null value by a word, since a null character pointer must not be
  // streamed.
  for (const auto& [value, millis] : kEscDelays)
    EXPECT_EQ(KeyDecoder::esc_timeout_from(value), Millis{millis})
        << "ESCDELAY=" << (value ? value : "(unset)");
}

// --- Waiting for the rest of a key --------------------------------------------------------------

TEST(Deadline, IsNoneWhileNothingIsHeld) {
  Keyboard keyboard;
  EXPECT_EQ(keyboard.due_in(), std::nullopt);
  // A letter, a whole sequence and a whole two-byte character: once the last byte of each is in,
  // no deadline may remain, or a caller would wake up for nothing.
  keyboard.type("a\033[A\u00e9");
  EXPECT_EQ(keyboard.due_in(), std::nullopt);
}

// The wait is given for the moment right after the last byte.
struct HeldCase {
  std::string name;
  std::string bytes;
  Millis due_in;
};

// Only the bare ESC has the short wait. Everything that shows a second byte of a sequence, and a
// character cut off between its UTF-8 bytes, gets the long one.
const HeldCase kHeld[] = {
    {.name = "lone Esc", .bytes = "\033", .due_in = KeyDecoder::kEscTimeout},
    {.name = "ESC [", .bytes = "\033[", .due_in = KeyDecoder::kSequenceTimeout},
    {.name = "ESC O", .bytes = "\033O", .due_in = KeyDecoder::kSequenceTimeout},
    {.name = "CSI with parameters", .bytes = "\033[1;5", .due_in = KeyDecoder::kSequenceTimeout},
    {.name = "CSI with an intermediate byte",
     .bytes = "\033[1 ",
     .due_in = KeyDecoder::kSequenceTimeout},
    {.name = "Linux console function key",
     .bytes = "\033[[",
     .due_in = KeyDecoder::kSequenceTimeout},
    {.name = "SS3 with a modifier", .bytes = "\033O5", .due_in = KeyDecoder::kSequenceTimeout},
    {.name = "begun UTF-8 character", .bytes = "\xE2\x96", .due_in = KeyDecoder::kSequenceTimeout},
};

TEST(Deadline, IsTheEscTimeoutForALoneEscAndLongerForABegunKey) {
  for (const auto& [name, bytes, due_in] : kHeld) {
    SCOPED_TRACE(name);
    Keyboard keyboard;
    keyboard.type(bytes);
    EXPECT_EQ(keyboard.due_in(), due_in);
    // Moving the clock leaves the deadline fixed, so the time left drops by the same 10 ms.
    // Waiting for due_in - 11 and then for 1 adds up to exactly due_in, and the key must stay held
    // until that last millisecond.
    keyboard.advance(Millis{10});
    EXPECT_EQ(keyboard.due_in(), due_in - Millis{10});
    // Calling idle before the deadline settles nothing; at the deadline, everything.
    EXPECT_EQ(keyboard.wait(due_in - Millis{11}), Keys{});
    EXPECT_TRUE(keyboard.pending());
    // The keys returned are not compared, because they differ by case: a lone ESC gives Esc, ESC O
    // gives Alt-O and a begun CSI nothing. What counts here is that nothing stays held.
    keyboard.wait(Millis{1});
    EXPECT_FALSE(keyboard.pending());
    EXPECT_EQ(keyboard.due_in(), std::nullopt);
  }
}

// A slow link splits a sequence; what comes after a pause must not become text.
TEST(Deadline, SequenceSplitByASlowLinkIsStillOneKey) {
  Keyboard keyboard;
  EXPECT_EQ(keyboard.type("\033["), Keys{});
  // The pause falls after ESC [, where the sequence timeout already applies. Before the bracket,
  // the ESC would have to be followed within the Esc timeout.
  keyboard.advance(Millis{40});
  EXPECT_EQ(keyboard.type("1;5F"), Keys{extended(117)});
  EXPECT_EQ(keyboard.type("\033[1;"), Keys{});
  keyboard.advance(Millis{499});
  EXPECT_EQ(keyboard.type("5D"), Keys{extended(115)});
  EXPECT_EQ(keyboard.type("\xC3"), Keys{});
  keyboard.advance(Millis{300});
  // The two halves of a UTF-8 character are joined across 300 ms in the same way and give code
  // 130, the e acute.
  EXPECT_EQ(keyboard.type("\xA9"), typed_char(130));
}

TEST(Deadline, EachByteOfASequencePutsItOff) {
  Keyboard keyboard;
  keyboard.type("\033[");
  // The three bytes take 1200 ms together, with no gap longer than 400. The sequence survives
  // because each byte starts the wait afresh, and the next check finds the full timeout still
  // ahead.
  EXPECT_EQ(keyboard.type_slowly("1;5", Millis{400}), Keys{});
  EXPECT_EQ(keyboard.due_in(), KeyDecoder::kSequenceTimeout);
  EXPECT_EQ(keyboard.type_slowly("D", Millis{400}), Keys{extended(115)});
}

TEST(Deadline, SequenceThatStallsIsDroppedWholeAndWhatFollowsIsText) {
  Keyboard keyboard;
  keyboard.type("\033[1;5");
  EXPECT_EQ(keyboard.wait(KeyDecoder::kSequenceTimeout), Keys{});
  // The F that would have completed Ctrl-End now comes after the begun sequence was given up, so
  // it is the capital letter with its own scan code.
  EXPECT_EQ(keyboard.type("F"), (Keys{{33, 'F'}}));
}

// --- Unknown and malformed input ----------------------------------------------------------------

struct DroppedCase {
  std::string name;
  std::string bytes;
};

// Each is well enough formed for its end to be found, but names no key. The two overlong ones
// check that a sequence past the length of any key is still followed to its last byte, so none of
// its hundred digits or blanks come out as typed text.
const DroppedCase kDropped[] = {
    {.name = "unknown number", .bytes = "\033[99~"},
    {.name = "unknown letter", .bytes = "\033[1;5X"},
    {.name = "key number without a key", .bytes = "\033[27;5~"},
    {.name = "too many parameters", .bytes = "\033[1;5;7;8D"},
    {.name = "private parameters (device attributes)", .bytes = "\033[?1;2c"},
    {.name = "mouse report", .bytes = "\033[<0;10;5M"},
    {.name = "bracketed paste start", .bytes = "\033[200~"},
    {.name = "intermediate byte", .bytes = "\033[1 q"},
    {.name = "unknown Linux console key", .bytes = "\033[[F"},
    {.name = "Alt with punctuation", .bytes = "\033;"},
    {.name = "Alt with Ctrl-A", .bytes = "\033\001"},
    {.name = "Ctrl-Alt by code", .bytes = "\033[97;7u"},
    {.name = "overlong", .bytes = "\033[" + std::string(100, '1') + "~"},
    {.name = "overlong with intermediates", .bytes = "\033[1" + std::string(100, ' ') + "p"},
};

// Without this overload GoogleTest would show the parameter as a dump of the object's memory.
void PrintTo(const DroppedCase& c, std::ostream* os) {
  *os << c.name << ": " << printable(c.bytes);
}

class DroppedSequenceTest : public testing::TestWithParam<DroppedCase> {};

TEST_P(DroppedSequenceTest, VanishesWholeAndTheNextKeyArrives) {
  const auto& [name, bytes] = GetParam();
  SCOPED_TRACE(name);
  Keyboard whole;
  // The x shows that nothing after the sequence was swallowed with it, and the Down after that
  // shows that the decoder still reads sequences normally.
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

// The byte that interrupts may be a control byte, a blank, a digit where a letter is due, or the
// start of a UTF-8 character. ESC O before it gives no Alt-O: that reading needs the timeout, and
// here the next byte came first.
const CutShortCase kCutShort[] = {
    {.name = "Enter after ESC O", .bytes = "\033O\r", .expected = {{28, 13}}},
    {.name = "Backspace after ESC O", .bytes = "\033O\177", .expected = {{14, 8}}},
    {.name = "blank after ESC O", .bytes = "\033O ", .expected = {{57, ' '}}},
    {.name = "e acute after ESC O", .bytes = "\033O\u00e9", .expected = typed_char(130)},
    {.name = "Tab after ESC [", .bytes = "\033[\t", .expected = {{15, 9}}},
    {.name = "Ctrl-A inside CSI", .bytes = "\033[1\001", .expected = {{30, 1}}},
    {.name = "Enter inside CSI", .bytes = "\033[12\r", .expected = {{28, 13}}},
    {.name = "digit after ESC [ [", .bytes = "\033[[1", .expected = {{2, '1'}}},
};

void PrintTo(const CutShortCase& c, std::ostream* os) {
  *os << c.name << ": " << printable(c.bytes);
}

// The bytes followed by an x, typed whole and byte by byte, give the expected keys and then the
// x: whatever the bytes were, the next key is not lost.
void expect_keys_and_then_x(const std::string& bytes, const Keys& expected) {
  // The x, scan code 45, is added to a copy, and the slow pass uses the default gap just under the
  // Esc timeout. Keys are compared in total, so it does not matter at which byte each of them came
  // out.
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
  // An ESC can't be part of a CSI sequence, so what was begun is dropped and the new sequence is
  // read from its start. In the next check ESC O is dropped likewise, and only Down arrives.
  EXPECT_EQ(keyboard.type("\033[1;\033[A"), Keys{extended(72)});
  EXPECT_EQ(keyboard.type("\033O\033OB"), Keys{extended(80)});
}

// --- The terminal's replies ---------------------------------------------------------------------

struct ReplyCase {
  std::string name;
  std::string bytes;
  // How many replies of each kind the bytes hold. Both are 0 for a report that is swallowed
  // without being an answer to either query.
  int keyboard_flags;
  int device_attributes;
  int cterm = 0;  // of those, CTerm's
};

// Replies may be longer than any key sequence and must be counted all the same. For CTerm the
// leading parameters have to match as whole numbers: a last one of 1090 in place of 109 counts as
// device attributes but not as CTerm's.
const ReplyCase kReplies[] = {
    {.name = "keyboard flags 0", .bytes = "\033[?0u", .keyboard_flags = 1, .device_attributes = 0},
    {.name = "keyboard flags 1", .bytes = "\033[?1u", .keyboard_flags = 1, .device_attributes = 0},
    {.name = "keyboard flags 31",
     .bytes = "\033[?31u",
     .keyboard_flags = 1,
     .device_attributes = 0},
    {.name = "device attributes, VT102",
     .bytes = "\033[?6c",
     .keyboard_flags = 0,
     .device_attributes = 1},
    {.name = "device attributes, xterm",
     .bytes = "\033[?64;1;2;6;9;15;16;17;18;21;22;28c",
     .keyboard_flags = 0,
     .device_attributes = 1},
    {.name = "device attributes longer than any key",
     .bytes = "\033[?65" + std::string(60, ';') + "1c",
     .keyboard_flags = 0,
     .device_attributes = 1},
    {.name = "keyboard flags after an 8-bit CSI",
     .bytes = "\xc2\x9b?1u",
     .keyboard_flags = 1,
     .device_attributes = 0},
    {.name = "both, as a terminal answers the query",
     .bytes = "\033[?1u\033[?62;22c",
     .keyboard_flags = 1,
     .device_attributes = 1},
    {.name = "device attributes, CTerm 1.316",
     .bytes = "\033[=67;84;101;114;109;1;316c",
     .keyboard_flags = 0,
     .device_attributes = 1,
     .cterm = 1},
    {.name = "device attributes, CTerm with a fork's parameters past any key's length",
     .bytes = "\033[=67;84;101;114;109;1;316;" + std::string(40, '7') + "c",
     .keyboard_flags = 0,
     .device_attributes = 1,
     .cterm = 1},
    {.name = "device attributes, CTerm with no version",
     .bytes = "\033[=67;84;101;114;109c",
     .keyboard_flags = 0,
     .device_attributes = 1,
     .cterm = 1},
    {.name = "device attributes, another terminal's after CSI =",
     .bytes = "\033[=67;84;101;114;1090c",
     .keyboard_flags = 0,
     .device_attributes = 1},
    {.name = "CTerm's font state report, no attributes",
     .bytes = "\033[=1;0;99;0;0;0;0n",
     .keyboard_flags = 0,
     .device_attributes = 0},
};

void PrintTo(const ReplyCase& c, std::ostream* os) {
  *os << c.name << ": " << printable(c.bytes);
}

class ReplyTest : public testing::TestWithParam<ReplyCase> {};

// Takes the notes once and compares all the counts from that copy, since taking them clears them.
// It also demands that no character was refused, so bytes of a reply that leaked out as text
// beyond the code page would show.
void expect_notes(Keyboard& keyboard, int keyboard_flags, int device_attributes, int cterm = 0) {
  DecoderNotes notes = keyboard.notes();
  EXPECT_EQ(notes.keyboard_flags_replies, keyboard_flags);
  EXPECT_EQ(notes.device_attributes_replies, device_attributes);
  EXPECT_EQ(notes.cterm_replies, cterm);
  EXPECT_EQ(notes.refused_characters, 0);
}

// Replies come whenever the terminal sends them: between keys, inside a burst of typing, after
// a lone Esc, cutting short a key begun.
TEST_P(ReplyTest, IsCountedAndSwallowedWhereverItComes) {
  const auto& [name, bytes, keyboard_flags, device_attributes, cterm] = GetParam();
  Keyboard whole;
  EXPECT_EQ(whole.type(bytes), Keys{});
  EXPECT_FALSE(whole.pending());
  expect_notes(whole, keyboard_flags, device_attributes, cterm);
  // The second look must find zeros: a reply is to be seen once and not again by a later caller.
  expect_notes(whole, 0, 0);

  Keyboard slow;
  // With letters directly before and after, the reply may neither lose the a nor take the b as
  // part of itself.
  EXPECT_EQ(slow.type_slowly("a" + bytes + "b"), (Keys{{30, 'a'}, {48, 'b'}}));
  expect_notes(slow, keyboard_flags, device_attributes, cterm);

  // An Esc just before a 7-bit string is the Esc key; before an 8-bit one, a C1 character, it
  // is taken as Alt with that character, the string's, and goes with it.
  Keyboard after_esc;
  // The Up after the reply is expected in both cases; the two differ in whether an Esc comes
  // first.
  const Keys esc_before = bytes[0] == '\033' ? Keys{{1, 27}, extended(72)} : Keys{extended(72)};
  EXPECT_EQ(after_esc.type("\033" + bytes + "\033[A"), esc_before);
  expect_notes(after_esc, keyboard_flags, device_attributes, cterm);

  Keyboard cut_short;
  // The begun ESC [ 1 ; is dropped without a key, and the reply that interrupted it must still be
  // counted.
  EXPECT_EQ(cut_short.type("\033[1;" + bytes + "x"), (Keys{{45, 'x'}}));
  expect_notes(cut_short, keyboard_flags, device_attributes, cterm);
}

INSTANTIATE_TEST_SUITE_P(Replies, ReplyTest, testing::ValuesIn(kReplies),
                         [](const auto& info) { return test_name(info.param.name, info.index); });

TEST(Replies, SplitBySlowLinkAreStillSwallowed) {
  Keyboard keyboard;
  keyboard.type("\033[?");
  keyboard.advance(Millis{300});
  // The first reply ends at the u and a second one begins in the same read, so the decoder has to
  // go from a finished reply straight into holding the next.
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

// The literals are split after an escape such as \x9d because a hex escape takes in all the hex
// digits that follow, and the 1s or the 0 would become part of it. In the 8-bit forms the end is
// the character C2 9C; the byte 9C inside another character, as in C5 9C, ends nothing. The X10
// report carries three bytes after the M that can look like typed characters.
const SwallowedCase kSwallowed[] = {
    {"OSC ended by BEL", "\033]11;rgb:0000/0000/0000\a"},
    {"OSC ended by ST", "\033]11;rgb:0000/0000/0000\033\\"},
    {"OSC, 8-bit",
     "\xc2\x9d"
     "11;rgb:0000/0000/0000\xc2\x9c"},
    {"OSC, 8-bit, ended by BEL",
     "\xc2\x9d"
     "0;title\a"},
    {"OSC, 8-bit, ended by ESC backslash",
     "\xc2\x9d"
     "0;title\033\\"},
    {"OSC holding 0x9C in a UTF-8 character", "\033]0;\xc5\x9c\a"},
    {"OSC holding control bytes", "\033]0;a\rb\tc\a"},
    {"DCS", "\033P1$r0m\033\\"},
    {"DCS, 8-bit",
     "\xc2\x90"
     "1$r0m\xc2\x9c"},
    {"APC", "\033_Gi=1;OK\033\\"},
    {"APC, 8-bit",
     "\xc2\x9f"
     "Gi=1;OK\xc2\x9c"},
    {"PM", "\033^message\033\\"},
    {"PM, 8-bit",
     "\xc2\x9e"
     "message\xc2\x9c"},
    {"SOS", "\033Xstring\033\\"},
    {"SOS, 8-bit",
     "\xc2\x98"
     "string\xc2\x9c"},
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
  // Two letters before and two after, so a string that swallowed one too many or ended one too
  // early shows on either side.
  const Keys around = {{30, 'a'}, {48, 'b'}, {46, 'c'}, {32, 'd'}};
  Keyboard whole;
  // Needed for the comparison of the stored text below, which checks that the string was taken as
  // one piece with its introducer and its end.
  whole.keep_sequences();
  EXPECT_EQ(whole.type("ab" + bytes + "cd"), around);
  EXPECT_FALSE(whole.pending());
  DecoderNotes notes = whole.notes();
  // Exactly one entry, equal to the bytes sent. An end found too early would leave a shorter entry
  // here even if the leftover bytes made no keys.
  EXPECT_EQ(notes.swallowed, std::vector<std::string>{bytes});
  EXPECT_TRUE(notes.dropped.empty());
  Keyboard slow;
  // The gaps stay under the Esc timeout, which matters for strings that end in ESC backslash: the
  // ESC is held there until the backslash completes the end.
  EXPECT_EQ(slow.type_slowly("ab" + bytes + "cd"), around);
  // An Esc just before a 7-bit string is the Esc key; before an 8-bit one, a C1 character, it
  // is taken as Alt with that character, the string's, and goes with it.
  Keyboard after_esc;
  const Keys esc_before = bytes[0] == '\033' ? Keys{{1, 27}, extended(72)} : Keys{extended(72)};
  EXPECT_EQ(after_esc.type("\033" + bytes + "\033[A"), esc_before);
}

INSTANTIATE_TEST_SUITE_P(Strings, SwallowedTest, testing::ValuesIn(kSwallowed),
                         [](const auto& info) { return test_name(info.param.name, info.index); });

TEST(ControlString, SplitBySlowLinkIsStillSwallowedAndOneThatStallsIsDropped) {
  Keyboard keyboard;
  keyboard.type("\033]11;rgb:");
  keyboard.advance(Millis{400});
  EXPECT_EQ(keyboard.type("0000/0000"), Keys{});
  keyboard.advance(Millis{400});
  // The read ends on an ESC that may be half of the string's end. It must be kept and joined with
  // the backslash of the next read, after which the x is a key again.
  EXPECT_EQ(keyboard.type("/0000\033"), Keys{});
  keyboard.advance(Millis{10});
  EXPECT_EQ(keyboard.type("\\x"), (Keys{{45, 'x'}}));
  keyboard.keep_sequences();
  keyboard.type("\033Pq#0;2;0;0;0");
  EXPECT_EQ(keyboard.wait(KeyDecoder::kSequenceTimeout), Keys{});
  // A string that stalls is noted as dropped with the bytes received so far, its introducer
  // included.
  EXPECT_EQ(keyboard.notes().dropped, std::vector<std::string>{"\033Pq#0;2;0;0;0"});
  // Its rest, when it comes, is swallowed to its end: none of it is a key.
  keyboard.advance(Millis{100});
  // The decoder remembers that a string was cut off and goes on discarding up to the ESC
  // backslash. Without that the digits and the q's would be typed into a field.
  EXPECT_EQ(keyboard.type("#1;2;100;100;100#0qqqqqqqqqqqqqqqqqqqq\033\\x"), (Keys{{45, 'x'}}));
  EXPECT_FALSE(keyboard.pending());
  // The discarded rest is not noted as a string of its own; the drop was noted when it happened.
  EXPECT_TRUE(keyboard.notes().swallowed.empty());
}

// A string is held up to kLongestControlString bytes; there it is dropped (its first bytes
// noted) and its rest is still to come.
TEST(ControlString, LongerThanTheBoundIsDroppedThere) {
  // Two bytes of introducer and kLongestControlString - 3 letters leave room for one more. With
  // the BEL the string is exactly as long as the bound and is still accepted whole.
  const std::string longest = "\033]" + std::string(KeyDecoder::kLongestControlString - 3, 'a');
  Keyboard keyboard;
  keyboard.keep_sequences();
  EXPECT_EQ(keyboard.type(longest + "\a" + "b"), (Keys{{48, 'b'}}));
  DecoderNotes notes = keyboard.notes();
  EXPECT_EQ(notes.swallowed.size(), 1u);
  EXPECT_TRUE(notes.dropped.empty());
  // An a in the place of the BEL fills the bound with no end in sight, so the string is dropped
  // there. The b and c are part of its rest and give no keys, although the same b was a key after
  // the complete string.
  EXPECT_EQ(keyboard.type(longest + "a" + "bc"), Keys{});
  // Nothing is kept of the string, but the decoder still waits for its end and so must go on being
  // called.
  EXPECT_TRUE(keyboard.pending());
  notes = keyboard.notes();
  EXPECT_TRUE(notes.swallowed.empty());
  // The note holds the first 32 bytes and not the whole string.
  EXPECT_EQ(notes.dropped, std::vector<std::string>{longest.substr(0, 32)});
}

// What terminals were seen to send past the bound or after a stall: the rest of the string was
// read as keys (30 q in the field, the closing BEL stored as its glyph).
struct DroppedStringCase {
  std::string name;
  // Must end before the string's payload, since the test puts as many q's after it as it needs.
  std::string head;  // the introducer and the string's first bytes
  std::string end;
};

const DroppedStringCase kDroppedStrings[] = {
    {.name = "OSC ended by BEL", .head = "\033]0;", .end = "\a"},
    {.name = "OSC ended by ST", .head = "\033]0;", .end = "\033\\"},
    {.name = "DCS", .head = "\033Pq", .end = "\033\\"},
    {.name = "APC", .head = "\033_G", .end = "\033\\"},
    {.name = "OSC, 8-bit",
     .head = "\xc2\x9d"
             "0;",
     .end = "\xc2\x9c"},
    {.name = "OSC, 8-bit, ended by BEL",
     .head = "\xc2\x9d"
             "0;",
     .end = "\a"},
};

void PrintTo(const DroppedStringCase& c, std::ostream* os) {
  *os << c.name << ": " << printable(c.head) << "... " << printable(c.end);
}

class DroppedStringTest : public testing::TestWithParam<DroppedStringCase> {};

TEST_P(DroppedStringTest, LongerThanTheBoundOrStalledIsSwallowedWholeToItsEnd) {
  const auto& [name, head, end] = GetParam();
  // Thirty more letters, the string's end and then a d that has to arrive as the one key.
  const std::string rest = std::string(30, 'q') + end + "d";
  // The filler alone is as long as the bound, so the string is dropped shortly before rest begins,
  // and rest has to be discarded in the dropped state.
  const std::string too_long = head + std::string(KeyDecoder::kLongestControlString, 'q') + rest;
  Keyboard whole;
  EXPECT_EQ(whole.type(too_long), (Keys{{32, 'd'}}));
  EXPECT_FALSE(whole.pending());
  Keyboard slow;
  // After the drop the remaining bytes come at gaps just under the Esc timeout. That is within
  // both limits on how long a dropped string's rest is awaited, so the end is still recognised.
  EXPECT_EQ(slow.type_slowly(too_long), (Keys{{32, 'd'}}));
  Keyboard stalled;
  EXPECT_EQ(stalled.type(head + "qq"), Keys{});
  // Long enough for the string to be given up as stalled, yet short enough for its rest still to
  // be expected.
  EXPECT_EQ(stalled.wait(Millis{600}), Keys{});
  EXPECT_EQ(stalled.type(rest), (Keys{{32, 'd'}}));
  EXPECT_FALSE(stalled.pending());
}

INSTANTIATE_TEST_SUITE_P(Strings, DroppedStringTest, testing::ValuesIn(kDroppedStrings),
                         [](const auto& info) { return test_name(info.param.name, info.index); });

// The rest of a dropped string is waited for only so long: after kDroppedStringPause without a
// byte, or kLongestDroppedString after the drop however the bytes keep coming, what follows is
// keys again.
TEST(ControlString, ADroppedStringsRestIsSwallowedForABoundedTime) {
  const std::string too_long = "\033]0;" + std::string(KeyDecoder::kLongestControlString, 'q');
  Keyboard paused;
  paused.type(too_long);
  // After the drop the deadline is no longer that of a held sequence: it is the pause after which
  // the rest is no longer awaited.
  EXPECT_EQ(paused.due_in(), KeyDecoder::kDroppedStringPause);
  EXPECT_EQ(paused.wait(KeyDecoder::kDroppedStringPause - Millis{1}), Keys{});
  EXPECT_TRUE(paused.pending());
  // Giving up makes no key, as there is nothing left to give; it just lets the x that follows be
  // typed.
  EXPECT_EQ(paused.wait(Millis{1}), Keys{});
  EXPECT_FALSE(paused.pending());
  EXPECT_EQ(paused.type("x"), (Keys{{45, 'x'}}));

  // A stalled string settled only once its rest is overdue as well (found by the fuzz target).
  Keyboard late;
  late.type("\033]0;ab");
  // One call has to settle both steps, the stall that drops the string and the pause that ends the
  // wait for its rest. The pause counts from the last byte received, not from the call that
  // noticed the stall.
  EXPECT_EQ(late.wait(KeyDecoder::kDroppedStringPause), Keys{});
  EXPECT_FALSE(late.pending());
  EXPECT_EQ(late.type("x"), (Keys{{45, 'x'}}));

  Keyboard endless;
  endless.type(too_long);
  // Half the pause, so the pause can never run out while the bytes keep coming and the total bound
  // has to end the wait.
  const Millis gap = KeyDecoder::kDroppedStringPause / 2;
  Millis since_drop{0};
  // Feeds a q at each gap and stops before the bound would be reached. Were the bound five gaps
  // long, four would be fed, and one gap would be left.
  for (; since_drop + gap < KeyDecoder::kLongestDroppedString; since_drop += gap) {
    endless.advance(gap);
    EXPECT_EQ(endless.type("q"), Keys{});
  }
  // Of the two limits the nearer one must be reported. What is left of the total is at most one
  // gap, which is half a pause, so it comes first.
  EXPECT_EQ(endless.due_in(), KeyDecoder::kLongestDroppedString - since_drop);
  endless.advance(KeyDecoder::kLongestDroppedString - since_drop);
  // Exactly at the bound the byte is a key again, even though the last q was recent.
  EXPECT_EQ(endless.type("x"), (Keys{{45, 'x'}}));
}

// No string holds a control byte other than BS to CR: one is a key typed, which ends the string
// (held or dropped) and acts, the quit and suspend keys above all; so do Esc and the cursor keys.
TEST(ControlString, AControlKeyTypedInOneEndsItAndIsAKey) {
  // The pairs give the bytes and the keystroke that they must yield inside a string. The NUL is
  // built with a count, as a literal would convert to an empty string. ESC [ A begins like the end
  // of a string, but without the backslash it is Up.
  const std::pair<std::string, Keystroke> keys[] = {
      {"\003", {46, 3}},
      {"\034", {43, 28}},
      {"\032", {44, 26}},
      {"\177", {14, 8}},
      {std::string(1, '\0'), {3, 0}},
      {"\033[A", extended(72)},
  };
  // The first string is still held when the key comes; the second is past the bound and already
  // dropped. The key must get through in either state.
  const std::string heads[] = {"\033]0;ab",
                               "\033]0;" + std::string(KeyDecoder::kLongestControlString, 'q')};
  for (const std::string& head : heads) {
    for (const auto& [bytes, expected] : keys) {
      Keyboard keyboard;
      // The x behind the key checks that the string is really over and does not go on swallowing.
      EXPECT_EQ(keyboard.type(head + bytes + "x"), (Keys{expected, {45, 'x'}}))
          << printable(bytes) << " after " << head.size() << " bytes of a string";
    }
  }
}

// The 8-bit introducers come as C1 characters in UTF-8: a lone byte 0x90 to 0x9F is ill-formed
// UTF-8 and nothing more, and the keys typed after it are keys (a stray byte must not swallow
// what is typed next as the payload of a string).
TEST(ControlString, ALoneC1ByteBeginsNoStringAndWhatFollowsIsTyped) {
  // These byte values are the second halves of the characters that introduce strings. Without the
  // C2 before them they are stray continuation bytes, dropped one at a time.
  for (const char* introducer : {"\x90", "\x98", "\x9d", "\x9e", "\x9f"}) {
    Keyboard keyboard;
    EXPECT_EQ(keyboard.type(std::string(introducer) + "ab"), (Keys{{30, 'a'}, {48, 'b'}}))
        << printable(introducer);
    EXPECT_FALSE(keyboard.pending());
  }
}

// The VT52 sends ESC P for F1: where the entry says so, that is the key and no DCS.
TEST(ControlString, IsNoneWhereTheTerminalSendsItsIntroducerForAKey) {
  Keyboard keyboard(std::vector<TerminfoKey>{{"kf1", "\033P"}});
  // The entry's string settles the key at the P, with no wait for a payload, and the letters
  // behind it are typed and not swallowed.
  EXPECT_EQ(keyboard.type("\033Pab"), (Keys{extended(59), {30, 'a'}, {48, 'b'}}));
}

// An answer split by a slow link waits up to kReplyTimeout for its last byte.
TEST(Replies, WaitForTheirLastByteLongerThanAKeyDoes) {
  Keyboard keyboard;
  keyboard.type("\033[?6");
  // The question mark after ESC [ shows that this is an answer and no key, so the longer wait
  // applies from there.
  EXPECT_EQ(keyboard.due_in(), KeyDecoder::kReplyTimeout);
  keyboard.advance(KeyDecoder::kReplyTimeout - Millis{1});
  EXPECT_EQ(keyboard.type("2;22c"), Keys{});
  expect_notes(keyboard, 0, 1);
  keyboard.type("\033[?62;2");
  EXPECT_EQ(keyboard.wait(KeyDecoder::kReplyTimeout), Keys{});
  EXPECT_FALSE(keyboard.pending());
  // A reply that stalled is forgotten altogether. Unlike the rest of a control string, its late
  // bytes are not awaited and come out as the keys 2 and c.
  EXPECT_EQ(keyboard.type("2c"), (Keys{{3, '2'}, {46, 'c'}}));
}

// --- 8-bit CSI and SS3 -------------------------------------------------------------------------

// A terminal set to send C1 controls in eight bits (or a Latin-1 one, its 0x9B and 0x8F read as
// U+009B and U+008F) begins its key sequences with CSI and SS3 themselves.
const EscBeforeCase kEightBitSequences[] = {
    {.name = "CSI D, Left",
     .bytes = "\xc2\x9b"
              "D",
     .expected = {extended(75)}},
    {.name = "CSI A, Up",
     .bytes = "\xc2\x9b"
              "A",
     .expected = {extended(72)}},
    {.name = "CSI 3 ~, Del",
     .bytes = "\xc2\x9b"
              "3~",
     .expected = {extended(83)}},
    {.name = "CSI 24 ~, F12",
     .bytes = "\xc2\x9b"
              "24~",
     .expected = {extended(134)}},
    {.name = "CSI 1;5D, Ctrl-Left",
     .bytes = "\xc2\x9b"
              "1;5D",
     .expected = {extended(115)}},
    {.name = "CSI [ A, Linux F1",
     .bytes = "\xc2\x9b"
              "[A",
     .expected = {extended(59)}},
    {.name = "CSI 97;5u, Ctrl-A",
     .bytes = "\xc2\x9b"
              "97;5u",
     .expected = {{30, 1}}},
    {.name = "SS3 P, F1",
     .bytes = "\xc2\x8f"
              "P",
     .expected = {extended(59)}},
    {.name = "SS3 A, Up",
     .bytes = "\xc2\x8f"
              "A",
     .expected = {extended(72)}},
    {.name = "SS3 x, keypad 8",
     .bytes = "\xc2\x8f"
              "x",
     .expected = {{72, '8'}}},
    {.name = "SS3 x, rxvt's keypad Up",
     .bytes = "\xc2\x8f"
              "x",
     .expected = {extended(72)},
     .keypad = KeypadFamily::kRxvt},
    {.name = "ESC and CSI D, Alt-Left",
     .bytes = "\033\xc2\x9b"
              "D",
     .expected = {extended(155)}},
    {.name = "ESC and CSI 99 ~, no key",
     .bytes = "\033\xc2\x9b"
              "99~",
     .expected = {}},
};

TEST(EightBitSequences, BeginTheKeysTheirSevenBitFormsBegin) {
  // The strict helper is used, so no key may come before the last byte, also for an ESC before an
  // 8-bit introducer. There an unknown sequence gives nothing at all, while its 7-bit form ESC ESC
  // [ 99 ~ gives the Esc key.
  for (const auto& [name, bytes, expected, keypad] : kEightBitSequences)
    expect_keys({}, bytes, expected, name, keypad);
}

// Alone they are no Alt key (ESC O alone is Alt-O), and a lone byte 0x9B or 0x8F is ill-formed
// UTF-8, which begins nothing.
TEST(EightBitSequences, AloneOrAsALoneByteAreNothingAndWhatFollowsIsTyped) {
  for (const char* introducer : {"\xc2\x9b", "\xc2\x8f"}) {
    Keyboard keyboard;
    EXPECT_EQ(keyboard.type(introducer), Keys{});
    // The introducer is held like ESC [, but when the timeout has passed both of them vanish
    // without a key.
    EXPECT_EQ(keyboard.wait(KeyDecoder::kSequenceTimeout), Keys{});
    EXPECT_FALSE(keyboard.pending());
  }
  for (const char* lone : {"\x9b", "\x8f"}) {
    Keyboard keyboard;
    // Had either byte been taken for an introducer, the D would have become Left. Both letters
    // must arrive as typed.
    EXPECT_EQ(keyboard.type(std::string(lone) + "DP"), (Keys{{32, 'D'}, {25, 'P'}}))
        << printable(lone);
  }
}

// --- Characters with no code ---------------------------------------------------------------------

struct RefusalCase {
  std::string name;
  std::string bytes;
  // Counts characters that were typed but have neither a code nor a base letter in the code page.
  int refused;
};

// What isn't typed text is not counted: broken UTF-8, a key of the protocol's own such as Shift,
// and a character reported with Alt. The count goes by character and not by byte, so a euro of
// three bytes counts once and two of them twice.
const RefusalCase kRefusals[] = {
    {.name = "euro", .bytes = "\u20AC", .refused = 1},
    {.name = "OE ligature, no base letter", .bytes = "\u0152", .refused = 1},
    {.name = "emoji", .bytes = "\U0001F600", .refused = 1},
    {.name = "smiley glyph of a control code", .bytes = "\u263A", .refused = 1},
    {.name = "two in a row", .bytes = "\u20AC\u20AC", .refused = 2},
    {.name = "euro reported by code", .bytes = "\033[8364u", .refused = 1},
    {.name = "euro by modifyOtherKeys", .bytes = "\033[27;2;8364~", .refused = 1},
    {.name = "e acute, in the code page", .bytes = "\u00E9", .refused = 0},
    {.name = "Alt with a non-ASCII character, no typed character",
     .bytes = "\033[8364;3u",
     .refused = 0},
    {.name = "malformed UTF-8, no character at all", .bytes = "\xE2\x82x", .refused = 0},
    {.name = "a key of the kitty protocol's own, left Shift", .bytes = "\033[57441u", .refused = 0},
    {.name = "Caps Lock", .bytes = "\033[57358u", .refused = 0},
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name << ": " << printable(c.bytes);
}

class RefusalTest : public testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalTest, CharacterWithoutACodeIsCountedAndTheNextKeyArrives) {
  const auto& [name, bytes, refused] = GetParam();
  Keyboard whole;
  Keys keys = whole.type(bytes + "y");
  // back() needs at least one key, so an empty result has to end the test here.
  ASSERT_FALSE(keys.empty());
  // Looks at the last key alone, because one of the cases, the e acute, gives a key before the y.
  EXPECT_EQ(keys.back(), (Keystroke{21, 'y'}));
  EXPECT_EQ(whole.notes().refused_characters, refused);
  // The count was cleared by the line above and must not appear again.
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
  // U+E040 is 57408, the very code that a report below turns into the keypad's 9. The number alone
  // therefore does not decide; the way it arrived does.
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

// Expected keys are those before the x that the helper adds. An overlong form must not decode to
// the slash it spells, and a character cut short is dropped without the byte that cut it: C3
// followed by C3 A9 gives one e acute. Letters beyond the code page are typed as their base letter
// where they have one.
const Utf8Case kUtf8[] = {
    {.name = "e acute", .bytes = "\u00E9", .expected = typed_char(130)},
    {.name = "u umlaut", .bytes = "\u00FC", .expected = typed_char(129)},
    {.name = "light shade", .bytes = "\u2591", .expected = typed_char(176)},
    {.name = "n tilde", .bytes = "\u00F1", .expected = typed_char(164)},
    {.name = "pound", .bytes = "\u00A3", .expected = typed_char(156)},
    {.name = "sharp s", .bytes = "\u00DF", .expected = typed_char(225)},
    {.name = "full block", .bytes = "\u2588", .expected = typed_char(219)},
    {.name = "no-break space", .bytes = "\u00A0", .expected = typed_char(255)},
    {.name = "L stroke, typed as its base letter", .bytes = "\u0141", .expected = typed_char('L')},
    {.name = "r caron, typed as its base letter", .bytes = "\u0159", .expected = typed_char('r')},
    {.name = "o double acute, typed as its base letter",
     .bytes = "\u0151",
     .expected = typed_char('o')},
    {.name = "dotless i, typed as its base letter", .bytes = "\u0131", .expected = typed_char('i')},
    {.name = "euro, not in the code page", .bytes = "\u20AC", .expected = {}},
    {.name = "emoji, four bytes, not in the code page", .bytes = "\U0001F600", .expected = {}},
    {.name = "smiley glyph of a control code", .bytes = "\u263A", .expected = {}},
    {.name = "C1 control", .bytes = "\u0085", .expected = {}},
    {.name = "stray continuation byte", .bytes = "\x80", .expected = {}},
    {.name = "overlong slash, two bytes", .bytes = "\xC0\xAF", .expected = {}},
    {.name = "overlong slash, three bytes", .bytes = "\xE0\x80\xAF", .expected = {}},
    {.name = "surrogate", .bytes = "\xED\xA0\x80", .expected = {}},
    {.name = "beyond U+10FFFF", .bytes = "\xF4\x90\x80\x80", .expected = {}},
    {.name = "byte F5", .bytes = "\xF5", .expected = {}},
    {.name = "byte FF", .bytes = "\xFF", .expected = {}},
    {.name = "truncated two-byte character", .bytes = "\xC3", .expected = {}},
    {.name = "truncated three-byte character", .bytes = "\xE2\x96", .expected = {}},
    {.name = "truncated character before another",
     .bytes = "\xC3\u00E9",
     .expected = typed_char(130)},
    {.name = "Alt with a non-ASCII character", .bytes = "\033\u00E9", .expected = {}},
};

void PrintTo(const Utf8Case& c, std::ostream* os) {
  *os << c.name << ": " << printable(c.bytes);
}

class Utf8Test : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Test, DecodesToCodePage437OrIsDroppedWithoutEatingTheNextKey) {
  const auto& [name, bytes, expected] = GetParam();
  SCOPED_TRACE(name);
  // The x is what proves that a broken character took no more than its own bytes, most of all for
  // those that end while a further byte is still due.
  expect_keys_and_then_x(bytes, expected);
}

INSTANTIATE_TEST_SUITE_P(Characters, Utf8Test, testing::ValuesIn(kUtf8),
                         [](const auto& info) { return test_name(info.param.name, info.index); });

TEST(Utf8, CharacterSplitAcrossFeedsDecodes) {
  Keyboard keyboard;
  EXPECT_EQ(keyboard.type("\xC3"), Keys{});
  EXPECT_TRUE(keyboard.pending());
  EXPECT_EQ(keyboard.type_slowly("\xA9", Millis{5}), typed_char(130));
  // Two of the three bytes of U+2591 are held, and the third completes the light shade, code 176.
  EXPECT_EQ(keyboard.type("\xE2\x96"), Keys{});
  EXPECT_EQ(keyboard.type_slowly("\x91", Millis{5}), typed_char(176));
}

TEST(Utf8, TruncatedCharacterIsDroppedAtTheTimeout) {
  Keyboard keyboard;
  keyboard.type("\xE2\x96");
  EXPECT_EQ(keyboard.wait(KeyDecoder::kSequenceTimeout), Keys{});
  EXPECT_FALSE(keyboard.pending());
  // The late last byte finds no character to complete and is a stray one by now, which gives
  // nothing.
  EXPECT_EQ(keyboard.type("\x91"), Keys{});
}

// --- BBS terminals -------------------------------------------------------------------------------

// The keys as SyncTERM sends them (the CTerm manual's table), with the ANSI-BBS entry's keys.
struct BbsKeyCase {
  const char* name;
  std::string bytes;
  Keystroke expected;
};

// Several of these differ from the common readings: DEL is Del (83) here and Backspace elsewhere,
// and End, PgUp, PgDn and Ins use letters or signs after ESC [ in place of numbers. Modified
// function keys keep xterm's parameter.
const BbsKeyCase kBbsKeys[] = {
    {"Up", "\033[A", extended(72)},
    {"Down", "\033[B", extended(80)},
    {"Right", "\033[C", extended(77)},
    {"Left", "\033[D", extended(75)},
    {"Home", "\033[H", extended(71)},
    {"End", "\033[K", extended(79)},
    {"PgUp", "\033[V", extended(73)},
    {"PgDn", "\033[U", extended(81)},
    {"Ins", "\033[@", extended(82)},
    {"Del", "\x7f", extended(83)},
    {"Backspace", "\b", {14, 8}},
    {"Back tab", "\033[Z", extended(15)},
    {"F1", "\033[11~", extended(59)},
    {"F5", "\033[15~", extended(63)},
    {"F6", "\033[17~", extended(64)},
    {"F10", "\033[21~", extended(68)},
    {"F11", "\033[23~", extended(133)},
    {"F12", "\033[24~", extended(134)},
    {"Shift-F1", "\033[11;2~", extended(84)},
    {"Alt-F6", "\033[17;3~", extended(109)},
    {"Ctrl-F12", "\033[24;5~", extended(138)},
};

TEST(AnsiBbsKeys, EachGivesItsPcKeystroke) {
  const std::vector<TerminfoKey> keys = ansi_bbs_entry().keys;
  // All the cases run with the same key list, so a string of the entry that upset another key's
  // sequence would show as well.
  for (const BbsKeyCase& c : kBbsKeys) expect_key(keys, c.bytes, c.expected, c.name);
}

// A terminal found to be CTerm while the program runs reads its keys so from then on, over the
// entry it started with (xterm's DEL is Backspace, CTerm's is Del).
TEST(AnsiBbsKeys, AddedToAnotherTerminalsKeysTakePrecedence) {
  Keyboard keyboard(std::vector<TerminfoKey>{{"kbs", "\x7f"}});
  EXPECT_EQ(keyboard.type("\x7f"), (Keys{{14, 8}}));
  keyboard.decoder().add_terminal_keys(ansi_bbs_entry().keys);
  // DEL was Backspace two lines earlier on the same decoder. Strings added later win over the ones
  // given to the constructor and take effect with the next byte.
  EXPECT_EQ(keyboard.type("\x7f\033[K\033[V"), (Keys{extended(83), extended(79), extended(73)}));
}

// In DoorWay mode a key with no character comes as NUL and the PC's scan code, any byte; one no
// PC key gives is no key.
struct DoorwayCase {
  const char* name;
  std::string bytes;
  Keys expected;
};

// The lengths are given explicitly, because a NUL would end the text when a string is made from a
// bare literal. The second byte is the scan code as a number: H is 72, which is Up, and the minus
// sign is 45, which is Alt-X. An ESC in that place is used up as an unknown code and does not
// begin a sequence with the next bytes.
const DoorwayCase kDoorway[] = {
    {"Up", std::string("\0H", 2), {extended(72)}},
    {"F1", std::string("\0;", 2), {extended(59)}},
    {"F11, a scan code above 0x7F", std::string("\0\x85", 2), {extended(133)}},
    {"Alt-Tab, the highest", std::string("\0\xa5", 2), {extended(165)}},
    {"Alt-Esc, scan code 1", std::string("\0\x01", 2), {extended(1)}},
    {"Alt-X, scan code 45", std::string("\0-", 2), {extended(45)}},
    {"Shift-Tab, scan code 15", std::string("\0\x0f", 2), {extended(15)}},
    {"ESC's byte, no PC key's scan code, begins nothing", std::string("\0\x1b", 2), {}},
    {"0xFF, no key", std::string("\0\xff", 2), {}},
    {"Ctrl-2, scan code 3", std::string("\0\x03", 2), {extended(3)}},
    {"two keys and a letter", std::string("\0H\0Pq", 5), {extended(72), extended(80), {16, 'q'}}},
    {"NUL NUL, no key", std::string("\0\0", 2), {}},
    {"the letters around it as ever",
     std::string("a\0Kb", 4),
     {{30, 'a'}, extended(75), {48, 'b'}}},
};

// The keys, then the letter x typed after them.
Keys and_x(Keys keys) {
  // The list is taken by value, so the table's own keys are not changed.
  keys.push_back({45, 'x'});
  return keys;
}

TEST(Doorway, NulAndAScanCodeAreThatExtendedKey) {
  for (const DoorwayCase& c : kDoorway) {
    SCOPED_TRACE(c.name);
    // The scan code is a raw byte in both readings of text. 0x85 has to be F11 (133) whether bytes
    // from 0x80 up are otherwise taken as UTF-8 or as letters of the code page.
    for (bool cp437 : {false, true}) {
      Keyboard whole;
      whole.decoder().read_doorway(true);
      whole.decoder().read_cp437(cp437);
      EXPECT_EQ(whole.type(c.bytes + "x"), and_x(c.expected)) << cp437;
      Keyboard slow;
      slow.decoder().read_doorway(true);
      slow.decoder().read_cp437(cp437);
      EXPECT_EQ(slow.type_slowly(c.bytes + "x"), and_x(c.expected)) << cp437;
    }
  }
}

TEST(Doorway, ALoneNulIsDroppedOnceItStallsAndOutsideTheModeIsCtrl2) {
  Keyboard doorway;
  doorway.decoder().read_doorway(true);
  // In this mode a NUL is the first half of a key, so it is held. When no second byte comes it is
  // dropped, and an H typed later is the letter and not Up.
  EXPECT_EQ(doorway.type(std::string(1, '\0')), Keys{});
  EXPECT_TRUE(doorway.pending());
  EXPECT_EQ(doorway.wait(KeyDecoder::kSequenceTimeout), Keys{});
  EXPECT_FALSE(doorway.pending());
  EXPECT_EQ(doorway.type("H"), (Keys{{35, 'H'}}));

  Keyboard plain;
  // With the mode off the NUL is complete in itself as Ctrl-2, {3, 0}, and the H beside it is
  // typed.
  EXPECT_EQ(plain.type(std::string("\0H", 2)), (Keys{{3, 0}, {35, 'H'}}));
}

// A terminal with a PC's font sends its letters as their code page 437 bytes.
TEST(Cp437Input, EachByteFrom0x80IsItsOwnLetter) {
  Keyboard keyboard;
  keyboard.decoder().read_cp437(true);
  // The counter is an int: one of a single byte could never exceed 0xFF, and the loop would not
  // end.
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    SCOPED_TRACE(byte);
    // Each byte must be a key at once, including those that could start a UTF-8 character or lie
    // in the C1 range.
    EXPECT_EQ(keyboard.type(std::string(1, static_cast<char>(byte))),
              typed_char(static_cast<std::uint8_t>(byte)));
  }
  EXPECT_EQ(keyboard.notes().refused_characters, 0);
}

struct Cp437Case {
  const char* name;
  std::string bytes;
  Keys expected;
};

// In this mode 0x9B and 0x90 are letters and open nothing, and C3 A9 is two letters where UTF-8
// would make one. ESC sequences still work between them, and ESC before such a letter gives no
// key, just as with a non-ASCII character in UTF-8.
const Cp437Case kCp437[] = {
    {"Zeu Cafe with their accents",
     "Z\x82\x81 Caf\x82",
     {{44, 'Z'}, {0, 0x82}, {0, 0x81}, {57, ' '}, {46, 'C'}, {30, 'a'}, {33, 'f'}, {0, 0x82}}},
    {"0x9B, the cent sign, begins no sequence", "\x9b[A", {{0, 0x9B}, {26, '['}, {30, 'A'}}},
    {"0x90, E acute, begins no string", "\x90x", {{0, 0x90}, {45, 'x'}}},
    {"0xC3 0xA9, two letters and no UTF-8", "\xc3\xa9", {{0, 0xC3}, {0, 0xA9}}},
    {"Alt with a letter of the code page, no key", "\033\x82", {}},
    {"keys among them", "\x82\033[A\x81", {{0, 0x82}, extended(72), {0, 0x81}}},
};

TEST(Cp437Input, LettersAndKeysComeAsTyped) {
  for (const Cp437Case& c : kCp437) {
    SCOPED_TRACE(c.name);
    Keyboard whole;
    // The mode is set on each decoder before its first byte, since it decides how that byte is
    // read.
    whole.decoder().read_cp437(true);
    EXPECT_EQ(whole.type(c.bytes + "x"), and_x(c.expected));
    Keyboard slow;
    slow.decoder().read_cp437(true);
    EXPECT_EQ(slow.type_slowly(c.bytes + "x"), and_x(c.expected));
  }
}

}  // namespace
}  // namespace platform
