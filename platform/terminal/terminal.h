// Running on the real terminal.
//
// appgen's field-entry kit: routines that read fields of text and numbers from the keyboard of
// an emulated 80x25 PC text console and echo them on its screen (<appgen/kit/getcstr.h>,
// getline.h, get_int.h, keys.h with get_chr and its hooks, cursor.h, tones.h, strcvt.h), and the
// console operations (<appgen/platform/console/conio.h>); appgen-kit(3) and its pages describe
// them. A program runs them with platform::run (<appgen/platform/run/run.h>), which tells how the
// run ended, and decides its own words and exit status; run_on_terminal, here, stays for the
// programs built on it. CMake: find_package(appgen 2.0 REQUIRED) and link appgen::kit; or
// pkg-config --cflags --libs appgen-kit. A whole program:
//   #include <appgen/kit/getcstr.h>
//   #include <appgen/platform/console/conio.h>
//   #include <appgen/platform/charset/cp437.h>
//   #include <appgen/platform/run/run.h>
//   int main() {
//     char name[31] = "";
//     platform::RunOutcome outcome = platform::run(platform::open_console, [&] {
//       con::clrscr();
//       con::printf("Name: ");
//       kit::getcstr(30, kit::kExitEnter, 0, 1, 0, name, 1);
//       return 0;
//     });
//     if (outcome.ending != platform::RunOutcome::Ending::finished) return 1;
//     platform::print_line(platform::cp437_to_utf8(name));
//     return 0;
//   }
#pragma once

#include <functional>

#include "platform/api.h"
#include "platform/run/run.h"

namespace platform {

// Runs body on the console (run(open_console, body), platform/run/run.h: the terminal, or on
// Windows the console window) and decides the ending as programs on the kit have always had it:
// body's result; 2 when standard input and output are not a terminal of at least 80x25, or the
// terminal cannot be used (why is said on standard error); on the quit keys, 130 with "<program>:
// the form was left; no application file was written" on standard error (appgen's own sentence,
// whichever program it is), or 0 once a close kept an application file; a signal that ends the
// process (SIGTERM, SIGHUP, SIGINT) ends it by that signal, the terminal restored. A program that
// decides its own statuses and words calls run and reads the outcome. A start that lacks
// descriptors or memory throws std::system_error (or std::bad_alloc) naming the step and its
// cause, the terminal untouched.
APPGEN_API int run_on_terminal(const std::function<int()>& body);

}  // namespace platform
