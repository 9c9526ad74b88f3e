// Code page 437, the console's character set, and Unicode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/api.h"

namespace platform {

// The glyph a PC screen shows for the byte: the control codes too (1 is ☺, 9 is ○, 27 is ←),
// 0 as a blank.
APPGEN_API char32_t cp437_glyph(std::uint8_t byte);

// The code page 437 byte of a character typed as Unicode, nothing when it has none. Printable
// ASCII maps to itself; é gives 130, ü 129. A Latin letter of Latin-1 or Latin Extended-A that
// the code page lacks gives its plain base letter (Ł 'L', ř 'r', ő 'o'); €, CJK, emoji and the
// letters without one (Œ, Þ) give nothing.
APPGEN_API std::optional<std::uint8_t> cp437_from_unicode(char32_t ch);

// Appends the UTF-8 of a code point up to U+10FFFF (surrogates are the caller's to keep out).
APPGEN_API void append_utf8(std::string& text, char32_t codepoint);

// Outside text (an argument, an environment value) fit for a message on the terminal: printable
// ASCII as it is, every other byte as '?', so that none of it acts on the terminal.
APPGEN_API std::string shown_as_ascii(std::string_view text);

// Text in code page 437 as the UTF-8 of its glyphs: what a PC screen shows, with no byte left
// that a terminal would take as a control character.
APPGEN_API std::string cp437_to_utf8(std::string_view bytes);

}  // namespace platform
