// The console in a Windows console window: the screen drawn as glyphs into a screen buffer of
// its own, keystrokes read as key events, the timer from the steady clock, the speaker and bell
// through Beep. Built and torn down by run_on_terminal (windows_run.cpp), which owns the
// screen buffer and the console modes around it.
#pragma once

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/console.h"
#include "platform/windows/windows_keys.h"

namespace platform {

// Thrown out of a wait when the quit keys were typed, or Ctrl-Break, closing the window or the
// end of the session asked the program to end; run_on_terminal catches it. Not a
// std::exception, so that no handler for those catches it by accident.
struct ConsoleLeft {};

// Sounds tones and bells with Beep on a thread of its own, so that a Beep's length never
// stretches the ticks the kit counts for a tone: a tone goes on in slices of one tick at its
// pitch until it is silenced, a bell is one short Beep.
class BeepPlayer {
 public:
  BeepPlayer();
  ~BeepPlayer();
  BeepPlayer(const BeepPlayer&) = delete;
  BeepPlayer& operator=(const BeepPlayer&) = delete;

  void sound(std::uint32_t hz);  // 0: silence
  void ring();

 private:
  void play();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::uint32_t hz_ = 0;
  int rings_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};

class WindowsConsole : public Console {
 public:
  // input: the console's input handle; output: the screen buffer to draw into; stop: an event
  // that is set when the program is to end.
  WindowsConsole(HANDLE input, HANDLE output, HANDLE stop);
  WindowsConsole(const WindowsConsole&) = delete;
  WindowsConsole& operator=(const WindowsConsole&) = delete;

  bool key_waiting() override;
  Keystroke read_key() override;
  std::uint16_t tick_count() override;
  void speaker(std::uint32_t hz) override;
  void bell() override;
  void write_error(std::string_view text) override { error_text_ += text; }

  const std::string& error_text() const { return error_text_; }

 private:
  using Clock = std::chrono::steady_clock;
  using Millis = std::chrono::milliseconds;

  void flush();
  void draw_row(int row, int first, int last);
  void wait_for_input(DWORD timeout_ms);
  void read_events();
  void take_new_size();
  void take_key(const KEY_EVENT_RECORD& event);
  Millis since_start() const;
  std::uint64_t ticks_since_start() const;
  DWORD until_next_tick() const;

  HANDLE input_;
  HANDLE output_;
  HANDLE stop_;
  Clock::time_point start_ = Clock::now();
  Millis key_slice_;  // how long the next wait in key_waiting may take
  std::deque<Keystroke> keys_;
  windows_keys::QuitKeys quit_keys_;
  Cell drawn_[Screen::kRows][Screen::kCols];
  bool drawn_all_ = false;
  int drawn_cursor_row_ = -1;
  int drawn_cursor_col_ = -1;
  std::uint64_t drawn_version_ = 0;
  std::string error_text_;
  BeepPlayer beeps_;
};

}  // namespace platform
