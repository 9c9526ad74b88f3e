/*
 * Turns characters and key names into BIOS keystrokes, a scan code paired with a character. A name
 * is looked up in a fixed table first, then parsed as a function key, a Ctrl-letter or an Alt key.
 * Letters get their scan codes from the same search of the US layout rows that serves single
 * characters.
 */
#include "platform/keystroke.h"

#include <array>
#include <cctype>
#include <string>

namespace platform {
namespace {

struct NamedKey {
  std::string_view name;
  Keystroke key;
};

constexpr NamedKey kNamedKeys[] = {
    {"Enter", {28, 13}},      {"Tab", {15, 9}},        {"Backspace", {14, 8}},
    {"Ctrl-Enter", {28, 10}}, {"Esc", {1, 27}},        {"Shift-Tab", {15, 0}},
    {"Home", {71, 0}},        {"Up", {72, 0}},         {"PgUp", {73, 0}},
    {"Left", {75, 0}},        {"Right", {77, 0}},      {"End", {79, 0}},
    {"Down", {80, 0}},        {"PgDn", {81, 0}},       {"Ins", {82, 0}},
    {"Del", {83, 0}},         {"Ctrl-Left", {115, 0}}, {"Ctrl-Right", {116, 0}},
    {"Ctrl-End", {117, 0}},   {"Ctrl-Home", {119, 0}}, {"Ctrl-Break", {0, 0}},
    {"Ctrl-2", {3, 0}},       {"F11", {133, 0}},       {"F12", {134, 0}},
};

// US layout: scan code of the key that carries each printable character.
constexpr std::string_view kRows[] = {
    "1234567890-=",  // scans 2..13
    "qwertyuiop[]",  // scans 16..27
    "asdfghjkl;'`",  // scans 30..41
    "\\zxcvbnm,./",  // scans 43..53
};
// Each string lines up with its row in kRows, so a column is one key and both characters give its
// scan code.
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
  // The consecutive scan codes cover ten keys only; plain F11 and F12 come from the table, and
  // Shift-F11 gives nothing.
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
  // Ctrl codes take their letter's key: 3 becomes 'c', scan 46. Codes 8, 9, 10 and 13 were
  // answered above as keys of their own.
  if (ch >= 1 && ch <= 26) return scan_code_for_char(static_cast<std::uint8_t>('a' + ch - 1));
  for (int r = 0; r < 4; ++r) {
    auto pos = kRows[r].find(static_cast<char>(ch));
    if (pos == std::string_view::npos) pos = kShiftedRows[r].find(static_cast<char>(ch));
    // 'd' is at position 2 of the row starting at 30, so 32; 'D' gives the same.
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
  // Zero follows 9 on the row; the formula above would give 119, which is Ctrl-Home.
  if (c == '0') return Keystroke{129, 0};
  return std::nullopt;
}

std::optional<Keystroke> key_by_name(std::string_view name) {
  for (const auto& k : kNamedKeys)
    if (k.name == name) return k.key;
  // F1 is 59 and F10 is 68; the Shift, Ctrl and Alt runs below start at 84, 94 and 104.
  if (auto n = function_key_number(name, "F"))
    return Keystroke{static_cast<std::uint8_t>(58 + *n), 0};
  if (auto n = function_key_number(name, "Shift-F"))
    return Keystroke{static_cast<std::uint8_t>(83 + *n), 0};
  if (auto n = function_key_number(name, "Ctrl-F"))
    return Keystroke{static_cast<std::uint8_t>(93 + *n), 0};
  if (auto n = function_key_number(name, "Alt-F"))
    return Keystroke{static_cast<std::uint8_t>(103 + *n), 0};
  if (name.size() == 6 && name.substr(0, 5) == "Ctrl-" &&
      std::isalpha(static_cast<unsigned char>(name[5]))) {
    char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(name[5])));
    // Looking up the letter, not its control code, keeps Ctrl-H (35, 8) apart from Backspace (14,
    // 8).
    return Keystroke{scan_code_for_char(static_cast<std::uint8_t>(lower)),
                     static_cast<std::uint8_t>(lower - 'a' + 1)};
  }
  if (name.size() == 5 && name.substr(0, 4) == "Alt-") return alt_key(name[4]);
  return std::nullopt;
}

}  // namespace platform
