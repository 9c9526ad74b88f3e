// A terminal that does not take UTF-8: whether it does, asked by the cursor's position after a
// two-byte character, and the conversion between UTF-8 and the character set of the locale, for
// a terminal that takes that instead: of the screen's glyphs (OutputEncoding::in makes each
// cell's bytes with it) and of what the terminal sends.
#pragma once

#include <iconv.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/charset/locale_charset.h"

namespace platform {

enum class Utf8Answer {
  kUtf8,      // the cursor moved one column for the two bytes
  kNotUtf8,   // it moved two: each byte was a character of its own
  kNoAnswer,  // no cursor position report within the limit
};

// Writes, at the start of the cursor's row, a two-byte UTF-8 character and the cursor position
// query (CSI 6n), reads the report, and blanks what it wrote. The terminal's modes must let the
// report through unechoed (no ICANON, no ECHO). What else came meanwhile, keys typed before or
// after the report, is appended to typed, in the order it came, for the console to read first.
Utf8Answer ask_whether_utf8(int input_fd, int output_fd, std::chrono::milliseconds limit,
                            std::string& typed);

// The printable ASCII character that stands in for a screen glyph a character set lacks:
// box lines as - | +, blocks and shades as #, arrows and triangles as < > ^ v, the circles and
// the faces as o, other symbols as *; '?' for anything else.
char ascii_stand_in(char32_t glyph);

// The character set the terminal takes and sends, as the program is told it or takes it.
struct CharsetChoice {
  enum class Set : std::uint8_t {
    kFromLocale,  // nothing said: the locale's, and where that is not UTF-8, the start's probe
    kUtf8,
    kCp437,  // a terminal with a PC's font: the screen's bytes go as they are, typed ones are its
    kNamed,  // another set iconv knows (ISO-8859-1, KOI8-R, ...), in codeset
  };
  Set set = Set::kFromLocale;
  std::string codeset;
  // Named outright (APPGEN_CHARSET, or appgen's --charset): what the terminal says of itself at
  // the start does not change it.
  bool said = false;
};

// The character set named (nullptr or empty: none), or else the one of a BBS terminal type
// (code page 437), or else the locale's. A name is cp437 (or 437, ibm437, cp-437), utf-8 (or
// utf8), or any other that iconv knows, in any case; nothing when iconv does not know it.
std::optional<CharsetChoice> choose_charset(const char* named, bool bbs_terminal_type);

// Converts between UTF-8 and codeset (a name iconv knows, such as nl_langinfo(CODESET) gives):
// for the terminal, and for the file's name and the lines printed (use_locale_charset).
class TerminalCharset : public Utf8Encoder {
 public:
  // Throws std::system_error when iconv knows no such character set.
  explicit TerminalCharset(const std::string& codeset);
  ~TerminalCharset() override;
  TerminalCharset(const TerminalCharset&) = delete;
  TerminalCharset& operator=(const TerminalCharset&) = delete;

  // UTF-8 as the character set has it: a character it lacks as its transliteration (in the
  // LC_CTYPE locale, where that is a single byte) or its ASCII stand-in; ASCII and bytes that
  // are no UTF-8 as they are.
  std::string encode(std::string_view utf8) const override;
  // What the terminal sent, as UTF-8: a byte that is no character of the set as U+FFFD (which
  // the console refuses as a character it cannot hold); a character cut off at the end waits
  // for the next call.
  std::string decode(std::string_view bytes);

 private:
  std::string encode_character(std::string_view utf8, char32_t glyph) const;

  iconv_t to_terminal_;
  iconv_t to_terminal_transliterated_;
  iconv_t from_terminal_;
  std::string held_;  // the start of a character cut off by the last decode
};

}  // namespace platform
