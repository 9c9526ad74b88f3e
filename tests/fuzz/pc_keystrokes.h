// The keystrokes a PC's keyboard can give, from the BIOS's own tables, to check decoded keys
// against.
#pragma once

#include "platform/keys/keystroke.h"

namespace fuzz {

// Whether a PC keyboard gives this (scan code, character code) pair for some key with or
// without Shift, Ctrl or Alt, or for a character typed by its code with Alt on the keypad.
bool is_pc_keystroke(platform::Keystroke key);

}  // namespace fuzz
