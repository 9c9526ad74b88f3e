// UTF-8 characters of more than one byte, as the terminal's bytes carry them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform {

// How many bytes the character that lead begins has, 2 to 4; 0 for a byte that begins none of
// more than one byte (ASCII, a continuation byte, 0xC0, 0xC1, 0xF5 and above).
int utf8_length(std::uint8_t lead);

// The character of more than one byte that begins text: its length, and its code point in
// codepoint; 0 when text does not begin with a whole one.
std::size_t utf8_character(std::string_view text, char32_t& codepoint);

}  // namespace platform
