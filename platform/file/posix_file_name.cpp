#include <algorithm>

#include "platform/charset/locale_charset.h"
#include "platform/file/file_name.h"

namespace platform {

// The separator is mapped after the conversion, so that no stand-in or transliteration can
// bring one in.
std::optional<std::string> file_name_on_disk(std::string_view cp437_name) {
  std::string name = cp437_in_locale_charset(cp437_name);
  std::replace(name.begin(), name.end(), '/', '_');
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  return name;
}

}  // namespace platform
