// What terminals send for their keys, as keys of the PC key table (platform/keys/pc_key_table.h):
// the table behind the key decoder. The decoder only finds where a sequence ends and takes it
// apart; every meaning comes from here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keys/pc_key_table.h"

namespace platform::key_table {

// What the keypad's keys that are digits with Num Lock on send in application mode (ESC O p to
// ESC O y, ESC O n): the digits and the point on DEC's terminals and those that follow them
// (vt100, vt220, xterm, screen, tmux); rxvt and st send these codes only with Num Lock off
// (with it on they send the digits themselves), so there they are the cursor and editing keys.
enum class KeypadFamily : std::uint8_t { kDec, kRxvt };
// The family of the terminal type term (TERM, nullptr when unset): rxvt and st by name, every
// other the DEC one.
KeypadFamily keypad_family(const char* term);

// A sequence that terminals of the family send as it stands (no modifier parameter taken apart).
std::optional<Binding> sequence_binding(std::string_view sequence, KeypadFamily family);

// Whether sequence is a key of the keypad in application mode (ESC O p .. ESC O y, and its
// other keys): that key whatever a terminfo entry calls it (the VT100's name its keys F0..F10).
bool is_application_keypad(std::string_view sequence);

// The kitty keyboard protocol reports keys that are no character (the keypad, lock and
// modifier keys, media keys) by codes in the private use area, U+E000 onwards.
bool is_functional_code(char32_t code);
// The key of such a code; nothing for one that has no PC key.
std::optional<Binding> functional_code_binding(char32_t code);

// Whether a PC reports some key by this scan code and no character (an arrow, a function key, Alt
// with a letter): the keys DoorWay mode sends as NUL and the scan code.
bool is_extended_scan_code(std::uint8_t scan);

// How a terminfo entry numbers the function keys beyond F12: xterm counts Shift-F1 as F13,
// Ctrl-F1 as F25 and so on; VT220-style entries (the Linux console, rxvt) have Shift-F1..F10 as
// F11..F20 and so Shift-F3 as F13.
enum class FunctionKeyLayout : std::uint8_t { kXterm, kVt220 };
FunctionKeyLayout function_key_layout(std::string_view kf13_sequence);

// The terminfo key capabilities worth reading, and what each one is.
const std::vector<std::string>& capability_names();
std::optional<Binding> capability_binding(std::string_view capability, FunctionKeyLayout layout);

}  // namespace platform::key_table
