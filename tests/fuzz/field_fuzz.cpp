/*
 * Turns fuzz input into a screen and a key script, and checks afterwards what a field reader did
 * with them. A target calls prepare_screen first and script_the_rest last, because the latter uses
 * up all the input that remains. The console records each key it hands out, and the checks compare
 * that record, the cells and the cursor with the script and the field's range. A broken check
 * aborts the run.
 */
#include "tests/fuzz/field_fuzz.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "tests/fuzz/check.h"

namespace fuzz {
namespace {

using platform::Keystroke;
using platform::Screen;

// Field readers write blanks, literals and stored characters, never the byte 0.
constexpr std::uint8_t kUntouched = 0;

constexpr std::string_view kNamedKeys[] = {
    "Enter",    "Tab",     "Backspace", "Ctrl-Enter", "Esc",      "Shift-Tab", "Home",
    "Up",       "PgUp",    "Left",      "Right",      "End",      "Down",      "PgDn",
    "Ins",      "Del",     "Ctrl-Left", "Ctrl-Right", "Ctrl-End", "Ctrl-Home", "Ctrl-Break",
    "Ctrl-2",   "F1",      "F2",        "F5",         "F10",      "F11",       "F12",
    "Shift-F1", "Ctrl-F1", "Alt-F1",    "Alt-X",
};
// One name for each byte from 0x80 to 0x9F; a name added or removed without moving the range would
// shift or overrun the lookup in named_key.
static_assert(std::size(kNamedKeys) == 0xA0 - 0x80);

constexpr std::uint8_t kFirstNamed = 0x80;
constexpr std::uint8_t kFirstByCode = 0xA0;
constexpr std::uint8_t kAnyPair = 0xFF;

// Takes only bytes from 0x80 to 0x9F: 0x85 is index 5, Shift-Tab.
Keystroke named_key(std::uint8_t byte) {
  auto key = platform::key_by_name(kNamedKeys[byte - kFirstNamed]);
  check(key.has_value(), "the script's key names are the platform's");
  return *key;
}

}  // namespace

Keystroke RecordingConsole::read_key() {
  Keystroke key = VirtualConsole::read_key();
  // Reached only when a key was there: if the script has run out, the base call throws and nothing
  // is recorded.
  keys_read_.push_back(key);
  return key;
}

std::vector<Keystroke> key_script(std::string_view bytes) {
  std::vector<Keystroke> script;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(bytes[i]);
    if (byte < kFirstNamed) {
      script.push_back(platform::char_key(byte));
    } else if (byte < kFirstByCode) {
      script.push_back(named_key(byte));
    } else if (byte < kAnyPair) {
      script.push_back({0, byte});
    } else if (i + 2 < bytes.size()) {
      // The bytes FF 3B 00 give scan code 0x3B with character 0, which key_code reports as -59. An
      // FF with fewer than two bytes after it adds no key, and a byte that follows it is read as a
      // key of its own.
      script.push_back(
          {static_cast<std::uint8_t>(bytes[i + 1]), static_cast<std::uint8_t>(bytes[i + 2])});
      // The loop's own step passes the third byte.
      i += 2;
    }
  }
  return script;
}

std::vector<Keystroke> script_the_rest(RecordingConsole& vc, FuzzedDataProvider& data) {
  std::vector<Keystroke> script = key_script(data.ConsumeRemainingBytesAsString());
  for (const Keystroke& key : script) vc.key(key);
  return script;
}

int key_code(Keystroke key) {
  // Tested before the extended keys, as the pair (0, 0) would otherwise give 0 instead of -3.
  if (key.chr == 3 || (key.chr == 0 && key.scan == 0)) return -3;
  if (key.chr == 0) return -key.scan;
  return key.chr;
}

int prepare_screen(RecordingConsole& vc, FuzzedDataProvider& data) {
  const int cols = data.ConsumeBool() ? 40 : Screen::kCols;
  vc.set_columns(cols);
  // Fills all of Screen::kCols even in 40 columns, so that a write past column 39 is noticed too.
  for (int r = 0; r < Screen::kRows; ++r)
    for (int c = 0; c < Screen::kCols; ++c) vc.screen().set_cell(r, c, {kUntouched, 0x07});
  const int row = data.ConsumeIntegralInRange(0, Screen::kRows - 1);
  const int col = data.ConsumeIntegralInRange(0, cols - 1);
  vc.screen().set_cursor(row, col);
  return row * cols + col;
}

void check_screen(const RecordingConsole& vc, Cells allowed) {
  const int cols = vc.columns();
  const int last = Screen::kRows * cols - 1;
  // A field that runs past the bottom right corner ends at the last cell.
  const int end = std::min(allowed.first + allowed.count - 1, last);
  auto inside = [&](int r, int c) {
    const int offset = r * cols + c;
    // Without the column test, in 40 columns the cell (0, 41) would count as offset 41, which is
    // really (1, 1).
    return c < cols && offset >= allowed.first && offset <= end;
  };
  for (int r = 0; r < Screen::kRows; ++r) {
    for (int c = 0; c < Screen::kCols; ++c) {
      if (inside(r, c) || vc.cell(r, c).ch == kUntouched) continue;
      // Printed before the check, which does not return when it fails.
      std::fprintf(stderr, "cell (%d, %d) written; the field has %d cells from (%d, %d)\n", r, c,
                   allowed.count, allowed.first / cols, allowed.first % cols);
      check(false, "no cell is written outside the field's cells and the one after");
    }
  }
  // With a count of 0 the range is empty and no cell is inside it, so the cursor is compared with
  // the starting cell itself.
  if (allowed.count > 0)
    check(inside(vc.cursor_row(), vc.cursor_col()), "the cursor stays in the field's cells");
  else
    check(vc.cursor_row() * cols + vc.cursor_col() == allowed.first,
          "a reader that draws nothing leaves the cursor alone");
}

void check_keys_read(const RecordingConsole& vc, const std::vector<Keystroke>& script,
                     std::optional<int> ending_code) {
  const auto& read = vc.keys_read();
  // The size comes first: std::equal goes through as many script keys as were read and must not
  // run past the script's end.
  check(read.size() <= script.size() && std::equal(read.begin(), read.end(), script.begin()),
        "the script's keys are read in order, each once");
  // A key taken from the console by a way other than read_key would leave fewer keys than this
  // difference.
  check(vc.keys_left() == script.size() - read.size(), "every key taken is a key read");
  if (ending_code)
    check(!read.empty() && key_code(read.back()) == *ending_code,
          "the reader stops at the key that ends it");
}

void print_keys(const RecordingConsole& vc, const std::vector<Keystroke>& script) {
  std::fprintf(stderr, "%zu of %zu keys read:", vc.keys_read().size(), script.size());
  for (const Keystroke& key : vc.keys_read()) std::fprintf(stderr, " %d", key_code(key));
  std::fprintf(stderr, "\n");
}

void print_text(const char* label, std::string_view text) {
  std::fprintf(stderr, "%s '", label);
  for (char c : text) {
    // Made unsigned so that a byte such as 0xE9 prints as \xe9 and not as a sign-extended negative
    // number.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F)
      std::fputc(byte, stderr);
    else
      std::fprintf(stderr, "\\x%02x", byte);
  }
  std::fprintf(stderr, "'\n");
}

}  // namespace fuzz
