// The console on a real terminal: the screen drawn by difference into the terminal's bytes,
// keystrokes decoded from the bytes it sends, the timer from a monotonic clock, the speaker as
// the terminal's bell. It is given its terminal (two descriptors, a clock, a way to measure the
// size) so that it runs over pipes as well; run_on_terminal (terminal.h) gives it the real one.
#pragma once

#include <termios.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/terminal/frame_writer.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/terminal_signals.h"
#include "platform/terminal/terminfo.h"

namespace platform {

// Thrown out of a wait when a signal that ends the process came, or the terminal hung up, so the
// program unwinds to run_on_terminal, which restores the terminal and ends by that signal. Not
// a std::exception, so that no handler for those catches it by accident.
struct TerminalSignal {
  int number;
};

// Thrown out of a wait when the quit keys were typed: Ctrl-\, or Ctrl-C twice within a second.
struct QuitKeysTyped {};

struct TerminalSize {
  int rows = 0;
  int cols = 0;
};

struct TerminalLink {
  int input_fd = -1;   // the terminal's bytes; its modes are set while the console runs
  int output_fd = -1;  // non-blocking
  std::function<std::chrono::nanoseconds()> clock;  // monotonic
  std::function<TerminalSize()> measure;            // the size now: at start and on each resize
};

class TerminalConsole : public Console {
 public:
  using Millis = std::chrono::milliseconds;

  // How long a key may wait unread before it counts as stale typeahead, the pause between reads
  // that separates one burst of keys from the next, and how many keys may wait at most.
  static constexpr Millis kStaleAfter{1000};
  static constexpr Millis kBurstGap{100};
  static constexpr std::size_t kMostKeysWaiting = 4096;
  // How long the terminal has to take the bytes that restore it, and then at most to answer the
  // query of the first frame if it has not answered yet.
  static constexpr Millis kRestoreLimit{1000};
  static constexpr Millis kAnswerLimit{500};

  // linux_console: the terminal is the Linux console, whose bell pitch and length can be set.
  // Sets the terminal's modes; the first flush takes the screen.
  TerminalConsole(TerminalLink link, SignalSource& signals, TerminalCapabilities capabilities,
                  KeyDecoder decoder, bool linux_console);
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  bool key_waiting() override;
  Keystroke read_key() override;
  std::uint16_t tick_count() override;
  void speaker(std::uint32_t hz) override;
  void bell() override;
  void write_error(std::string_view text) override { error_text_ += text; }

  // Sends what changed on the screen since the last frame.
  void flush();
  // Gives the terminal back as it was found: its screen, keypad and modes, the input not yet
  // read discarded. Bounded in time: a terminal that does not take the bytes within
  // kRestoreLimit gets its modes back all the same. Also done by the destructor.
  void restore();

  // What the program wrote to the error stream, for standard error once the terminal is back.
  const std::string& error_text() const { return error_text_; }

 private:
  struct WaitingKey {
    Keystroke key;
    Millis arrived;
    std::uint64_t burst;
  };

  // ---- modes and the screen taken and given back ----
  void take_modes();
  void give_modes_back();
  void take_screen();
  std::string reset_bytes() const;
  void prepare_for_crash();
  void await_answer();

  // ---- output ----
  void compose_frame();
  void forget_front();
  NextFrame next_frame() const;
  bool send();
  bool too_small() const;
  int visible_rows() const;
  int visible_cols() const;

  // ---- input and waiting ----
  void wait_for_input(Millis timeout);
  Millis until_escape_deadline(Millis limit) const;
  void read_terminal();
  void take_keys(std::vector<Keystroke>& keys, Millis now);
  void take_notes();
  void push_key_reports();
  void take_key(Keystroke key, Millis now);
  void queue_key(Keystroke key, Millis now);
  void release_stalled_input();
  void drop_stale_keys();
  void announce_dropped(std::uint64_t burst);
  Millis now() const;

  // ---- signals ----
  void collect_signals();
  void answer_signals();
  void take_new_size();
  void suspend();
  bool leave_for_stop();
  void stop_unless_continued();

  // ---- timer ----
  std::uint64_t timer_periods() const;
  std::uint64_t ticks_since_start() const;
  Millis until_next_tick() const;

  // ---- speaker ----
  void silence_linux_bell();

  TerminalLink link_;
  SignalSource& signals_;
  TerminalCapabilities caps_;
  KeyDecoder decoder_;
  bool linux_console_;
  std::chrono::nanoseconds start_;

  std::optional<termios> found_modes_;
  bool screen_taken_ = false;
  bool restored_ = false;
  bool key_reports_asked_ = false;
  bool attributes_answered_ = false;  // the device attributes asked for with the query came
  bool key_reports_known_ = false;    // the terminal speaks the kitty keyboard protocol
  bool key_reports_pushed_ = false;
  PendingSignals pending_;
  bool stop_typed_ = false;

  TerminalSize size_;
  FrameWriter writer_{caps_};
  ShownScreen front_;  // what the terminal shows, visible_rows x visible_cols of it
  bool front_known_ = false;
  std::vector<Cell> notice_;  // on a terminal too small, what its last row shows instead
  std::uint64_t drawn_version_ = 0;
  bool drawn_ = false;
  std::string out_;

  Millis last_read_{-kBurstGap};
  std::uint64_t burst_ = 0;
  std::optional<std::uint64_t> dropped_burst_;
  std::optional<Millis> last_ctrl_c_;
  Millis key_slice_;  // how long the next poll of key_waiting may wait
  std::deque<WaitingKey> keys_;

  bool tone_pitch_set_ = false;
  bool linux_bell_sounding_ = false;
  std::string error_text_;
};

}  // namespace platform
