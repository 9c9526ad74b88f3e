// The PC's keys and the keystrokes the BIOS reports for them alone and with Shift, Ctrl or Alt:
// the meaning every backend gives its keys. The terminal backend finds keys in the bytes a
// terminal sends (platform/terminal/key_table.h), the Windows backend in the console's key
// events (platform/windows/windows_keys.h); both end here.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/keys/keystroke.h"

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
  kPadComma,   // the DEC keypad's comma and xterm's keypad =, which a PC keypad does not have:
  kPadEqual,   // they type their character
  kPadCentre,  // the keypad's 5 with Num Lock off: its scan code and no character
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

// One byte that is a key by itself (mods 0), or that followed an ESC at once (mods kAlt).
std::optional<Keystroke> byte_keystroke(std::uint8_t byte, Modifiers mods);

// A character with modifiers, as terminals report keys by code (CSI 13;5u, CSI 27;5;13~).
std::optional<Keystroke> codepoint_keystroke(char32_t codepoint, Modifiers mods);

}  // namespace platform::key_table
