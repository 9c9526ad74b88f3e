// Running on the real terminal.
//
// appgen's field-entry kit: routines that read fields of text and numbers from the keyboard of
// an emulated 80x25 PC text console and echo them on its screen (<appgen/kit/getcstr.h>,
// getline.h, get_int.h, keys.h with get_chr and its hooks, cursor.h, tones.h, strcvt.h), the
// console operations (<appgen/platform/conio.h>), and run_on_terminal, which puts the console on
// the real terminal. CMake: find_package(appgen 2.0 REQUIRED) and link appgen::kit; or
// pkg-config --cflags --libs appgen-kit. A whole program:
//   #include <appgen/kit/getcstr.h>
//   #include <appgen/platform/conio.h>
//   #include <appgen/platform/terminal/terminal.h>
//   #include <cstdio>
//   int main() {
//     char name[31] = "";
//     int status = platform::run_on_terminal([&] {
//       con::clrscr();
//       con::printf("Name: ");
//       kit::getcstr(30, kit::kExitEnter, 0, 1, 0, name, 1);
//       return 0;
//     });
//     if (status == 0) std::printf("%s\n", name);
//     return status;
//   }
#pragma once

#include <functional>
#include <string_view>

namespace platform {

// Checks that standard input and output are a terminal of at least 80x25 (else says so on
// standard error and returns 2), sets the terminal up, installs the terminal console, runs body,
// and restores the terminal on every way out: return, exception, SIGTERM, SIGHUP, SIGINT. What
// the program wrote to the error stream is written to standard error after the terminal is
// restored. Returns body's result. A start that lacks descriptors or memory throws
// std::system_error (or std::bad_alloc) naming the step and its cause, the terminal untouched.
int run_on_terminal(const std::function<int()>& body);

// A line of UTF-8 on standard output, once the terminal is back, shown as its characters wherever
// it goes (a Windows console takes it as UTF-16, since it would read the bytes in its own code
// page).
void print_line(std::string_view utf8);

}  // namespace platform
