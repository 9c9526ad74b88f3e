#include "platform/keys/pc_key_table.h"

#include <cctype>
#include <iterator>

#include "platform/charset/cp437.h"

namespace platform::key_table {
namespace {

using Cell = std::optional<Keystroke>;

constexpr Cell pc(std::uint8_t scan, std::uint8_t chr = 0) {
  return Keystroke{scan, chr};
}
constexpr Cell kNone = std::nullopt;

// The keystroke each key gives alone and with Shift, Ctrl or Alt, as the BIOS reports it
// (enhanced-keyboard codes for the grey keys). When several modifiers are held, Alt counts
// before Ctrl and Ctrl before Shift, as in the BIOS's own tables.
struct KeyRow {
  Key key;
  Cell plain, shift, ctrl, alt;
};

constexpr KeyRow kKeys[] = {
    {Key::kUp, pc(72), pc(72), pc(141), pc(152)},
    {Key::kDown, pc(80), pc(80), pc(145), pc(160)},
    {Key::kLeft, pc(75), pc(75), pc(115), pc(155)},
    {Key::kRight, pc(77), pc(77), pc(116), pc(157)},
    {Key::kHome, pc(71), pc(71), pc(119), pc(151)},
    {Key::kEnd, pc(79), pc(79), pc(117), pc(159)},
    {Key::kPgUp, pc(73), pc(73), pc(132), pc(153)},
    {Key::kPgDn, pc(81), pc(81), pc(118), pc(161)},
    {Key::kIns, pc(82), pc(82), pc(146), pc(162)},
    {Key::kDel, pc(83), pc(83), pc(147), pc(163)},
    {Key::kF1, pc(59), pc(84), pc(94), pc(104)},
    {Key::kF2, pc(60), pc(85), pc(95), pc(105)},
    {Key::kF3, pc(61), pc(86), pc(96), pc(106)},
    {Key::kF4, pc(62), pc(87), pc(97), pc(107)},
    {Key::kF5, pc(63), pc(88), pc(98), pc(108)},
    {Key::kF6, pc(64), pc(89), pc(99), pc(109)},
    {Key::kF7, pc(65), pc(90), pc(100), pc(110)},
    {Key::kF8, pc(66), pc(91), pc(101), pc(111)},
    {Key::kF9, pc(67), pc(92), pc(102), pc(112)},
    {Key::kF10, pc(68), pc(93), pc(103), pc(113)},
    {Key::kF11, pc(133), pc(135), pc(137), pc(139)},
    {Key::kF12, pc(134), pc(136), pc(138), pc(140)},
    {Key::kTab, pc(15, '\t'), pc(15), pc(148), pc(165)},
    {Key::kEnter, pc(28, '\r'), pc(28, '\r'), pc(28, '\n'), pc(28)},
    {Key::kBackspace, pc(14, '\b'), pc(14, '\b'), pc(14, 0x7F), pc(14)},
    {Key::kEsc, pc(1, 27), pc(1, 27), pc(1, 27), pc(1)},
    // The keypad with Num Lock on: the digit, with the keypad key's own scan code.
    {Key::kPad0, pc(82, '0'), pc(82, '0'), kNone, kNone},
    {Key::kPad1, pc(79, '1'), pc(79, '1'), kNone, kNone},
    {Key::kPad2, pc(80, '2'), pc(80, '2'), kNone, kNone},
    {Key::kPad3, pc(81, '3'), pc(81, '3'), kNone, kNone},
    {Key::kPad4, pc(75, '4'), pc(75, '4'), kNone, kNone},
    {Key::kPad5, pc(76, '5'), pc(76, '5'), kNone, kNone},
    {Key::kPad6, pc(77, '6'), pc(77, '6'), kNone, kNone},
    {Key::kPad7, pc(71, '7'), pc(71, '7'), kNone, kNone},
    {Key::kPad8, pc(72, '8'), pc(72, '8'), kNone, kNone},
    {Key::kPad9, pc(73, '9'), pc(73, '9'), kNone, kNone},
    {Key::kPadDot, pc(83, '.'), pc(83, '.'), kNone, kNone},
    {Key::kPadStar, pc(55, '*'), pc(55, '*'), kNone, kNone},
    {Key::kPadMinus, pc(74, '-'), pc(74, '-'), kNone, kNone},
    {Key::kPadPlus, pc(78, '+'), pc(78, '+'), kNone, kNone},
    {Key::kPadSlash, pc(53, '/'), pc(53, '/'), kNone, kNone},
    {Key::kPadComma, pc(51, ','), pc(51, ','), kNone, kNone},
    {Key::kPadEqual, pc(13, '='), pc(13, '='), kNone, kNone},
    // The keypad's 5 with Num Lock off: the BIOS of the enhanced keyboard reports it alone and
    // with Ctrl; Alt with the keypad enters a character by its code, so it has no Alt form.
    {Key::kPadCentre, pc(76), pc(76), pc(143), kNone},
};

struct ByteRow {
  std::uint8_t byte;
  Binding binding;
};

// Bytes that are keys of the table by themselves. The terminal is kept from translating CR, so
// LF is Ctrl-J, which a PC reports as Ctrl-Enter.
constexpr ByteRow kByteKeys[] = {
    {'\r', {Key::kEnter}},     {'\n', {Key::kEnter, kCtrl}}, {'\t', {Key::kTab}},
    {'\b', {Key::kBackspace}}, {0x7F, {Key::kBackspace}},    {0x1B, {Key::kEsc}},
};

struct ByteKeystroke {
  std::uint8_t byte;
  Keystroke keystroke;
};

// Control bytes that are not Ctrl with a letter: NUL is Ctrl-2 (and Ctrl-@, Ctrl-Space). ESC
// typed as a byte is the Esc key (kByteKeys comes first); only a key reported by its code tells
// Ctrl-[ from it.
constexpr ByteKeystroke kControlPunctuation[] = {
    {0x00, {3, 0}},     {0x1B, {26, 0x1B}}, {0x1C, {43, 0x1C}},
    {0x1D, {27, 0x1D}}, {0x1E, {7, 0x1E}},  {0x1F, {12, 0x1F}},
};

// Alt with a character other than a letter or digit; a PC gives nothing for the rest.
constexpr ByteKeystroke kAltPunctuation[] = {
    {'-', {130, 0}},
    {'=', {131, 0}},
    {' ', {57, ' '}},
};

constexpr bool rows_in_key_order() {
  for (std::size_t i = 0; i < std::size(kKeys); ++i)
    if (static_cast<std::size_t>(kKeys[i].key) != i) return false;
  return std::size(kKeys) == static_cast<std::size_t>(Key::kPadCentre) + 1;
}
static_assert(rows_in_key_order(), "one row per key, in the order of Key");

const KeyRow& row_of(Key key) {
  return kKeys[static_cast<std::size_t>(key)];
}

template <typename Rows>
auto find_byte(const Rows& rows, std::uint8_t byte) -> decltype(&rows[0]) {
  for (const auto& row : rows)
    if (row.byte == byte) return &row;
  return nullptr;
}

std::optional<Keystroke> alt_keystroke(std::uint8_t byte) {
  if (auto row = find_byte(kByteKeys, byte))
    return keystroke({row->binding.key, static_cast<Modifiers>(row->binding.mods | kAlt)});
  if (byte < 0x80 && std::isalnum(byte)) return alt_key(static_cast<char>(byte));
  if (auto row = find_byte(kAltPunctuation, byte)) return row->keystroke;
  return std::nullopt;
}

// The control byte that Ctrl with a printable character types, as xterm sends it.
std::optional<std::uint8_t> control_byte(char c) {
  switch (c) {
    case '@':
    case ' ':
    case '2':
      return 0x00;
    case '[':
      return 0x1B;
    case '\\':
      return 0x1C;
    case ']':
      return 0x1D;
    case '^':
    case '6':
      return 0x1E;
    case '_':
    case '-':
    case '/':
      return 0x1F;
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<Keystroke> keystroke(Binding binding) {
  const KeyRow& row = row_of(binding.key);
  if (binding.mods & kAlt) return row.alt;
  if (binding.mods & kCtrl) return row.ctrl;
  if (binding.mods & kShift) return row.shift;
  return row.plain;
}

std::optional<Keystroke> byte_keystroke(std::uint8_t byte, Modifiers mods) {
  if (mods & kAlt) return alt_keystroke(byte);
  if (auto row = find_byte(kByteKeys, byte)) return keystroke(row->binding);
  if (auto row = find_byte(kControlPunctuation, byte)) return row->keystroke;
  if (byte < 0x7F) return char_key(byte);
  return std::nullopt;
}

std::optional<Keystroke> codepoint_keystroke(char32_t codepoint, Modifiers mods) {
  if (codepoint < 0x80) {
    auto byte = static_cast<std::uint8_t>(codepoint);
    if (auto row = find_byte(kByteKeys, byte))
      return keystroke({row->binding.key, static_cast<Modifiers>(row->binding.mods | mods)});
    if (byte < 0x20 || byte == 0x7F) return std::nullopt;
    if ((mods & kAlt) && (mods & kCtrl)) return std::nullopt;
    if (mods & kAlt) return alt_keystroke(byte);
    if (mods & kCtrl) {
      if (std::isalpha(byte)) {
        auto lower = static_cast<std::uint8_t>(std::tolower(byte));
        return Keystroke{scan_code_for_char(lower), static_cast<std::uint8_t>(lower - 'a' + 1)};
      }
      if (auto control = control_byte(static_cast<char>(byte)))
        return find_byte(kControlPunctuation, *control)->keystroke;
      return std::nullopt;
    }
    return char_key(byte);
  }
  if (mods & (kAlt | kCtrl)) return std::nullopt;
  if (auto code = cp437_from_unicode(codepoint)) return Keystroke{0, *code};
  return std::nullopt;
}

}  // namespace platform::key_table
