// The console on a real terminal: the screen drawn through ncursesw, keystrokes decoded from
// the bytes on standard input, the timer from the monotonic clock, the speaker as the
// terminal's bell. Built and torn down by run_on_terminal (terminal.h), which owns the curses
// session around it.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/terminal_signals.h"

namespace platform {

// Thrown out of a wait when SIGTERM, SIGHUP or SIGINT came, or the terminal hung up, so the
// program unwinds to run_on_terminal, which restores the terminal and ends by that signal. Not
// a std::exception, so that no handler for those catches it by accident.
struct TerminalSignal {
  int number;
};

class TerminalConsole : public Console {
 public:
  // stdscr must be set up; linux_console: the terminal is the Linux console, whose bell pitch
  // and length can be set.
  TerminalConsole(TerminalSignals& signals, KeyDecoder decoder, bool linux_console);
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  bool key_waiting() override;
  Keystroke read_key() override;
  std::uint16_t tick_count() override;
  void speaker(std::uint32_t hz) override;
  void bell() override;
  void write_error(std::string_view text) override { error_text_ += text; }

  // What the program wrote to the error stream, for standard error once the terminal is back.
  const std::string& error_text() const { return error_text_; }

 private:
  using Clock = std::chrono::steady_clock;
  using Millis = std::chrono::milliseconds;

  // ---- output ----
  void flush();
  void paint_cells(int rows, int cols);
  void show_size_notice();
  void place_cursor(int rows, int cols);
  bool too_small() const;

  // ---- input and waiting ----
  // Waits up to timeout (negative: without limit) for input or a signal, and takes in what came.
  void wait_for_input(Millis timeout);
  Millis until_escape_deadline(Millis limit) const;
  void read_terminal();
  void release_stalled_input();
  Millis since_start() const;

  // ---- signals ----
  void answer_signals();
  void take_new_size();
  void suspend();

  // ---- timer ----
  std::uint64_t timer_periods() const;
  std::uint64_t ticks_since_start() const;
  Millis until_next_tick() const;

  // ---- speaker ----
  void silence_linux_bell();

  TerminalSignals& signals_;
  KeyDecoder decoder_;
  bool linux_console_;
  Clock::time_point start_ = Clock::now();
  Millis last_input_{0};
  Millis key_slice_;  // how long the next poll for a key may wait
  std::deque<Keystroke> keys_;
  std::vector<Keystroke> decoded_;
  std::uint64_t drawn_version_ = 0;
  bool drawn_ = false;
  bool tone_pitch_set_ = false;
  bool linux_bell_sounding_ = false;
  std::string error_text_;
};

}  // namespace platform
