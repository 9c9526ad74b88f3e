// The application file's name on Windows: besides '/', Windows takes '\' and ':' in a name as
// a path, refuses '"', '<', '>' and '|' in any name and takes '?' and '*' as wildcards, and some
// names are devices in every folder.
#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "platform/charset/cp437.h"
#include "platform/file/file_name.h"

namespace platform {
namespace {

bool kept_out_of_names(char c) {
  return std::string_view("/\\:\"<>|?*").find(c) != std::string_view::npos;
}

std::string upper(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

// CON, PRN, AUX, NUL, COM1..COM9 and LPT1..LPT9 name a device whatever the extension or case,
// and with blanks before it.
bool device_name(std::string_view name) {
  std::string_view base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  const std::string stem = upper(base);
  for (std::string_view device : {"CON", "PRN", "AUX", "NUL"})
    if (stem == device) return true;
  return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) &&
         stem[3] >= '1' && stem[3] <= '9';
}

}  // namespace

std::optional<std::string> file_name_on_disk(std::string_view cp437_name) {
  if (cp437_name.empty() || cp437_name == "." || cp437_name == "..") return std::nullopt;
  std::string name(cp437_name);
  std::replace_if(name.begin(), name.end(), kept_out_of_names, '_');
  if (device_name(name)) return std::nullopt;
  return cp437_to_utf8(name);
}

}  // namespace platform
