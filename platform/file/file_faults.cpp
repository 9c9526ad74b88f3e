/*
 * The console's state holds the fault, the step log and the action, so file_step_fails finds on
 * the installed console what the other functions set there.
 */
#include "platform/file/file_faults.h"

#include <cerrno>

#include "platform/console/console.h"
#include "platform/console/console_state.h"

namespace platform {

bool file_step_fails(FileStep step) {
  if (!console_installed()) return false;
  Console::State& state = console().state();
  state.file_steps.push_back(step);
  // Runs before the fault is looked up, so an action that calls fail_file_step or clear_file_fault
  // on this console decides this very step.
  if (state.file_step_action) state.file_step_action(step);
  if (!state.failing_file_step || state.failing_file_step->step != step) return false;
  errno = state.failing_file_step->error;
  return true;
}

void fail_file_step(Console& console, FileStep step, int error) {
  console.state().failing_file_step = Console::State::FileFault{step, error};
}

void clear_file_fault(Console& console) {
  console.state().failing_file_step.reset();
}

void at_file_step(Console& console, std::function<void(FileStep)> action) {
  console.state().file_step_action = std::move(action);
}

const std::vector<FileStep>& file_steps(Console& console) {
  return console.state().file_steps;
}

}  // namespace platform
