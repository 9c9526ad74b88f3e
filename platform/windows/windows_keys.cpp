#include "platform/windows/windows_keys.h"

#include <optional>

#include "platform/keys/pc_key_table.h"

namespace platform::windows_keys {
namespace {

using key_table::Key;
using key_table::Modifiers;
using Kind = KeyMeaning::Kind;

struct VirtualKeyRow {
  std::uint16_t virtual_key;
  Key key;
};

// Windows' virtual key codes of the keys in the key table.
constexpr VirtualKeyRow kVirtualKeys[] = {
    {0x26, Key::kUp},        {0x28, Key::kDown},      {0x25, Key::kLeft},     {0x27, Key::kRight},
    {0x24, Key::kHome},      {0x23, Key::kEnd},       {0x21, Key::kPgUp},     {0x22, Key::kPgDn},
    {0x2D, Key::kIns},       {0x2E, Key::kDel},       {0x70, Key::kF1},       {0x71, Key::kF2},
    {0x72, Key::kF3},        {0x73, Key::kF4},        {0x74, Key::kF5},       {0x75, Key::kF6},
    {0x76, Key::kF7},        {0x77, Key::kF8},        {0x78, Key::kF9},       {0x79, Key::kF10},
    {0x7A, Key::kF11},       {0x7B, Key::kF12},       {0x09, Key::kTab},      {0x0D, Key::kEnter},
    {0x08, Key::kBackspace}, {0x1B, Key::kEsc},       {0x60, Key::kPad0},     {0x61, Key::kPad1},
    {0x62, Key::kPad2},      {0x63, Key::kPad3},      {0x64, Key::kPad4},     {0x65, Key::kPad5},
    {0x66, Key::kPad6},      {0x67, Key::kPad7},      {0x68, Key::kPad8},     {0x69, Key::kPad9},
    {0x6E, Key::kPadDot},    {0x6A, Key::kPadStar},   {0x6D, Key::kPadMinus}, {0x6B, Key::kPadPlus},
    {0x6F, Key::kPadSlash},  {0x0C, Key::kPadCentre},  // VK_CLEAR: the keypad's 5, Num Lock off
};

constexpr std::uint16_t kMenuKey = 0x12;  // VK_MENU, the Alt key

std::optional<Key> table_key(std::uint16_t virtual_key) {
  for (const auto& row : kVirtualKeys)
    if (row.virtual_key == virtual_key) return row.key;
  return std::nullopt;
}

Modifiers modifiers(std::uint32_t state) {
  Modifiers mods = 0;
  if (state & kShiftHeld) mods |= key_table::kShift;
  if (state & (kLeftCtrl | kRightCtrl)) mods |= key_table::kCtrl;
  if (state & (kLeftAlt | kRightAlt)) mods |= key_table::kAlt;
  return mods;
}

bool in_cursor_block(Key key) {
  return key >= Key::kUp && key <= Key::kDel;
}

KeyMeaning from(std::optional<Keystroke> keystroke) {
  if (!keystroke) return {};
  return {Kind::kKeystroke, *keystroke};
}

KeyMeaning table_meaning(Key key, Modifiers mods, std::uint32_t state) {
  // Without the enhanced flag these are the keypad's keys with Num Lock off, and Alt with the
  // keypad enters a character by its code, as on a PC: the console sends that character when
  // Alt is let go.
  if (in_cursor_block(key) && (mods & key_table::kAlt) && !(state & kEnhancedKey)) return {};
  return from(key_table::keystroke({key, mods}));
}

KeyMeaning typed_character(char16_t character) {
  if (character < 0x80)
    return from(key_table::byte_keystroke(static_cast<std::uint8_t>(character), 0));
  // Code page 437 has no character beyond the basic plane, which UTF-16 sends as a pair: the
  // first half is passed over and the second refuses the whole character once.
  if (character >= 0xD800 && character <= 0xDBFF) return {};
  if (character >= 0xDC00 && character <= 0xDFFF) return {Kind::kRefused, {}};
  if (auto key = key_table::codepoint_keystroke(character, 0)) return from(key);
  return {Kind::kRefused, {}};
}

KeyMeaning character_meaning(char16_t character, Modifiers mods) {
  constexpr Modifiers kCtrlAlt = key_table::kCtrl | key_table::kAlt;
  // Ctrl with Alt together is AltGr on layouts that type characters with it ('@' on a German
  // keyboard); a character it types is that character.
  if ((mods & kCtrlAlt) == kCtrlAlt && character >= 0x20) return typed_character(character);
  if (character < 0x20 || character == 0x7F)
    return from(
        key_table::byte_keystroke(static_cast<std::uint8_t>(character), mods & key_table::kAlt));
  if (mods & kCtrlAlt) return from(key_table::codepoint_keystroke(character, mods));
  return typed_character(character);
}

// Ctrl or Alt with a letter, digit or space that typed no character: the key's own character.
KeyMeaning unprinted_meaning(std::uint16_t virtual_key, Modifiers mods) {
  bool letter = virtual_key >= 'A' && virtual_key <= 'Z';
  bool digit = virtual_key >= '0' && virtual_key <= '9';
  if (!(mods & (key_table::kCtrl | key_table::kAlt)) || !(letter || digit || virtual_key == ' '))
    return {};
  char32_t character = letter ? virtual_key - 'A' + 'a' : virtual_key;
  return from(key_table::codepoint_keystroke(character, mods));
}

}  // namespace

KeyMeaning meaning(const KeyEvent& event) {
  if (!event.key_down) {
    if (event.virtual_key == kMenuKey && event.character != 0)
      return typed_character(event.character);
    return {};
  }
  Modifiers mods = modifiers(event.control_state);
  if (auto key = table_key(event.virtual_key))
    return table_meaning(*key, mods, event.control_state);
  if (event.character != 0) return character_meaning(event.character, mods);
  return unprinted_meaning(event.virtual_key, mods);
}

}  // namespace platform::windows_keys
