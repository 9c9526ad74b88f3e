#include "platform/file_faults.h"

#include <cerrno>

#include "platform/console.h"

namespace platform {

bool file_step_fails(FileStep step) {
  if (!console_installed()) return false;
  const int error = console().file_step_error(step);
  if (error == 0) return false;
  errno = error;
  return true;
}

}  // namespace platform
