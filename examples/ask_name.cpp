/*
 * Asks for a name on a cleared console inside platform::run, then maps how the run ended to a
 * greeting, a message on standard error or an ending by signal, with a matching exit status.
 */
#include <appgen/kit/getcstr.h>
#include <appgen/platform/charset/cp437.h>
#include <appgen/platform/console/conio.h>
#include <appgen/platform/run/run.h>

#include <cstdio>

int main() {
  // Room for the 30 characters getcstr is allowed below, plus the terminating null.
  char name[31] = "";
  platform::RunOutcome outcome = platform::run(platform::open_console, [&] {
    con::clrscr();
    con::printf("Name: ");
    kit::getcstr(30, kit::kExitEnter, 0, 1, 0, name, 1);
    return 0;
  });
  switch (outcome.ending) {
    case platform::RunOutcome::Ending::finished:
      // The answer is code page 437, one byte a character: printed as the UTF-8 of its glyphs.
      platform::print_line("Hello, " + platform::cp437_to_utf8(name));
      return outcome.status;
    case platform::RunOutcome::Ending::quit_keys:
      std::fputs("ask_name: left; no name was taken\n", stderr);
      return 130;
    case platform::RunOutcome::Ending::signal:
      platform::end_by_signal(outcome.signal);
      // Matters only if end_by_signal returns: the shell's status for a death by signal, so
      // SIGTERM (15) gives 143.
      return 128 + outcome.signal;
    case platform::RunOutcome::Ending::not_started:
      std::fprintf(stderr, "ask_name: %s\n", outcome.problem.c_str());
      return 2;
  }
  return 1;
}
