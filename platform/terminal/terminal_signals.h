// The signals the terminal backend answers. The handlers of the ordinary signals only set flags
// and wake the backend's waits through a pipe; the backend acts on them between waits, where it
// is safe to. A crash cannot wait: its handler puts the terminal back with async-signal-safe
// calls only, from what was prepared for it beforehand (prepare_crash_restore).
#pragma once

#include <termios.h>

#include <string_view>

namespace platform {

struct PendingSignals {
  int terminate = 0;       // the first signal that came whose default action ends the process
  bool resized = false;    // SIGWINCH
  bool continued = false;  // SIGCONT
  bool stop = false;       // SIGTSTP, and no SIGCONT after it
};

// Where the backend learns of signals: readable wake_fd() when one came, collect() to have them.
class SignalSource {
 public:
  virtual ~SignalSource() = default;
  virtual int wake_fd() const = 0;
  // The signals that came since the last call; clears them.
  virtual PendingSignals collect() = 0;
};

// Installs the handlers for its lifetime and puts the earlier ones back when destroyed: for every
// signal whose default action ends the process (the uncatchable SIGKILL apart), and for the job
// control ones. A signal that was ignored when the program started (nohup) stays ignored. One
// instance at a time.
class TerminalSignals : public SignalSource {
 public:
  TerminalSignals();
  ~TerminalSignals() override;
  TerminalSignals(const TerminalSignals&) = delete;
  TerminalSignals& operator=(const TerminalSignals&) = delete;

  int wake_fd() const override;
  PendingSignals collect() override;
  // The terminating signal that came, if one did, without collecting it: for the start, before
  // a console answers it.
  int terminating() const;
};

// What a crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS) writes to terminal fd
// before it ends the process by its default action: reset (whole, however long), then modes put
// back and pending input discarded (unless modes is null: a connection that has none), and the
// descriptor's flags (F_SETFL) put back unless they are -1. Called again whenever reset changes;
// fd -1 leaves the terminal alone.
void prepare_crash_restore(int fd, const termios* modes, std::string_view reset, int fd_flags = -1);
void forget_crash_restore();

// Whether a stop of this process now could be continued: its process group has job control,
// that is, it is not orphaned (some member has a parent in another group of the same session,
// such as the shell that started it as a job). Only the ancestors are asked, through
// /proc/PID/stat. A session leader (ssh's forced command, setsid) and a command of `sh -c`
// started so have no job control: the kernel discards SIGTSTP for them, and nothing would send
// SIGCONT after a stop.
bool stop_can_be_continued();

}  // namespace platform
