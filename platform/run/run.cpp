#include "platform/run/run.h"

#include <cstdio>
#include <exception>
#include <utility>

namespace platform {
namespace {

// The body's end, on the installed console.
RunOutcome run_body(const std::function<int()>& body, Console& console,
                    std::exception_ptr& failure) {
  RunOutcome outcome;
  install(&console);
  try {
    outcome.status = body();
  } catch (const TerminalSignal& signal) {
    outcome.ending = RunOutcome::Ending::signal;
    outcome.signal = signal.number;
  } catch (const QuitKeysTyped&) {
    outcome.ending = RunOutcome::Ending::quit_keys;
  } catch (...) {
    failure = std::current_exception();
  }
  install(nullptr);
  return outcome;
}

void write_to_standard_error(std::string text) {
  if (text.empty()) return;
  if (text.back() != '\n') text += '\n';
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

RunOutcome run(const Opener& open, const std::function<int()>& body) {
  RunOutcome outcome;
  std::exception_ptr failure;
  std::string error_text;
  {
    Opened opened = open();
    if (!opened.session) {
      outcome.ending = RunOutcome::Ending::not_started;
      outcome.problem = std::move(opened.problem);
      return outcome;
    }
    Console& console = opened.session->console();
    outcome = run_body(body, console, failure);
    error_text = console.error_text();
    outcome.file_kept = console.file_kept();
    int late = opened.session->restore();
    if (late != 0 && outcome.ending != RunOutcome::Ending::signal) {
      outcome.ending = RunOutcome::Ending::signal;
      outcome.signal = late;
    }
  }
  // The session is gone, and with it the backend's handling of signals: a terminal that stops
  // taking standard error cannot hold the program, a terminating signal ends it at once.
  write_to_standard_error(std::move(error_text));
  if (failure && outcome.ending != RunOutcome::Ending::signal) std::rethrow_exception(failure);
  return outcome;
}

}  // namespace platform
