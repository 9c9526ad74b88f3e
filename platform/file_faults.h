// Faults a test console injects into the writing of the application file and of the recovery
// file (Console::file_step_error; VirtualConsole::fail_file_step sets one), and the order in
// which the file code takes its steps (VirtualConsole::file_steps).
#pragma once

namespace platform {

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

}  // namespace platform
