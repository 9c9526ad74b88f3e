#include "app/recovery.h"

#include <system_error>

#include "platform/file_name.h"
#include "platform/locale_charset.h"

namespace app {

std::string keep_unwritten_answers(const UnwrittenFile& file) {
  const std::string name =
      platform::file_name_on_disk(file.name).value_or(platform::cp437_in_locale_charset(file.name));
  const std::string failure = "the application file " + name + " could not be written (" +
                              std::generic_category().message(file.error) + "); ";
  if (std::optional<std::string> kept = platform::keep_in_recovery_file(name, file.line))
    return failure + "the answers are kept in " + *kept;
  return failure + "its line, with the answers: " + platform::cp437_in_locale_charset(file.line);
}

}  // namespace app
