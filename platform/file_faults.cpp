#include "platform/file_faults.h"

#include "platform/console.h"
#include "platform/console_state.h"

namespace platform {

bool file_step_fails(FileStep step) {
  return console_installed() && console().state().failing_file_step == step;
}

void fail_file_step(Console& console, FileStep step) {
  console.state().failing_file_step = step;
}

void clear_file_fault(Console& console) {
  console.state().failing_file_step.reset();
}

}  // namespace platform
