// The name on disk of a file the form names in code page 437.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Each path separator becomes '_', so the file stays in its directory, and each byte becomes its
// glyph, as the screen shows it ("Caf\x82,.txt" is "Café,.txt"; a control byte is its glyph,
// never a control character): on POSIX systems in the locale's character set (locale_charset.h),
// a glyph it lacks as the screen's stand-in for it (in ASCII "Cafe,.txt"), on Windows in UTF-8,
// which its calls take as UTF-16. Nothing for a name no file can have: "", "." and "..".
std::optional<std::string> file_name_on_disk(std::string_view cp437_name);

}  // namespace platform
