#include "platform/keys/keystroke.h"

#include <cctype>

#include "platform/keys/pc_key_table.h"

namespace platform {
namespace {

using key_table::Key;

struct NamedKey {
  std::string_view name;
  key_table::Binding binding;
};

// The grey keys and the keys with a character of their own, as the key table has them.
constexpr NamedKey kNamedKeys[] = {
    {"Enter", {Key::kEnter}},
    {"Tab", {Key::kTab}},
    {"Backspace", {Key::kBackspace}},
    {"Ctrl-Enter", {Key::kEnter, key_table::kCtrl}},
    {"Esc", {Key::kEsc}},
    {"Shift-Tab", {Key::kTab, key_table::kShift}},
    {"Home", {Key::kHome}},
    {"Up", {Key::kUp}},
    {"PgUp", {Key::kPgUp}},
    {"Left", {Key::kLeft}},
    {"Right", {Key::kRight}},
    {"End", {Key::kEnd}},
    {"Down", {Key::kDown}},
    {"PgDn", {Key::kPgDn}},
    {"Ins", {Key::kIns}},
    {"Del", {Key::kDel}},
    {"Ctrl-Left", {Key::kLeft, key_table::kCtrl}},
    {"Ctrl-Right", {Key::kRight, key_table::kCtrl}},
    {"Ctrl-End", {Key::kEnd, key_table::kCtrl}},
    {"Ctrl-Home", {Key::kHome, key_table::kCtrl}},
    {"F11", {Key::kF11}},
    {"F12", {Key::kF12}},
};

// Function keys F1..F10 by the prefix of their name.
struct FunctionKeyGroup {
  std::string_view prefix;
  key_table::Modifiers mods;
};
constexpr FunctionKeyGroup kFunctionKeyGroups[] = {
    {"F", 0},
    {"Shift-F", key_table::kShift},
    {"Ctrl-F", key_table::kCtrl},
    {"Alt-F", key_table::kAlt},
};

// The BIOS puts 0/0 in its buffer for Ctrl-Break; Ctrl-2 is the control character NUL.
constexpr Keystroke kCtrlBreak{0, 0};
constexpr char kCtrl2Digit = '2';

// US layout: scan code of the key that carries each printable character.
constexpr std::string_view kRows[] = {
    "1234567890-=",  // scans 2..13
    "qwertyuiop[]",  // scans 16..27
    "asdfghjkl;'`",  // scans 30..41
    "\\zxcvbnm,./",  // scans 43..53
};
constexpr std::string_view kShiftedRows[] = {
    "!@#$%^&*()_+",
    "QWERTYUIOP{}",
    "ASDFGHJKL:\"~",
    "|ZXCVBNM<>?",
};
constexpr int kRowFirstScan[] = {2, 16, 30, 43};

std::optional<int> function_key_number(std::string_view name, std::string_view prefix) {
  if (name.substr(0, prefix.size()) != prefix) return std::nullopt;
  std::string_view digits = name.substr(prefix.size());
  if (digits.empty() || digits.size() > 2) return std::nullopt;
  int n = 0;
  for (char c : digits) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n < 1 || n > 10) return std::nullopt;
  return n;
}

}  // namespace

std::uint8_t scan_code_for_char(std::uint8_t ch) {
  switch (ch) {
    case ' ':
      return 57;
    case '\r':
      return 28;
    case '\n':
      return 28;
    case '\t':
      return 15;
    case '\b':
      return 14;
    case 27:
      return 1;
    default:
      break;
  }
  if (ch >= 1 && ch <= 26) return scan_code_for_char(static_cast<std::uint8_t>('a' + ch - 1));
  for (int r = 0; r < 4; ++r) {
    auto pos = kRows[r].find(static_cast<char>(ch));
    if (pos == std::string_view::npos) pos = kShiftedRows[r].find(static_cast<char>(ch));
    if (pos != std::string_view::npos) return static_cast<std::uint8_t>(kRowFirstScan[r] + pos);
  }
  return 0;
}

std::optional<Keystroke> alt_key(char letter_or_digit) {
  unsigned char c =
      static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(letter_or_digit)));
  if (std::isalpha(c)) return Keystroke{scan_code_for_char(c), 0};
  // Alt with the top-row digits gives scan codes 120 (Alt-1) to 129 (Alt-0).
  if (c >= '1' && c <= '9') return Keystroke{static_cast<std::uint8_t>(120 + c - '1'), 0};
  if (c == '0') return Keystroke{129, 0};
  return std::nullopt;
}

std::optional<Keystroke> key_by_name(std::string_view name) {
  for (const auto& k : kNamedKeys)
    if (k.name == name) return key_table::keystroke(k.binding);
  if (name == "Ctrl-Break") return kCtrlBreak;
  for (const auto& group : kFunctionKeyGroups)
    if (auto n = function_key_number(name, group.prefix))
      return key_table::keystroke(
          {static_cast<Key>(static_cast<int>(Key::kF1) + *n - 1), group.mods});
  if (name.size() == 6 && name.substr(0, 5) == "Ctrl-" &&
      (std::isalpha(static_cast<unsigned char>(name[5])) || name[5] == kCtrl2Digit))
    return key_table::codepoint_keystroke(static_cast<unsigned char>(name[5]), key_table::kCtrl);
  if (name.size() == 5 && name.substr(0, 4) == "Alt-") return alt_key(name[4]);
  return std::nullopt;
}

}  // namespace platform
