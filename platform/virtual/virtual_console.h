// An in-memory console for tests: scripted keystrokes, a readable screen, a timer that advances
// as the program polls it, a record of tones and bells, the error stream's text, and files in a
// temporary directory.
//
// Installed with appgen's field-entry kit as <appgen/platform/virtual/virtual_console.h>, linked
// as appgen::virtual_console, so that a program on the kit can test its own screens:
//   platform::VirtualConsole vc;
//   platform::install(&vc);
//   vc.type("Ada\r");
//   char name[31] = "";
//   kit::getcstr(30, kit::kExitEnter, 0, 1, 0, name, 1);  // name is "Ada"
//   platform::install(nullptr);
#pragma once

#include <cerrno>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/api.h"
#include "platform/console/console.h"
#include "platform/console/tone.h"

namespace platform {

// Thrown when the program waits for a key that the script does not hold.
struct APPGEN_API ScriptExhausted : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class APPGEN_API VirtualConsole : public Console {
 public:
  // Timer reads (and key polls) per tick of the virtual timer.
  static constexpr int kReadsPerTick = 4;

  VirtualConsole();
  ~VirtualConsole() override;
  VirtualConsole(const VirtualConsole&) = delete;
  VirtualConsole& operator=(const VirtualConsole&) = delete;

  // ---- the script ----
  // Each character typed as a key of a US keyboard.
  VirtualConsole& type(std::string_view text);
  // Keys by name, separated by blanks: "Up F1 Shift-Tab" (see key_by_name). An unknown name
  // throws std::invalid_argument.
  VirtualConsole& press(std::string_view names);
  VirtualConsole& key(Keystroke k);
  // The next key arrives only after the program has polled for it this many times; a read that
  // waits for it lets the timer run on as long as those polls would have taken.
  VirtualConsole& pause(int polls);
  std::size_t keys_left() const;

  // ---- what the program did ----
  std::string row(int r) const { return screen().row_text(r); }  // 0-based row
  Cell cell(int r, int c) const { return screen().cell(r, c); }
  int cursor_row() const { return screen().cursor_row(); }
  int cursor_col() const { return screen().cursor_col(); }
  int bells() const { return bells_; }
  bool speaker_on() const { return tone_hz_ != 0; }
  // Every tone sounded so far, timed by the virtual timer.
  const std::vector<Tone>& tones() const { return tones_; }
  int key_polls() const { return key_polls_; }

  // ---- settings ----
  void set_columns(int cols) { columns_ = cols; }
  void set_tick_count(std::uint16_t ticks);
  const std::filesystem::path& directory() const { return dir_; }
  // Contents of a file in the directory, or nothing with exists false.
  std::string file_contents(const std::string& name, bool* exists = nullptr) const;
  std::vector<std::string> files() const;

  // ---- Console ----
  bool key_waiting() override;
  Keystroke read_key() override;
  std::uint16_t tick_count() override;
  void speaker(std::uint32_t hz) override;
  void bell() override { ++bells_; }
  int columns() const override { return columns_; }
  std::filesystem::path file_directory() const override { return dir_; }

 private:
  struct Item {
    Keystroke key;
    int polls_before = 0;
  };
  void advance_time() { ++time_; }
  std::uint16_t ticks_now() const {
    return static_cast<std::uint16_t>(tick_base_ + time_ / kReadsPerTick);
  }

  std::deque<Item> script_;
  int pending_pause_ = 0;
  std::uint64_t time_ = 0;
  std::uint16_t tick_base_ = 0;
  std::vector<Tone> tones_;
  std::uint32_t tone_hz_ = 0;
  std::uint64_t tone_start_ = 0;
  int bells_ = 0;
  int key_polls_ = 0;
  int columns_ = Screen::kCols;
  std::filesystem::path dir_;
};

}  // namespace platform
