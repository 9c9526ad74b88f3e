// A PC keystroke as the BIOS keyboard service reports it, and the PC's names for keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/api.h"

namespace platform {

struct Keystroke {
  std::uint8_t scan = 0;
  std::uint8_t chr = 0;
  bool operator==(const Keystroke&) const = default;
};

// Scan code that a US keyboard gives for a character typed on it; 0 for a character it has no
// key for (one entered by code, for example).
APPGEN_API std::uint8_t scan_code_for_char(std::uint8_t ch);

// The keystroke of a character typed as is: its US scan code and the character itself.
inline Keystroke char_key(std::uint8_t ch) {
  return {scan_code_for_char(ch), ch};
}

// Keys by name: "Enter", "Tab", "Backspace", "Ctrl-Enter", "Esc", "Shift-Tab", "Home", "Up",
// "PgUp", "Left", "Right", "End", "Down", "PgDn", "Ins", "Del", "Ctrl-Left", "Ctrl-Right",
// "Ctrl-End", "Ctrl-Home", "F1".."F12", "Shift-F1".."Shift-F10", "Ctrl-F1".."Ctrl-F10",
// "Alt-F1".."Alt-F10", "Ctrl-A".."Ctrl-Z", "Ctrl-Break", "Ctrl-2", "Alt-A".."Alt-Z",
// "Alt-0".."Alt-9". Nothing for a name it does not know.
APPGEN_API std::optional<Keystroke> key_by_name(std::string_view name);

// Alt with a letter or digit: the extended keystroke the BIOS gives (character code 0).
APPGEN_API std::optional<Keystroke> alt_key(char letter_or_digit);

}  // namespace platform
