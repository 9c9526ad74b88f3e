// Faults the platform's tests inject into the writing of the application file and of the
// recovery file on a console, and the order in which the file code takes its steps: each step
// fails from fail_file_step on, while that console is installed.
#pragma once

#include <cerrno>
#include <functional>
#include <vector>

namespace platform {

class Console;

enum class FileStep {
  open,            // fopen, before anything is touched
  write,           // each write of the text: fwrite, and the system's write under it
  close,           // fclose, before the text goes to the system
  sync,            // the written data to disk (fsync)
  close_written,   // the close of the written file's descriptor, once its data is synced
  rename,          // the new file into the place of the file it replaces
  sync_directory,  // the directory's new entry to disk, after the rename
};

// For the file code, just before it takes the step: whether the step is to fail on the installed
// console, errno then the failure's cause. The console is told of every step asked about.
bool file_step_fails(FileStep step);

// The step fails on console from now on with errno error. One step at a time; a later call
// replaces the earlier one.
void fail_file_step(Console& console, FileStep step, int error = EIO);
// Every step works again on console.
void clear_file_fault(Console& console);
// Called with each step just before it is taken, so that a test can change what the step meets
// (a file swapped in, a directory made read-only); empty for none.
void at_file_step(Console& console, std::function<void(FileStep)> action);
// Every step taken on console so far, in order.
const std::vector<FileStep>& file_steps(Console& console);

}  // namespace platform
