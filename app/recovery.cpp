#include "app/recovery.h"

#include <system_error>

#include "platform/charset/locale_charset.h"
#include "platform/file/file_name.h"

namespace app {

std::string keep_unwritten_answers(const UnwrittenFile& file) {
  const std::string failure = "the application file " + file.name + " could not be written (" +
                              std::generic_category().message(file.error) + "); ";
  if (std::optional<std::string> kept = platform::keep_in_recovery_file(file.name, file.line))
    return failure + "the answers are kept in " + *kept;
  return failure + "its line, with the answers: " + platform::cp437_in_locale_charset(file.line);
}

}  // namespace app
