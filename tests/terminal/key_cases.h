// The PC's keystrokes for the keys terminals send, as literal tables of the pairs the BIOS
// reports: shared by the key decoder's tests and the keys test on a real terminal, so that
// neither computes what it expects the way the code does.
#pragma once

#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keys/keystroke.h"

namespace keycases {

using platform::Keystroke;

constexpr Keystroke extended(std::uint8_t scan) {
  return {scan, 0};
}

inline const std::vector<std::string> kTerms = {"xterm-256color", "screen-256color",
                                                "tmux-256color", "linux"};

// A letter key: its scan code and the control code it types with Ctrl.
struct LetterKey {
  char letter;
  std::uint8_t scan;
  std::uint8_t control;
};

inline constexpr LetterKey kLetters[] = {
    {.letter = 'a', .scan = 30, .control = 1},  {.letter = 'b', .scan = 48, .control = 2},
    {.letter = 'c', .scan = 46, .control = 3},  {.letter = 'd', .scan = 32, .control = 4},
    {.letter = 'e', .scan = 18, .control = 5},  {.letter = 'f', .scan = 33, .control = 6},
    {.letter = 'g', .scan = 34, .control = 7},  {.letter = 'h', .scan = 35, .control = 8},
    {.letter = 'i', .scan = 23, .control = 9},  {.letter = 'j', .scan = 36, .control = 10},
    {.letter = 'k', .scan = 37, .control = 11}, {.letter = 'l', .scan = 38, .control = 12},
    {.letter = 'm', .scan = 50, .control = 13}, {.letter = 'n', .scan = 49, .control = 14},
    {.letter = 'o', .scan = 24, .control = 15}, {.letter = 'p', .scan = 25, .control = 16},
    {.letter = 'q', .scan = 16, .control = 17}, {.letter = 'r', .scan = 19, .control = 18},
    {.letter = 's', .scan = 31, .control = 19}, {.letter = 't', .scan = 20, .control = 20},
    {.letter = 'u', .scan = 22, .control = 21}, {.letter = 'v', .scan = 47, .control = 22},
    {.letter = 'w', .scan = 17, .control = 23}, {.letter = 'x', .scan = 45, .control = 24},
    {.letter = 'y', .scan = 21, .control = 25}, {.letter = 'z', .scan = 44, .control = 26},
};

// A top-row digit key: its scan code and the scan code of Alt with it.
struct DigitKey {
  char digit;
  std::uint8_t scan;
  std::uint8_t alt_scan;
};

inline constexpr DigitKey kDigits[] = {
    {.digit = '1', .scan = 2, .alt_scan = 120},  {.digit = '2', .scan = 3, .alt_scan = 121},
    {.digit = '3', .scan = 4, .alt_scan = 122},  {.digit = '4', .scan = 5, .alt_scan = 123},
    {.digit = '5', .scan = 6, .alt_scan = 124},  {.digit = '6', .scan = 7, .alt_scan = 125},
    {.digit = '7', .scan = 8, .alt_scan = 126},  {.digit = '8', .scan = 9, .alt_scan = 127},
    {.digit = '9', .scan = 10, .alt_scan = 128}, {.digit = '0', .scan = 11, .alt_scan = 129},
};

// The other keys that type a character (US layout): scan code, the character alone and with
// Shift. The digits' shifted characters are here too.
struct CharacterKey {
  std::uint8_t scan;
  char plain;
  char shifted;
};

inline constexpr CharacterKey kPunctuationKeys[] = {
    {.scan = 2, .plain = '1', .shifted = '!'},  {.scan = 3, .plain = '2', .shifted = '@'},
    {.scan = 4, .plain = '3', .shifted = '#'},  {.scan = 5, .plain = '4', .shifted = '$'},
    {.scan = 6, .plain = '5', .shifted = '%'},  {.scan = 7, .plain = '6', .shifted = '^'},
    {.scan = 8, .plain = '7', .shifted = '&'},  {.scan = 9, .plain = '8', .shifted = '*'},
    {.scan = 10, .plain = '9', .shifted = '('}, {.scan = 11, .plain = '0', .shifted = ')'},
    {.scan = 12, .plain = '-', .shifted = '_'}, {.scan = 13, .plain = '=', .shifted = '+'},
    {.scan = 26, .plain = '[', .shifted = '{'}, {.scan = 27, .plain = ']', .shifted = '}'},
    {.scan = 39, .plain = ';', .shifted = ':'}, {.scan = 40, .plain = '\'', .shifted = '"'},
    {.scan = 41, .plain = '`', .shifted = '~'}, {.scan = 43, .plain = '\\', .shifted = '|'},
    {.scan = 51, .plain = ',', .shifted = '<'}, {.scan = 52, .plain = '.', .shifted = '>'},
    {.scan = 53, .plain = '/', .shifted = '?'}, {.scan = 57, .plain = ' ', .shifted = ' '},
};

// A function key's scan code alone and with Shift, Ctrl and Alt.
struct FunctionKey {
  int number;
  std::uint8_t plain;
  std::uint8_t shift;
  std::uint8_t ctrl;
  std::uint8_t alt;
};

inline constexpr FunctionKey kFunctionKeys[] = {
    {.number = 1, .plain = 59, .shift = 84, .ctrl = 94, .alt = 104},
    {.number = 2, .plain = 60, .shift = 85, .ctrl = 95, .alt = 105},
    {.number = 3, .plain = 61, .shift = 86, .ctrl = 96, .alt = 106},
    {.number = 4, .plain = 62, .shift = 87, .ctrl = 97, .alt = 107},
    {.number = 5, .plain = 63, .shift = 88, .ctrl = 98, .alt = 108},
    {.number = 6, .plain = 64, .shift = 89, .ctrl = 99, .alt = 109},
    {.number = 7, .plain = 65, .shift = 90, .ctrl = 100, .alt = 110},
    {.number = 8, .plain = 66, .shift = 91, .ctrl = 101, .alt = 111},
    {.number = 9, .plain = 67, .shift = 92, .ctrl = 102, .alt = 112},
    {.number = 10, .plain = 68, .shift = 93, .ctrl = 103, .alt = 113},
    {.number = 11, .plain = 133, .shift = 135, .ctrl = 137, .alt = 139},
    {.number = 12, .plain = 134, .shift = 136, .ctrl = 138, .alt = 140},
};

// A terminfo key capability and the PC keystroke of the key it names.
struct CapabilityKey {
  std::string_view capability;
  Keystroke expected;
};

inline constexpr CapabilityKey kCapabilitiesOfEveryEntry[] = {
    {.capability = "kcuu1", .expected = extended(72)},
    {.capability = "kcud1", .expected = extended(80)},
    {.capability = "kcub1", .expected = extended(75)},
    {.capability = "kcuf1", .expected = extended(77)},
    {.capability = "khome", .expected = extended(71)},
    {.capability = "kend", .expected = extended(79)},
    {.capability = "kpp", .expected = extended(73)},
    {.capability = "knp", .expected = extended(81)},
    {.capability = "kich1", .expected = extended(82)},
    {.capability = "kdch1", .expected = extended(83)},
    {.capability = "kcbt", .expected = extended(15)},
    {.capability = "kbs", .expected = {14, 8}},
    {.capability = "kf1", .expected = extended(59)},
    {.capability = "kf2", .expected = extended(60)},
    {.capability = "kf3", .expected = extended(61)},
    {.capability = "kf4", .expected = extended(62)},
    {.capability = "kf5", .expected = extended(63)},
    {.capability = "kf6", .expected = extended(64)},
    {.capability = "kf7", .expected = extended(65)},
    {.capability = "kf8", .expected = extended(66)},
    {.capability = "kf9", .expected = extended(67)},
    {.capability = "kf10", .expected = extended(68)},
    {.capability = "kf11", .expected = extended(133)},
    {.capability = "kf12", .expected = extended(134)},
};

// xterm's and tmux's entries: Ctrl with the cursor keys, and Shift-Fn as kf(12+n), Ctrl-Fn as
// kf(24+n), Alt-Fn as kf(48+n).
inline constexpr CapabilityKey kXtermModifiedCapabilities[] = {
    {.capability = "kLFT5", .expected = extended(115)},
    {.capability = "kRIT5", .expected = extended(116)},
    {.capability = "kHOM5", .expected = extended(119)},
    {.capability = "kEND5", .expected = extended(117)},
    {.capability = "kf13", .expected = extended(84)},
    {.capability = "kf14", .expected = extended(85)},
    {.capability = "kf15", .expected = extended(86)},
    {.capability = "kf16", .expected = extended(87)},
    {.capability = "kf17", .expected = extended(88)},
    {.capability = "kf18", .expected = extended(89)},
    {.capability = "kf19", .expected = extended(90)},
    {.capability = "kf20", .expected = extended(91)},
    {.capability = "kf21", .expected = extended(92)},
    {.capability = "kf22", .expected = extended(93)},
    {.capability = "kf25", .expected = extended(94)},
    {.capability = "kf26", .expected = extended(95)},
    {.capability = "kf27", .expected = extended(96)},
    {.capability = "kf28", .expected = extended(97)},
    {.capability = "kf29", .expected = extended(98)},
    {.capability = "kf30", .expected = extended(99)},
    {.capability = "kf31", .expected = extended(100)},
    {.capability = "kf32", .expected = extended(101)},
    {.capability = "kf33", .expected = extended(102)},
    {.capability = "kf34", .expected = extended(103)},
    {.capability = "kf49", .expected = extended(104)},
    {.capability = "kf50", .expected = extended(105)},
    {.capability = "kf51", .expected = extended(106)},
    {.capability = "kf52", .expected = extended(107)},
    {.capability = "kf53", .expected = extended(108)},
    {.capability = "kf54", .expected = extended(109)},
    {.capability = "kf55", .expected = extended(110)},
    {.capability = "kf56", .expected = extended(111)},
    {.capability = "kf57", .expected = extended(112)},
    {.capability = "kf58", .expected = extended(113)},
};

// The Linux console's Shift-F3..Shift-F10 are its kf13..kf20.
inline constexpr CapabilityKey kLinuxShiftedCapabilities[] = {
    {.capability = "kf13", .expected = extended(86)},
    {.capability = "kf14", .expected = extended(87)},
    {.capability = "kf15", .expected = extended(88)},
    {.capability = "kf16", .expected = extended(89)},
    {.capability = "kf17", .expected = extended(90)},
    {.capability = "kf18", .expected = extended(91)},
    {.capability = "kf19", .expected = extended(92)},
    {.capability = "kf20", .expected = extended(93)},
};

// Every capability of term's entry that has a PC key, with that key.
inline std::vector<CapabilityKey> capability_keys_of(const std::string& term) {
  std::vector<CapabilityKey> keys(std::begin(kCapabilitiesOfEveryEntry),
                                  std::end(kCapabilitiesOfEveryEntry));
  if (term == "xterm-256color" || term == "tmux-256color")
    keys.insert(keys.end(), std::begin(kXtermModifiedCapabilities),
                std::end(kXtermModifiedCapabilities));
  if (term == "linux")
    keys.insert(keys.end(), std::begin(kLinuxShiftedCapabilities),
                std::end(kLinuxShiftedCapabilities));
  return keys;
}

// The capabilities whose strings are not the same in the four entries (SS3 or CSI cursor keys,
// the Linux console's function keys and back tab, Shift-F1 or Shift-F3 as kf13).
inline constexpr std::string_view kDifferingCapabilities[] = {
    "kcuu1", "kcub1", "khome", "kend", "kf1", "kf2", "kf5", "kcbt", "kf13", "kf14",
};

}  // namespace keycases
