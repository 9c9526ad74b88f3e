// The character classes the kit's routines filter by: ASCII only, whatever the locale says, as on
// the PC. Internal to the kit.
#pragma once

namespace kit {

constexpr bool is_digit(int c) {
  return c >= '0' && c <= '9';
}
constexpr bool is_letter(int c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
// The blank, Tab, line feed, vertical tab and form feed.
constexpr bool is_white_space(int c) {
  return c == ' ' || (c >= 9 && c <= 12);
}
// 0x20 to 0x7E.
constexpr bool is_printable(int c) {
  return c >= 0x20 && c <= 0x7E;
}
constexpr int to_upper(int c) {
  return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}
constexpr int to_lower(int c) {
  return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

}  // namespace kit
