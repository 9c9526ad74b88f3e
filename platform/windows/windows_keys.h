// What a Windows console key event is as a PC keystroke. The console reports the key's virtual
// key code, the modifiers held and the character it typed; the PC pair comes from the PC key
// table (platform/keys/pc_key_table.h), as the terminal's keys do, so both backends give the same
// keystrokes. Pure: no console is
// needed, and the values are Windows' own, so it builds and is tested on any system.
#pragma once

#include <cstdint>

#include "platform/keys/keystroke.h"

namespace platform::windows_keys {

// The fields of a KEY_EVENT_RECORD that decide the keystroke.
struct KeyEvent {
  bool key_down = true;
  std::uint16_t virtual_key = 0;    // wVirtualKeyCode
  std::uint32_t control_state = 0;  // dwControlKeyState
  char16_t character = 0;           // uChar.UnicodeChar
};

// dwControlKeyState's bits.
inline constexpr std::uint32_t kRightAlt = 0x0001;
inline constexpr std::uint32_t kLeftAlt = 0x0002;
inline constexpr std::uint32_t kRightCtrl = 0x0004;
inline constexpr std::uint32_t kLeftCtrl = 0x0008;
inline constexpr std::uint32_t kShiftHeld = 0x0010;
inline constexpr std::uint32_t kEnhancedKey = 0x0100;

struct KeyMeaning {
  enum class Kind : std::uint8_t {
    kNothing,  // no PC keystroke: a key the PC lacks, a modifier alone, a key release
    kKeystroke,
    kRefused,  // a typed character that code page 437 has no code for
  };
  Kind kind = Kind::kNothing;
  Keystroke keystroke;
  bool operator==(const KeyMeaning&) const = default;
};

KeyMeaning meaning(const KeyEvent& event);

}  // namespace platform::windows_keys
