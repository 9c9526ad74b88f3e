// What the console needs of the connection to its terminal: bytes read and written, waits for
// input, signals or a deadline, the window's size, the connection's modes taken and given back
// (also by a crash), and a stop where job control can continue it. The console speaks the
// terminal's language over it; a port knows nothing of that. The process's own terminal is one
// port (tty_port.h), a socket or another descriptor pair that is no terminal another
// (socket_port.h); a protocol layer sits between a port and the console (filtered_port.h).
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "platform/terminal/terminal_io.h"
#include "platform/terminal/terminal_signals.h"

namespace platform {

struct TerminalSize {
  int rows = 0;
  int cols = 0;
};

// How the console learns of a new window size.
enum class ResizeNews {
  kSignalled,  // SIGWINCH tells of each: the size is measured when it comes
  kPolled,     // nothing tells: measured at every wait, a wait lasting at most a bounded time
  kInBand,     // only the bytes that come (a protocol's report) or the program change it:
               // measured after every read and wait, a wait unbounded
};

enum class ReadEnd {
  kRead,     // bytes were appended
  kNothing,  // none there after all (or only a protocol's own)
  kHungUp,   // the connection is gone
};

// What ended a wait; more than one may be true.
struct PortEvents {
  bool input = false;      // bytes to read
  bool signalled = false;  // a signal came (or the wait was interrupted by one)
  bool hung_up = false;    // the connection is gone, nothing left to read
  int error = 0;           // the errno of a wait that failed otherwise than by a signal
};

// What a write waits for besides room, at most limit in all (negative: no limit).
struct WriteWait {
  std::chrono::milliseconds limit{-1};
  bool until_signal = false;  // a signal that comes ends it (WriteEnd::kWoken)
  bool until_input = false;   // input that comes ends it (WriteEnd::kInputCame)
};

class TerminalPort {
 public:
  virtual ~TerminalPort() = default;

  // Appends what can be read now, without waiting.
  virtual ReadEnd read(std::string& bytes) = 0;
  // Writes bytes, waiting for room, removing what went from their front.
  virtual WriteEnd write(std::string_view& bytes, const WriteWait& wait) = 0;
  // Waits for input (and signals, unless signals is false) at most timeout (negative: no
  // limit).
  virtual PortEvents wait(std::chrono::milliseconds timeout, bool signals = true) = 0;
  // Discards what was written and not yet sent; false where that cannot be done.
  virtual bool discard_output() = 0;

  // The signals that came since the last call (signals the port has no use for left out).
  virtual PendingSignals collect_signals() = 0;

  // The window's size now, and how news of a change comes.
  virtual TerminalSize measure() = 0;
  virtual ResizeNews resize_news() const = 0;

  // Sets the modes the console needs (every byte as it is typed, output never blocking), and
  // gives back those it found, unread input discarded.
  virtual void take() = 0;
  virtual void give_back() = 0;
  // Whether a line feed written returns the cursor to the start of the row as well.
  virtual bool newline_returns() const = 0;
  // What a crash writes before the modes are given back (reset), or that it leaves the
  // connection alone.
  virtual void on_crash_give_back(std::string_view reset) = 0;
  virtual void on_crash_leave_alone() = 0;

  // Whether a stop of the program now could be continued (job control).
  virtual bool stop_can_be_continued() = 0;
  // Stops the program until it is continued, unless still_wanted, asked with the job-control
  // signals held off, says the stop was cancelled meanwhile.
  virtual void stop_process(const std::function<bool()>& still_wanted) = 0;
};

// For the ports over descriptors: waits in poll for input_fd (and wake_fd, unless it is -1) at
// most timeout (negative: no limit), and appends what one read of fd gives.
PortEvents wait_for(int input_fd, int wake_fd, std::chrono::milliseconds timeout);
ReadEnd read_from(int fd, std::string& bytes);

}  // namespace platform
