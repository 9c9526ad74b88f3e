/*
 * Makes a code page 437 name one UTF-8 path component: "a/b" becomes "a_b", while empty and dot
 * names give nothing.
 */
#include <algorithm>

#include "platform/cp437.h"
#include "platform/file_name.h"

namespace platform {

std::optional<std::string> file_name_on_disk(std::string_view cp437_name) {
  if (cp437_name.empty() || cp437_name == "." || cp437_name == "..") return std::nullopt;
  std::string name(cp437_name);
  std::replace(name.begin(), name.end(), '/', '_');
  return cp437_to_utf8(name);
}

}  // namespace platform
