// Running on the real terminal.
#pragma once

#include <functional>

namespace platform {

// Checks that standard input and output are a terminal of at least 80x25 (else says so on
// standard error and returns 2), sets the terminal up, installs the terminal console, runs body,
// and restores the terminal on every way out: return, exception, SIGTERM, SIGHUP, SIGINT. What
// the program wrote to the error stream is written to standard error after the terminal is
// restored. Returns body's result.
int run_on_terminal(const std::function<int()>& body);

}  // namespace platform
