/*
 * Without an installed console no step fails; otherwise that console decides.
 */
#include "platform/file_faults.h"

#include "platform/console.h"

namespace platform {

bool file_step_fails(FileStep step) {
  return console_installed() && console().fails_file_step(step);
}

}  // namespace platform
