#include "platform/file_faults.h"

namespace platform {
namespace {

struct Fault {
  const Console* console = nullptr;
  FileStep step = FileStep::open;
};

Fault fault;

}  // namespace

void fail_file_step(const Console& console, FileStep step) {
  fault = {&console, step};
}

void clear_file_fault(const Console& console) {
  if (fault.console == &console) fault = {};
}

bool file_step_fails(FileStep step) {
  return fault.console != nullptr && console_installed() && fault.console == &console() &&
         fault.step == step;
}

}  // namespace platform
