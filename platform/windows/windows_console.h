// The console in a Windows console window: the screen drawn as glyphs into a screen buffer of
// its own, keystrokes read as key events, the timer from the steady clock, the speaker and bell
// through Beep. Built and torn down by the run (windows_run.cpp), which owns the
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

#include "platform/console/console.h"
#include "platform/console/tick_clock.h"
#include "platform/keys/key_wait.h"
#include "platform/keys/quit_keys.h"
#include "platform/run/run.h"
#include "platform/windows/windows_keys.h"

namespace platform {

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

 private:
  using Millis = std::chrono::milliseconds;

  static std::chrono::nanoseconds clock();  // the steady clock

  void flush();
  void draw_row(int row, int first, int last);
  void wait_for_input(DWORD timeout_ms);
  void read_events();
  void fit_buffer_to_window();
  void read_key_event(const KEY_EVENT_RECORD& event);
  Millis now() const;  // since the console was made

  HANDLE input_;
  HANDLE output_;
  HANDLE stop_;
  std::chrono::nanoseconds start_ = clock();
  TickClock tick_clock_;
  KeyWait key_wait_;
  std::deque<Keystroke> keys_;
  QuitKeys quit_keys_;
  Cell drawn_[Screen::kRows][Screen::kCols];
  bool drawn_all_ = false;
  int drawn_cursor_row_ = -1;
  int drawn_cursor_col_ = -1;
  std::uint64_t drawn_version_ = 0;
  BeepPlayer beeps_;
};

}  // namespace platform
