// The application file on disk (con::fopen, conio.h): its name, what writing it takes, and where
// its text goes when it cannot be written.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/api.h"

namespace platform {

// Each path separator becomes '_', so the file stays in its directory, and each byte becomes its
// glyph, as the screen shows it ("Caf\x82,.txt" is "Café,.txt"; a control byte is its glyph,
// never a control character): on POSIX systems in the locale's character set (locale_charset.h),
// a glyph it lacks as the screen's stand-in for it (in ASCII "Cafe,.txt"), on Windows in UTF-8,
// which its calls take as UTF-16. Nothing for a name no file can have: "", "." and "..".
APPGEN_API std::optional<std::string> file_name_on_disk(std::string_view cp437_name);

// Takes at the start what writing the application file will need, so that a shortage shows
// before any answer is typed: on POSIX systems the descriptors of the directory and of the
// temporary file, which the first fopen gives back for its use. False, errno telling why, when
// they cannot be had.
APPGEN_API bool reserve_for_the_file();

// Keeps the text of an application file that could not be written in a new file of its own,
// named after disk_name, that only the user may read (on POSIX systems mode 0600 in $TMPDIR or
// else /tmp; on Windows in the user's folder for temporary files), written as the application
// file would have been. Its path, in disk_name's character set, or nothing when it could not be
// written.
APPGEN_API std::optional<std::string> keep_in_recovery_file(const std::string& disk_name,
                                                            std::string_view text);

}  // namespace platform
