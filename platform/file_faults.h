// Faults the platform's tests inject into the writing of the application file on a console:
// the step fails from fail_file_step on, while that console is installed.
#pragma once

namespace platform {

class Console;

enum class FileStep { open, write, close };

// For the file code: whether the step is to fail on the installed console.
bool file_step_fails(FileStep step);

// The step fails on console from now on. One step at a time; a later call replaces the earlier
// one.
void fail_file_step(Console& console, FileStep step);
// Every step works again on console.
void clear_file_fault(Console& console);

}  // namespace platform
