// Faults a test console injects into the writing of the application file.
#pragma once

#include "platform/console.h"

namespace platform {

enum class FileStep { open, write, close };

// While console is installed, the given step of writing a file fails. One step at a time; a
// later call replaces the earlier one.
void fail_file_step(const Console& console, FileStep step);
// The console's fault is gone (it must be called before the console goes away).
void clear_file_fault(const Console& console);

// For the file code: whether the step is to fail on the installed console.
bool file_step_fails(FileStep step);

}  // namespace platform
