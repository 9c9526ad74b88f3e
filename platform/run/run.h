// One run of a program on a console: the console opened, the program's body run on it, the
// console given back on every way out, and how the run ended. The backends only open their
// console and give it back (Session); what the program then says and with which exit status it
// ends is the program's own to decide.
//
//   platform::RunOutcome outcome = platform::run(platform::open_console, body);
//   switch (outcome.ending) { ... }
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/api.h"
#include "platform/console/console.h"

namespace platform {

// Thrown out of a console's wait when a signal that ends the process came, or the terminal hung
// up; the run ends by that signal. Not a std::exception, so that no handler for those catches it
// by accident.
struct APPGEN_API TerminalSignal {
  int number;
};

// Thrown out of a console's wait when the quit keys were typed (QuitKeys), or on Windows when
// Ctrl-Break, closing the window or the end of the session asked the program to end, which it
// answers as the quit keys. Not a std::exception either.
struct APPGEN_API QuitKeysTyped {};

struct RunOutcome {
  enum class Ending : std::uint8_t {
    finished,     // the body returned status
    quit_keys,    // left by the quit keys
    signal,       // ended by signal
    not_started,  // the console could not be opened, for the reason in problem
  };
  Ending ending = Ending::finished;
  int status = 0;
  int signal = 0;
  std::string problem;  // a sentence for the user: what is wrong and what to do
  // Whether a close kept an application file whole during the run (con::fclose).
  bool file_kept = false;
};

// A backend's console, set up for one run.
class APPGEN_API Session {
 public:
  virtual ~Session() = default;
  virtual Console& console() = 0;
  // Gives back what the console took, as it was found. Returns a signal that came after the last
  // wait and is to end the program, or 0. Destroying the session afterwards releases the rest
  // (the signal handlers, the descriptors).
  virtual int restore() = 0;
};

// What opening a console gives: the session, or nothing and why.
struct Opened {
  std::unique_ptr<Session> session;
  std::string problem;
};
using Opener = std::function<Opened()>;

// Opens the console, installs it, runs body, and restores the console whichever way the body
// ends. What the program wrote to the error stream goes to standard error once the console is
// given back. An exception other than the two above is passed on after that, unless a signal
// ends the run.
APPGEN_API RunOutcome run(const Opener& open, const std::function<int()>& body);

// ---- given by the backend the program is linked with (the terminal's or the Windows one) ----

// The console of the system the program runs on: the terminal, or the Windows console window.
// A start that lacks descriptors or memory throws std::system_error (or std::bad_alloc) naming
// the step and its cause, out of run, the console untouched.
APPGEN_API Opened open_console();

// Ends the process by signal number with its default action, as if the signal had never been
// caught, so the parent sees the program killed by it. Returns only if that did not end it.
APPGEN_API void end_by_signal(int number);

// A line in the locale's character set (locale_charset.h; UTF-8 on Windows) on standard output,
// once the console is back, shown as its characters wherever it goes (a Windows console takes it
// as UTF-16, since it would read the bytes in its own code page).
APPGEN_API void print_line(std::string_view line);

}  // namespace platform
