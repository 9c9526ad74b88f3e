// Names of parameterised cases, made from their table entries: GoogleTest takes letters, digits
// and _ only, and CTest lists each case by this name (its index alone says nothing).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace casename_detail {

inline bool is_letter_or_digit(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

inline std::string byte_name(unsigned char c) {
  switch (c) {
    case ' ':
      return "_";
    case '-':
      return "Minus";
    case '/':
      return "Slash";
    case '.':
      return "Dot";
    case ',':
      return "Comma";
    default: {
      char code[4];
      std::snprintf(code, sizeof code, "x%02X", c);
      return code;
    }
  }
}

}  // namespace casename_detail

// A name for text in a case's entry (typed keys, a board name): letters and digits as they are,
// a key in braces by its letters and digits ("{Shift-Tab}" ShiftTab), a blank as _, a few signs
// by name (Minus, Slash, Dot, Comma) and any other byte by its code (x5B), so that different
// texts get different names; the empty text is Empty.
inline std::string case_name(std::string_view text) {
  using casename_detail::is_letter_or_digit;
  if (text.empty()) return "Empty";
  std::string name;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t close = c == '{' ? text.find('}', i) : std::string_view::npos;
    if (is_letter_or_digit(c)) {
      name += static_cast<char>(c);
    } else if (close != std::string_view::npos) {
      for (char k : text.substr(i + 1, close - i - 1))
        if (is_letter_or_digit(static_cast<unsigned char>(k))) name += k;
      i = close;
    } else {
      name += casename_detail::byte_name(c);
    }
  }
  return name;
}
