// The PC console the program runs on: screen, keyboard, timer tick, speaker and error stream.
// One console is installed at a time; the form and the kit reach it through the console
// operations (conio.h) and the kit's routines. Backends: the real terminal and, for tests, the
// virtual console.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/api.h"
#include "platform/console/screen.h"
#include "platform/keys/keystroke.h"

namespace platform {

class APPGEN_API Console {
 public:
  Console();
  virtual ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }

  // Keyboard: whether a keystroke waits (it is not removed; a backend may block here for at most
  // 100 ms so that polling costs no CPU), and the next keystroke, waiting for it without limit.
  virtual bool key_waiting() = 0;
  virtual Keystroke read_key() = 0;

  // Low 16 bits of the timer tick count. A backend may block briefly here for the same reason.
  virtual std::uint16_t tick_count() = 0;

  // The speaker starts sounding hz (hz > 0), or falls silent (hz == 0).
  virtual void speaker(std::uint32_t hz) = 0;

  // A "\a" in printed text.
  virtual void bell() = 0;

  // Text written to the error stream (also shown on the screen by the console operations),
  // kept for standard error once the console is given back.
  void write_error(std::string_view text) { error_text_ += text; }
  const std::string& error_text() const { return error_text_; }

  // A close kept an application file whole (the file code says so through note_file_kept).
  void note_file_kept() { file_kept_ = true; }
  bool file_kept() const { return file_kept_; }

  // Character columns the video service reports.
  virtual int columns() const { return Screen::kCols; }

  // Where the application file is created.
  virtual std::filesystem::path file_directory() const { return "."; }

  // What the platform keeps with the console behind its services: the emulated machine's state
  // and its own tests' seams. Its type is the platform's alone, so that it changes without
  // changing this class.
  struct State;
  State& state() { return *state_; }

 private:
  Screen screen_;
  std::string error_text_;
  bool file_kept_ = false;
  std::unique_ptr<State> state_;
};

// The console in use, its machine as at power-on. install(nullptr) removes it.
APPGEN_API void install(Console* console);
APPGEN_API Console& console();
APPGEN_API bool console_installed();

}  // namespace platform
