/*
 * Decodes one multi-byte UTF-8 character: the lead byte fixes the length, then each continuation
 * byte adds six bits.
 */
#include "platform/terminal/utf8.h"

namespace platform {

int utf8_length(std::uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

std::size_t utf8_character(std::string_view text, char32_t& codepoint) {
  if (text.empty()) return 0;
  const auto lead = static_cast<std::uint8_t>(text[0]);
  const auto length = static_cast<std::size_t>(utf8_length(lead));
  if (length == 0 || text.size() < length) return 0;
  // The mask keeps the lead's payload bits: for length 3 it is 0x0F, so E2 82 AC starts from 2 and
  // ends as U+20AC.
  codepoint = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<std::uint8_t>(text[i]);
    if ((next & 0xC0) != 0x80) return 0;
    codepoint = (codepoint << 6) | (next & 0x3F);
  }
  return length;
}

}  // namespace platform
