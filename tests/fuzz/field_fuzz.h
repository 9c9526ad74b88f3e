// What the field readers' fuzz targets share: a virtual console that records the keys the
// reader takes, a key script made from fuzz input, the documented key codes of keystrokes, and
// the check that nothing is drawn outside the field.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <optional>
#include <string_view>
#include <vector>

#include "platform/console/console.h"
#include "platform/keys/keystroke.h"
#include "platform/virtual/virtual_console.h"

namespace fuzz {

// The virtual console, installed while it exists, keeping every keystroke read from it.
class RecordingConsole : public platform::VirtualConsole {
 public:
  RecordingConsole() { platform::install(this); }
  ~RecordingConsole() override { platform::install(nullptr); }

  platform::Keystroke read_key() override;
  const std::vector<platform::Keystroke>& keys_read() const { return keys_read_; }

 private:
  std::vector<platform::Keystroke> keys_read_;
};

// A keystroke for each byte: 0x00 to 0x7F that character typed, 0x80 to 0x9F one of the
// editing, exit and function keys by name, 0xA0 to 0xFE that character entered by its code, and
// 0xFF followed by two bytes any (scan code, character code) pair.
std::vector<platform::Keystroke> key_script(std::string_view bytes);

// The rest of data as key_script's keys, scripted on the console; they are the result.
std::vector<platform::Keystroke> script_the_rest(RecordingConsole& vc, FuzzedDataProvider& data);

// The key code a reader gets for a keystroke: the character code, or for an extended key its
// scan code negated; Ctrl-C and Ctrl-Break are -3.
int key_code(platform::Keystroke key);

// The cells a field may write: from its first cell (counted row by row from the top left in the
// columns the video service reports) on, count of them, each only if it is on the screen.
struct Cells {
  int first = 0;
  int count = 0;
};

// Sets the screen's columns (80 or 40), puts the cursor on a cell taken from data and fills
// every cell with a byte no field reader writes. The cursor's cell is the result.
int prepare_screen(RecordingConsole& vc, FuzzedDataProvider& data);

// Every cell outside allowed still holds the fill byte, and the cursor stands in allowed.
void check_screen(const RecordingConsole& vc, Cells allowed);

// The keys read are the script's first ones, in order; the reader stopped at the one whose
// code is ending_code when it is given.
void check_keys_read(const RecordingConsole& vc, const std::vector<platform::Keystroke>& script,
                     std::optional<int> ending_code);

// For the description of a run: the keys read out of the script, as key codes, and a text with
// its bytes outside printable ASCII in hex.
void print_keys(const RecordingConsole& vc, const std::vector<platform::Keystroke>& script);
void print_text(const char* label, std::string_view text);

// Runs a reader; nothing when it was still waiting for a key when the script ran out.
template <typename Reader>
std::optional<int> run_reader(Reader reader) {
  try {
    return reader();
  } catch (const platform::ScriptExhausted&) {
    return std::nullopt;
  }
}

}  // namespace fuzz
