// Faults a test console injects into the writing of the application file
// (Console::fails_file_step; VirtualConsole::fail_file_step sets one).
#pragma once

namespace platform {

enum class FileStep { open, write, close };

// For the file code: whether the step is to fail on the installed console.
bool file_step_fails(FileStep step);

}  // namespace platform
