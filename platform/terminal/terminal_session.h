// Who holds the terminal, as one state: what the program has taken from it (its modes and
// descriptor flags, its screen and keypad, xterm's meta key, the keyboard protocol) and the
// transitions between found, taken, stopped and given back. One function, on(), answers every
// event with the next state and the steps the console has to take for it; it does no I/O, so
// that every transition can be tested in memory. The console does the steps in the order of
// SessionStep's fields.
#pragma once

namespace platform {

enum class SessionState {
  kFound,      // nothing taken yet
  kTaken,      // the program runs on the terminal
  kStopped,    // given back to the shell while the program is stopped
  kGivenBack,  // given back for good
};

enum class SessionEvent {
  kStart,            // the console is made
  kFrame,            // a frame is about to go out
  kKeyReportsKnown,  // the terminal answered that it speaks the keyboard protocol
  kResize,           // SIGWINCH
  kRedraw,           // Ctrl-L: the screen was overwritten from outside
  kStopKey,          // Ctrl-Z
  kStopSignal,       // SIGTSTP
  kContinue,         // SIGCONT, after the program's own stop or one from outside (SIGSTOP)
  // The bytes that give the terminal back were not written in time: its step replaces the rest of
  // the step that sent them.
  kOutputBlocked,
  kSignal,    // a signal that ends the program
  kQuitKeys,  // Ctrl-\, or Ctrl-C twice
  kCrash,     // what a crash's handler does, prepared beforehand
  kWayOut,    // the program ends
};

// What is taken from the terminal now.
struct Taken {
  bool modes = false;        // raw modes, and the descriptor non-blocking where it is shared
  bool screen = false;       // the alternate screen, the keypad, xterm's meta key as Esc
  bool key_reports = false;  // the keyboard protocol's flag pushed
  bool operator==(const Taken&) const = default;
};

// The steps of one transition, in the order the console takes them.
struct SessionStep {
  bool take_modes = false;         // raw modes (and the descriptor's flags)
  bool take_screen = false;        // the bytes that take the screen, keypad, meta key
  bool push_key_reports = false;   // the keyboard protocol's flag pushed
  bool redraw = false;             // the whole frame anew, at the size measured now
  bool give_back = false;          // the bytes that give back what was taken, in bounded time
  bool pop_key_reports = false;    // among them, the keyboard protocol's flag popped
  bool await_answer = false;       // read in the start query's answer, if it is still due
  bool give_modes_back = false;    // the modes (and flags) as found, unread input discarded
  bool stop_process = false;       // stop the program until continued
  bool refuse_key = false;         // Ctrl-Z refused with the tone of a refused key
  bool prepare_for_crash = false;  // what a crash gives back changed
  bool operator==(const SessionStep&) const = default;
};

class TerminalSession {
 public:
  // job_control: a stop now could be continued (the process group is not orphaned); asked
  // only for the stops. Without it, Ctrl-Z is refused and SIGTSTP ignored.
  SessionStep on(SessionEvent event, bool job_control = false);

  SessionState state() const { return state_; }
  const Taken& taken() const { return taken_; }
  // Whether the terminal is known to speak the keyboard protocol.
  bool key_reports_known() const { return key_reports_known_; }

 private:
  SessionStep take_again();
  SessionStep give_back(SessionState next, bool await_answer);

  SessionState state_ = SessionState::kFound;
  Taken taken_;
  bool key_reports_known_ = false;
};

}  // namespace platform
