// The signals the terminal backend answers. The handlers only set flags and wake the backend's
// wait through a pipe; the backend acts on them between waits, where it is safe to.
#pragma once

namespace platform {

struct PendingSignals {
  int terminate = 0;       // SIGTERM, SIGHUP or SIGINT: the number of the first that came
  bool resized = false;    // SIGWINCH
  bool continued = false;  // SIGCONT
  bool stop = false;       // SIGTSTP sent from outside (Ctrl-Z is a key, not a signal)
};

// Installs the handlers for its lifetime and puts the earlier ones back when destroyed. A signal
// that was ignored when the program started (nohup) stays ignored. One instance at a time.
class TerminalSignals {
 public:
  TerminalSignals();
  ~TerminalSignals();
  TerminalSignals(const TerminalSignals&) = delete;
  TerminalSignals& operator=(const TerminalSignals&) = delete;

  // Readable when a signal has come since the last take().
  int wake_fd() const;
  // The signals that came since the last call; clears them.
  PendingSignals take();
};

// Ends the process by signal number with its default action, as if the signal had never been
// caught, so the parent sees the program killed by it. Returns only if that did not end it.
void end_by_signal(int number);

}  // namespace platform
