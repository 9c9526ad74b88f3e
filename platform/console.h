// The PC console the program runs on: screen, keyboard, timer tick, speaker and error stream.
// One console is installed at a time; the form and the kit reach it through the BIOS services
// (bios.h) and the console operations (conio.h). Backends: the real terminal and, for tests,
// the virtual console.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/keystroke.h"
#include "platform/screen.h"

namespace platform {

// Timer channel 0 runs at 1193180 Hz and the tick count advances once every 65536 of its periods.
inline constexpr double kTicksPerSecond = 1193180.0 / 65536.0;
inline constexpr std::uint32_t kTimerHz = 1193180;

enum class FileStep { open, write, close };

// A tone the speaker sounded: its frequency and how many timer ticks it lasted.
struct Tone {
  std::uint32_t hz = 0;
  std::uint32_t ticks = 0;
  bool operator==(const Tone&) const = default;
};

// State of timer channel 2 and the speaker gate behind ports 42h, 43h and 61h.
struct SpeakerPorts {
  std::uint8_t port61 = 0;
  std::uint16_t divisor = 0;
  bool high_byte_next = false;
  std::uint32_t sounding_hz = 0;
};

class Console {
 public:
  virtual ~Console() = default;

  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }

  // Keyboard: whether a keystroke waits (it is not removed), and the next keystroke, waiting for
  // it. A backend may block briefly in key_waiting so that polling costs no CPU.
  virtual bool key_waiting() = 0;
  virtual Keystroke read_key() = 0;

  // Low 16 bits of the timer tick count. A backend may block briefly here for the same reason.
  virtual std::uint16_t tick_count() = 0;

  // The speaker starts sounding hz (hz > 0), or falls silent (hz == 0).
  virtual void speaker(std::uint32_t hz) = 0;

  // A "\a" in printed text.
  virtual void bell() = 0;

  // Text written to the error stream (also shown on the screen by the console operations).
  virtual void write_error(std::string_view text) = 0;

  // Character columns the video service reports.
  virtual int columns() const { return Screen::kCols; }

  // Where the application file is created.
  virtual std::filesystem::path file_directory() const { return "."; }

  // Whether a step of writing a file is to fail; only test consoles make one fail.
  virtual bool file_step_fails(FileStep) { return false; }

  SpeakerPorts& speaker_ports() { return ports_; }

  // Every tone sounded so far, as the backend measured it.
  const std::vector<Tone>& tones() const { return tones_; }

  // Scan code of an extended key whose first read (0) getch has already given.
  std::optional<std::uint8_t>& pending_scan() { return pending_scan_; }

 protected:
  // For backends, from their speaker(): a tone starts (hz > 0) or ends (hz == 0) at tick.
  void log_speaker(std::uint32_t hz, std::uint64_t tick);

 private:
  Screen screen_;
  std::vector<Tone> tones_;
  std::uint32_t tone_hz_ = 0;
  std::uint64_t tone_start_ = 0;
  SpeakerPorts ports_;
  std::optional<std::uint8_t> pending_scan_;
};

// The console in use. install(nullptr) removes it.
void install(Console* console);
Console& console();
bool console_installed();

}  // namespace platform
