/*
 * Feeds hand-built Windows key events to meaning() and compares each answer with the PC pair of
 * scan code and character expected for it. One table holds keys with a pair for each modifier, the
 * other single events that carry a typed character; the remaining tests cover modifier order,
 * keypad keys, refusals and releases. Key-down events go through press(), and expected() turns an
 * optional pair into the KeyMeaning to compare with. The tests share only constant tables, so they
 * can run in any order.
 */
#include "platform/windows/windows_keys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace platform::windows_keys {

// GoogleTest finds this by argument-dependent lookup to describe a failed comparison. It stands
// outside the unnamed namespace below because the lookup would not reach into that one.
void PrintTo(const KeyMeaning& meaning, std::ostream* os) {
  switch (meaning.kind) {
    case KeyMeaning::Kind::kNothing:
      *os << "nothing";
      return;
    case KeyMeaning::Kind::kRefused:
      *os << "refused";
      return;
    // Both halves are widened to int so that they print as numbers: Tab shows as "scan 15, char 9"
    // and not as a tab character.
    case KeyMeaning::Kind::kKeystroke:
      *os << "{scan " << int{meaning.keystroke.scan} << ", char " << int{meaning.keystroke.chr}
          << "}";
      return;
  }
}

namespace {

using Pair = std::optional<Keystroke>;

// For Ctrl and Alt the short names mean the left-hand key; the tests write out kRightCtrl and
// kRightAlt where the side matters.
constexpr std::uint32_t kShift = kShiftHeld;
constexpr std::uint32_t kCtrl = kLeftCtrl;
constexpr std::uint32_t kAlt = kLeftAlt;
constexpr std::uint32_t kGrey = kEnhancedKey;

// No pair becomes a default KeyMeaning, the one the tests take as "nothing". A refusal cannot be
// expressed here, so the test of refusals builds its own value.
KeyMeaning expected(Pair pair) {
  if (!pair) return {};
  return {KeyMeaning::Kind::kKeystroke, *pair};
}

// Builds a key-down event; the release test calls meaning() directly. With the defaults the event
// has no modifier and carries no character.
KeyMeaning press(std::uint16_t virtual_key, std::uint32_t state = 0, char16_t character = 0) {
  return meaning({true, virtual_key, state, character});
}

// A key of the key table: its virtual key code, the character Windows types with it alone, and
// the PC pairs alone and with Shift, Ctrl and Alt (the enhanced keyboard's codes).
struct TableKey {
  const char* name;
  std::uint16_t virtual_key;
  // Either 0 or the enhanced-key bit; the test ORs the modifier bits into it.
  std::uint32_t flags;
  char16_t character;
  // An empty pair means that the combination gives no keystroke, as Ctrl with a keypad digit does.
  Pair plain, shift, ctrl, alt;
};

const Pair k0 = std::nullopt;
// A character of 0 marks a key that types none: p(72) for Up is {72, 0}, while p(15, 9) is Tab
// with its character.
constexpr Keystroke p(std::uint8_t scan, std::uint8_t chr = 0) {
  return {scan, chr};
}

// F1 to F10 count up within each column: F3 is 59 + 2 = 61 alone and 84 + 2 = 86 with Shift. F11
// and F12 do not continue those runs but take 133 to 140, two codes for each modifier state.
const TableKey kTableKeys[] = {
    {"Up", 0x26, kGrey, 0, p(72), p(72), p(141), p(152)},
    {"Down", 0x28, kGrey, 0, p(80), p(80), p(145), p(160)},
    {"Left", 0x25, kGrey, 0, p(75), p(75), p(115), p(155)},
    {"Right", 0x27, kGrey, 0, p(77), p(77), p(116), p(157)},
    {"Home", 0x24, kGrey, 0, p(71), p(71), p(119), p(151)},
    {"End", 0x23, kGrey, 0, p(79), p(79), p(117), p(159)},
    {"PgUp", 0x21, kGrey, 0, p(73), p(73), p(132), p(153)},
    {"PgDn", 0x22, kGrey, 0, p(81), p(81), p(118), p(161)},
    {"Ins", 0x2D, kGrey, 0, p(82), p(82), p(146), p(162)},
    {"Del", 0x2E, kGrey, 0, p(83), p(83), p(147), p(163)},
    {"F1", 0x70, 0, 0, p(59), p(84), p(94), p(104)},
    {"F2", 0x71, 0, 0, p(60), p(85), p(95), p(105)},
    {"F3", 0x72, 0, 0, p(61), p(86), p(96), p(106)},
    {"F4", 0x73, 0, 0, p(62), p(87), p(97), p(107)},
    {"F5", 0x74, 0, 0, p(63), p(88), p(98), p(108)},
    {"F6", 0x75, 0, 0, p(64), p(89), p(99), p(109)},
    {"F7", 0x76, 0, 0, p(65), p(90), p(100), p(110)},
    {"F8", 0x77, 0, 0, p(66), p(91), p(101), p(111)},
    {"F9", 0x78, 0, 0, p(67), p(92), p(102), p(112)},
    {"F10", 0x79, 0, 0, p(68), p(93), p(103), p(113)},
    {"F11", 0x7A, 0, 0, p(133), p(135), p(137), p(139)},
    {"F12", 0x7B, 0, 0, p(134), p(136), p(138), p(140)},
    {"Tab", 0x09, 0, 9, p(15, 9), p(15), p(148), p(165)},
    {"Enter", 0x0D, 0, 13, p(28, 13), p(28, 13), p(28, 10), p(28)},
    {"grey Enter", 0x0D, kGrey, 13, p(28, 13), p(28, 13), p(28, 10), p(28)},
    {"Backspace", 0x08, 0, 8, p(14, 8), p(14, 8), p(14, 127), p(14)},
    {"Esc", 0x1B, 0, 27, p(1, 27), p(1, 27), p(1, 27), p(1)},
    {"pad 0", 0x60, 0, '0', p(82, '0'), p(82, '0'), k0, k0},
    {"pad 1", 0x61, 0, '1', p(79, '1'), p(79, '1'), k0, k0},
    {"pad 2", 0x62, 0, '2', p(80, '2'), p(80, '2'), k0, k0},
    {"pad 3", 0x63, 0, '3', p(81, '3'), p(81, '3'), k0, k0},
    {"pad 4", 0x64, 0, '4', p(75, '4'), p(75, '4'), k0, k0},
    {"pad 5", 0x65, 0, '5', p(76, '5'), p(76, '5'), k0, k0},
    {"pad 6", 0x66, 0, '6', p(77, '6'), p(77, '6'), k0, k0},
    {"pad 7", 0x67, 0, '7', p(71, '7'), p(71, '7'), k0, k0},
    {"pad 8", 0x68, 0, '8', p(72, '8'), p(72, '8'), k0, k0},
    {"pad 9", 0x69, 0, '9', p(73, '9'), p(73, '9'), k0, k0},
    {"pad .", 0x6E, 0, '.', p(83, '.'), p(83, '.'), k0, k0},
    {"pad *", 0x6A, 0, '*', p(55, '*'), p(55, '*'), k0, k0},
    {"pad -", 0x6D, 0, '-', p(74, '-'), p(74, '-'), k0, k0},
    {"pad +", 0x6B, 0, '+', p(78, '+'), p(78, '+'), k0, k0},
    {"pad /", 0x6F, kGrey, '/', p(53, '/'), p(53, '/'), k0, k0},
    {"pad 5, Num Lock off", 0x0C, 0, 0, p(76), p(76), p(143), k0},
};

TEST(WindowsKeysTest, EveryKeyOfTheTableWithEachModifier) {
  for (const auto& k : kTableKeys) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(press(k.virtual_key, k.flags, k.character), expected(k.plain));
    // The event carries the same character as without Shift, so Shift-Tab arrives with a 9 and
    // must still give {15, 0}: the pair has to follow the modifier bit.
    EXPECT_EQ(press(k.virtual_key, k.flags | kShift, k.character), expected(k.shift));
    // No character is passed with Ctrl or Alt, so the 10 of Ctrl-Enter and the 127 of
    // Ctrl-Backspace must come from the key and its modifier.
    EXPECT_EQ(press(k.virtual_key, k.flags | kCtrl), expected(k.ctrl));
    EXPECT_EQ(press(k.virtual_key, k.flags | kAlt), expected(k.alt));
    // The right-hand Ctrl and Alt are the same modifiers.
    EXPECT_EQ(press(k.virtual_key, k.flags | kRightCtrl), expected(k.ctrl));
    EXPECT_EQ(press(k.virtual_key, k.flags | kRightAlt), expected(k.alt));
  }
}

TEST(WindowsKeysTest, AltBeforeCtrlBeforeShiftWhenSeveralAreHeld) {
  // F1 has a different code for each modifier, so the result shows which one won: 104 is Alt, 94
  // Ctrl and 84 would be Shift.
  EXPECT_EQ(press(0x70, kAlt | kCtrl | kShift), expected(p(104)));
  EXPECT_EQ(press(0x70, kCtrl | kShift), expected(p(94)));
  EXPECT_EQ(press(0x26, kGrey | kCtrl | kShift), expected(p(141)));
}

// The keypad's cursor keys (Num Lock off) come without the enhanced flag; so does wine's grey
// Up. Alone and with Ctrl they are the grey keys; Alt with the keypad enters a character by code.
TEST(WindowsKeysTest, KeypadCursorKeysWithoutTheEnhancedFlag) {
  EXPECT_EQ(press(0x26), expected(p(72)));
  EXPECT_EQ(press(0x25, kCtrl), expected(p(115)));
  EXPECT_EQ(press(0x24, kShift), expected(p(71)));
  // The missing enhanced flag decides this: the same key with the flag and Alt gives 152 in the
  // key table.
  EXPECT_EQ(press(0x26, kAlt), expected(k0));
  EXPECT_EQ(press(0x2E, kAlt), expected(k0));
}

// wine sends Ctrl-Left as a Ctrl key-down of its own, then Left with the left-Ctrl flag.
TEST(WindowsKeysTest, ModifierKeysAloneGiveNothing) {
  // These are Shift, Ctrl, Alt, Caps Lock, the two Windows keys, Num Lock, Scroll Lock, and the
  // left Shift and left Ctrl codes.
  for (std::uint16_t modifier : {0x10, 0x11, 0x12, 0x14, 0x5B, 0x5C, 0x90, 0x91, 0xA0, 0xA2})
    EXPECT_EQ(press(modifier, kCtrl), expected(k0)) << modifier;
  EXPECT_EQ(press(0x25, kCtrl), expected(p(115)));
}

struct CharacterCase {
  const char* name;
  std::uint16_t virtual_key;
  std::uint32_t state;
  char16_t character;
  // The scan code follows the character's key on the US layout, not the key pressed: the German
  // AltGr-Q types '@' and gives 3, the key of '2'. Characters that layout lacks get scan code 0,
  // as e acute gives {0, 130}. Alt with a letter keeps the scan code and drops the character.
  Pair pc;
};

// Characters as the US layout types them, with the PC's scan code of the key.
const CharacterCase kCharacters[] = {
    {"a", 'A', 0, 'a', p(30, 'a')},
    {"A", 'A', kShift, 'A', p(30, 'A')},
    {"z", 'Z', 0, 'z', p(44, 'z')},
    {"1", '1', 0, '1', p(2, '1')},
    {"!", '1', kShift, '!', p(2, '!')},
    {"space", ' ', 0, ' ', p(57, ' ')},
    {"~", 0xC0, kShift, '~', p(41, '~')},
    {"\\", 0xDC, 0, '\\', p(43, '\\')},
    {"/", 0xBF, 0, '/', p(53, '/')},
    {"Ctrl-A", 'A', kCtrl, 1, p(30, 1)},
    {"Ctrl-C", 'C', kCtrl, 3, p(46, 3)},
    {"Ctrl-C right", 'C', kRightCtrl, 3, p(46, 3)},
    {"Ctrl-Z", 'Z', kCtrl, 26, p(44, 26)},
    {"Ctrl-H", 'H', kCtrl, 8, p(14, 8)},
    {"Ctrl-[", 0xDB, kCtrl, 27, p(1, 27)},
    {"Ctrl-\\", 0xDC, kCtrl, 0x1C, p(43, 0x1C)},
    {"Ctrl-]", 0xDD, kCtrl, 0x1D, p(27, 0x1D)},
    {"Ctrl-6", '6', kCtrl | kShift, 0x1E, p(7, 0x1E)},
    {"Ctrl-2 no character", '2', kCtrl, 0, p(3)},
    {"Ctrl-Space", ' ', kCtrl, ' ', p(3)},
    {"Ctrl-1 nothing", '1', kCtrl, 0, k0},
    {"Alt-A", 'A', kAlt, 'a', p(30)},
    {"Alt-Shift-A", 'A', kAlt | kShift, 'A', p(30)},
    {"Alt-Z no character", 'Z', kAlt, 0, p(44)},
    {"Alt-1", '1', kAlt, '1', p(120)},
    {"Alt-0", '0', kAlt, '0', p(129)},
    {"Alt--", 0xBD, kAlt, '-', p(130)},
    {"Alt-=", 0xBB, kAlt, '=', p(131)},
    {"Alt-Space", ' ', kAlt, ' ', p(57, ' ')},
    {"Alt-;", 0xBA, kAlt, ';', k0},
    {"e acute", 0xDE, 0, u'\u00E9', p(0, 130)},
    {"u umlaut", 0xBA, 0, u'\u00FC', p(0, 129)},
    {"pound", '3', kShift, u'\u00A3', p(0, 156)},
    {"AltGr @ (German)", 'Q', kRightAlt | kLeftCtrl, '@', p(3, '@')},
    {"AltGr e acute", 'E', kRightAlt | kLeftCtrl, u'\u00E9', p(0, 130)},
    {"o double acute, as its base letter", 0xDB, 0, u'\u0151', p(0, 'o')},
    {"L stroke (Polish), as its base letter", 'L', kRightAlt | kLeftCtrl, u'\u0141', p(0, 'L')},
    {"Alt e acute", 0xDE, kAlt, u'\u00E9', k0},
};

TEST(WindowsKeysTest, CharactersWithTheirScanCodes) {
  for (const auto& c : kCharacters) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(press(c.virtual_key, c.state, c.character), expected(c.pc));
  }
}

TEST(WindowsKeysTest, CharacterWithoutACodePage437CodeIsRefused) {
  // Refused differs from nothing: a character was typed, but code page 437 has neither it nor a
  // base letter to stand in for it.
  const KeyMeaning refused{KeyMeaning::Kind::kRefused, {}};
  EXPECT_EQ(press(0x45, kRightAlt | kLeftCtrl, u'\u20AC'), refused);  // €
  // With virtual key 0 only the character can decide the answer.
  EXPECT_EQ(press(0, 0, u'\u0152'), refused);                         // Œ, no base letter
  // A character beyond the basic plane comes as two halves and is refused once.
  EXPECT_EQ(press(0, 0, u'\xD83D'), expected(k0));
  // D83D and DE00 together make U+1F600; the first half gives nothing, so the pair counts as one
  // refusal.
  EXPECT_EQ(press(0, 0, u'\xDE00'), refused);
}

TEST(WindowsKeysTest, KeysThePcLacksGiveNothing) {
  for (std::uint16_t missing :
       {0x2C /* Print Screen */, 0x13 /* Pause */, 0x5D /* Apps */, 0x7C /* F13 */,
        0x03 /* Ctrl-Break, a console signal */, 0xAD /* volume */})
    EXPECT_EQ(press(missing), expected(k0)) << missing;
}

// Only key-down events are keys, except the character that Alt with the keypad typed, which
// comes when Alt is let go.
TEST(WindowsKeysTest, ReleasesGiveNothingButTheAltKeypadCharacter) {
  // A character in a release is not enough; the key let go must also be Alt, virtual key 0x12.
  EXPECT_EQ(meaning({false, 'A', 0, 'a'}), expected(k0));
  EXPECT_EQ(meaning({false, 0x26, kGrey, 0}), expected(k0));
  EXPECT_EQ(meaning({false, 0x12, 0, u'\u00E9'}), expected(p(0, 130)));
  // A character the US layout types gets its key's scan code here too, 30 for 'A', where e acute
  // gets 0.
  EXPECT_EQ(meaning({false, 0x12, 0, 'A'}), expected(p(30, 'A')));
  // Letting go of Alt after no keypad entry carries character 0 and must not produce a {0, 0}
  // keystroke.
  EXPECT_EQ(meaning({false, 0x12, 0, 0}), expected(k0));
}

}  // namespace
}  // namespace platform::windows_keys
