// What the platform keeps with each console (Console::State): the emulated machine's state
// (machine.h) and the seams of the platform's own tests, the tone listener (bios.h) and the
// failing step of writing a file (file_faults.h). No installed header shows it.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/machine.h"
#include "platform/console/tone.h"
#include "platform/file/file_faults.h"

namespace platform {

struct Console::State {
  // As at power-on whenever the console is installed.
  MachineState machine;
  std::function<void(const Tone& tone)> tone_listener;
  struct FileFault {
    FileStep step;
    int error;
  };
  std::optional<FileFault> failing_file_step;
  std::function<void(FileStep)> file_step_action;
  std::vector<FileStep> file_steps;
};

}  // namespace platform
