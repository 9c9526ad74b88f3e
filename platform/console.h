// The PC console the program runs on: screen, keyboard, timer tick, speaker and error stream.
// One console is installed at a time; the form and the kit reach it through the BIOS services
// (bios.h) and the console operations (conio.h). Backends: the real terminal and, for tests,
// the virtual console.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/file_faults.h"
#include "platform/keystroke.h"
#include "platform/machine.h"
#include "platform/screen.h"
#include "platform/tone.h"

namespace platform {

class Console {
 public:
  virtual ~Console() = default;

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

  // Told of each step of writing a file as it is taken: the errno with which it is to fail, or 0
  // for none (never, but on a test's console).
  virtual int file_step_error(FileStep) { return 0; }

  // The emulated machine's state, and that state as at power-on (install does it).
  MachineState& machine() { return machine_; }
  void power_on() { machine_ = {}; }

  // Told of each tone the speaker's ports sound on this console once it ends (bios.h). Nobody
  // listens unless a program sets a listener (a test driver reporting what it heard); an empty
  // one stops listening.
  using ToneListener = std::function<void(const Tone& tone)>;
  void listen_to_tones(ToneListener listener) { tone_listener_ = std::move(listener); }
  void tone_ended(const Tone& tone) const {
    if (tone_listener_) tone_listener_(tone);
  }

 private:
  Screen screen_;
  std::string error_text_;
  bool file_kept_ = false;
  MachineState machine_;
  ToneListener tone_listener_;
};

// The console in use, its machine as at power-on. install(nullptr) removes it.
void install(Console* console);
Console& console();
bool console_installed();

}  // namespace platform
