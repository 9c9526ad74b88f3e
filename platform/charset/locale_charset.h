// The character set of the user's locale, which `ls` and the operator's terminal read the
// program's file name and printed lines in: the name on disk and those lines are given in it.
// UTF-8 until a backend that knows the locale installs another (the terminal's does at its
// start); what the screen shows is the console's own concern.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/api.h"

namespace platform {

// UTF-8 text in another character set.
class APPGEN_API Utf8Encoder {
 public:
  virtual ~Utf8Encoder() = default;
  virtual std::string encode(std::string_view utf8) const = 0;
};

// The locale's character set from now on; nullptr for UTF-8.
APPGEN_API void use_locale_charset(std::shared_ptr<const Utf8Encoder> charset);

// UTF-8 text in the locale's character set.
APPGEN_API std::string in_locale_charset(std::string_view utf8);

// Text in code page 437 as its glyphs in the locale's character set (cp437_to_utf8 where that is
// UTF-8).
APPGEN_API std::string cp437_in_locale_charset(std::string_view cp437);

}  // namespace platform
