// run_on_terminal, the ending that programs on the kit have always had, over whichever console
// backend the program links: the terminal's, or the Windows console's (built into that backend
// too, so that a program written for the terminal links there unchanged).
#include <cerrno>  // program_invocation_short_name (glibc; the Windows backend gives it)
#include <cstdio>
#include <string>

#include "platform/run/run.h"
#include "platform/terminal/terminal.h"

namespace platform {
namespace {

void say(const std::string& text) {
  std::string line = std::string(program_invocation_short_name) + ": " + text + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

int run_on_terminal(const std::function<int()>& body) {
  constexpr int kUnusableTerminal = 2;
  constexpr int kLeftByQuitKeys = 130;
  RunOutcome outcome = run(open_console, body);
  switch (outcome.ending) {
    case RunOutcome::Ending::not_started:
      say(outcome.problem);
      return kUnusableTerminal;
    case RunOutcome::Ending::signal:
      end_by_signal(outcome.signal);
      return 128 + outcome.signal;
    case RunOutcome::Ending::quit_keys:
      if (outcome.file_kept) return 0;
      say("the form was left; no application file was written");
      return kLeftByQuitKeys;
    case RunOutcome::Ending::finished:
      break;
  }
  return outcome.status;
}

}  // namespace platform
