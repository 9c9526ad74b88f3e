// What terminals send for their keys and the PC keystrokes those keys are: the one table behind
// the key decoder. The decoder only finds where a sequence ends and takes it apart; every
// meaning comes from here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keystroke.h"

namespace platform::key_table {

enum class Key : std::uint8_t {
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPgUp,
  kPgDn,
  kIns,
  kDel,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kTab,
  kEnter,
  kBackspace,
  kEsc,
  kPad0,
  kPad1,
  kPad2,
  kPad3,
  kPad4,
  kPad5,
  kPad6,
  kPad7,
  kPad8,
  kPad9,
  kPadDot,
  kPadStar,
  kPadMinus,
  kPadPlus,
  kPadSlash,
  kPadComma,  // the DEC keypad's comma and xterm's keypad =, which a PC keypad does not have:
  kPadEqual,  // they type their character
};

using Modifiers = std::uint8_t;
inline constexpr Modifiers kShift = 1;
inline constexpr Modifiers kAlt = 2;
inline constexpr Modifiers kCtrl = 4;

// A key and the modifiers held with it.
struct Binding {
  Key key;
  Modifiers mods = 0;
};

// The PC keystroke of a key with its modifiers; nothing where a PC gives none.
std::optional<Keystroke> keystroke(Binding binding);

// A sequence that terminals send as it stands (no modifier parameter taken apart).
std::optional<Binding> sequence_binding(std::string_view sequence);

// Whether sequence is a key of the DEC keypad in application mode (ESC O p .. ESC O y, and its
// other keys): that key whatever a terminfo entry calls it (the VT100's name its keys F0..F10).
bool is_application_keypad(std::string_view sequence);

// One byte that is a key by itself (mods 0), or that followed an ESC at once (mods kAlt).
std::optional<Keystroke> byte_keystroke(std::uint8_t byte, Modifiers mods);

// A character with modifiers, as terminals report keys by code (CSI 13;5u, CSI 27;5;13~).
std::optional<Keystroke> codepoint_keystroke(char32_t codepoint, Modifiers mods);

// The kitty keyboard protocol reports keys that are no character (the keypad, lock and
// modifier keys, media keys) by codes in the private use area, U+E000 onwards.
bool is_functional_code(char32_t code);
// The key of such a code; nothing for one that has no PC key.
std::optional<Binding> functional_code_binding(char32_t code);

// How a terminfo entry numbers the function keys beyond F12: xterm counts Shift-F1 as F13,
// Ctrl-F1 as F25 and so on; VT220-style entries (the Linux console, rxvt) have Shift-F1..F10 as
// F11..F20 and so Shift-F3 as F13.
enum class FunctionKeyLayout : std::uint8_t { kXterm, kVt220 };
FunctionKeyLayout function_key_layout(std::string_view kf13_sequence);

// The terminfo key capabilities worth reading, and what each one is.
const std::vector<std::string>& capability_names();
std::optional<Binding> capability_binding(std::string_view capability, FunctionKeyLayout layout);

}  // namespace platform::key_table
