// The PC's keystrokes for the keys terminals send, as literal tables of the pairs the BIOS
// reports: shared by the key decoder's tests and the keys test on a real terminal, so that
// neither computes what it expects the way the code does.
#pragma once

#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keystroke.h"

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
    {'a', 30, 1},  {'b', 48, 2},  {'c', 46, 3},  {'d', 32, 4},  {'e', 18, 5},  {'f', 33, 6},
    {'g', 34, 7},  {'h', 35, 8},  {'i', 23, 9},  {'j', 36, 10}, {'k', 37, 11}, {'l', 38, 12},
    {'m', 50, 13}, {'n', 49, 14}, {'o', 24, 15}, {'p', 25, 16}, {'q', 16, 17}, {'r', 19, 18},
    {'s', 31, 19}, {'t', 20, 20}, {'u', 22, 21}, {'v', 47, 22}, {'w', 17, 23}, {'x', 45, 24},
    {'y', 21, 25}, {'z', 44, 26},
};

// A top-row digit key: its scan code and the scan code of Alt with it.
struct DigitKey {
  char digit;
  std::uint8_t scan;
  std::uint8_t alt_scan;
};

inline constexpr DigitKey kDigits[] = {
    {'1', 2, 120}, {'2', 3, 121}, {'3', 4, 122}, {'4', 5, 123},  {'5', 6, 124},
    {'6', 7, 125}, {'7', 8, 126}, {'8', 9, 127}, {'9', 10, 128}, {'0', 11, 129},
};

// The other keys that type a character (US layout): scan code, the character alone and with
// Shift. The digits' shifted characters are here too.
struct CharacterKey {
  std::uint8_t scan;
  char plain;
  char shifted;
};

inline constexpr CharacterKey kPunctuationKeys[] = {
    {2, '1', '!'},   {3, '2', '@'},  {4, '3', '#'},   {5, '4', '$'},  {6, '5', '%'},
    {7, '6', '^'},   {8, '7', '&'},  {9, '8', '*'},   {10, '9', '('}, {11, '0', ')'},
    {12, '-', '_'},  {13, '=', '+'}, {26, '[', '{'},  {27, ']', '}'}, {39, ';', ':'},
    {40, '\'', '"'}, {41, '`', '~'}, {43, '\\', '|'}, {51, ',', '<'}, {52, '.', '>'},
    {53, '/', '?'},  {57, ' ', ' '},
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
    {1, 59, 84, 94, 104},   {2, 60, 85, 95, 105},     {3, 61, 86, 96, 106},
    {4, 62, 87, 97, 107},   {5, 63, 88, 98, 108},     {6, 64, 89, 99, 109},
    {7, 65, 90, 100, 110},  {8, 66, 91, 101, 111},    {9, 67, 92, 102, 112},
    {10, 68, 93, 103, 113}, {11, 133, 135, 137, 139}, {12, 134, 136, 138, 140},
};

// A terminfo key capability and the PC keystroke of the key it names.
struct CapabilityKey {
  std::string_view capability;
  Keystroke expected;
};

inline constexpr CapabilityKey kCapabilitiesOfEveryEntry[] = {
    {"kcuu1", extended(72)}, {"kcud1", extended(80)}, {"kcub1", extended(75)},
    {"kcuf1", extended(77)}, {"khome", extended(71)}, {"kend", extended(79)},
    {"kpp", extended(73)},   {"knp", extended(81)},   {"kich1", extended(82)},
    {"kdch1", extended(83)}, {"kcbt", extended(15)},  {"kbs", {14, 8}},
    {"kf1", extended(59)},   {"kf2", extended(60)},   {"kf3", extended(61)},
    {"kf4", extended(62)},   {"kf5", extended(63)},   {"kf6", extended(64)},
    {"kf7", extended(65)},   {"kf8", extended(66)},   {"kf9", extended(67)},
    {"kf10", extended(68)},  {"kf11", extended(133)}, {"kf12", extended(134)},
};

// xterm's and tmux's entries: Ctrl with the cursor keys, and Shift-Fn as kf(12+n), Ctrl-Fn as
// kf(24+n), Alt-Fn as kf(48+n).
inline constexpr CapabilityKey kXtermModifiedCapabilities[] = {
    {"kLFT5", extended(115)}, {"kRIT5", extended(116)}, {"kHOM5", extended(119)},
    {"kEND5", extended(117)}, {"kf13", extended(84)},   {"kf14", extended(85)},
    {"kf15", extended(86)},   {"kf16", extended(87)},   {"kf17", extended(88)},
    {"kf18", extended(89)},   {"kf19", extended(90)},   {"kf20", extended(91)},
    {"kf21", extended(92)},   {"kf22", extended(93)},   {"kf25", extended(94)},
    {"kf26", extended(95)},   {"kf27", extended(96)},   {"kf28", extended(97)},
    {"kf29", extended(98)},   {"kf30", extended(99)},   {"kf31", extended(100)},
    {"kf32", extended(101)},  {"kf33", extended(102)},  {"kf34", extended(103)},
    {"kf49", extended(104)},  {"kf50", extended(105)},  {"kf51", extended(106)},
    {"kf52", extended(107)},  {"kf53", extended(108)},  {"kf54", extended(109)},
    {"kf55", extended(110)},  {"kf56", extended(111)},  {"kf57", extended(112)},
    {"kf58", extended(113)},
};

// The Linux console's Shift-F3..Shift-F10 are its kf13..kf20.
inline constexpr CapabilityKey kLinuxShiftedCapabilities[] = {
    {"kf13", extended(86)}, {"kf14", extended(87)}, {"kf15", extended(88)}, {"kf16", extended(89)},
    {"kf17", extended(90)}, {"kf18", extended(91)}, {"kf19", extended(92)}, {"kf20", extended(93)},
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
