// The answers of an application file that could not be written, kept as soon as the write failed.
#pragma once

#include <string>

#include "app/record.h"

namespace app {

// Keeps the file's line in a recovery file (platform::keep_in_recovery_file) and gives the
// sentence for standard error: the file, the cause, and where its line is now, or when no
// recovery file could be written, the line itself.
std::string keep_unwritten_answers(const UnwrittenFile& file);

}  // namespace app
