// What the pseudo-terminal tests of kitdrive share: starting it, knowing when it is ready, and
// reading back the keystrokes its keys routine shows.
#pragma once

#include <termios.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/console/screen.h"
#include "platform/keys/keystroke.h"
#include "tools/pty/pty_session.h"

namespace terminaltest {

inline ptytest::Program kitdrive(std::vector<std::string> args,
                                 const std::string& term = "xterm-256color") {
  args.insert(args.begin(), KITDRIVE_EXECUTABLE);
  return {.argv = std::move(args), .term = term};
}

// The program has set the terminal up and drawn its first frame.
inline bool ready(const ptytest::PtySession& s) {
  return !s.output().empty() && (s.modes().c_lflag & ICANON) == 0;
}

// A TERM as part of a test's name.
inline std::string test_name(const std::string& term) {
  std::string name = term;
  for (char& c : name)
    if (c == '-') c = '_';
  return name;
}

// The bytes with control bytes and those beyond ASCII as \xNN.
inline std::string printable(std::string_view bytes) {
  std::string text;
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    char part[8];
    std::snprintf(part, sizeof part, byte < 0x20 || byte >= 0x7F ? "\\x%02x" : "%c", byte);
    text += part;
  }
  return text;
}

inline std::string describe(platform::Keystroke k) {
  return "scan=" + std::to_string(k.scan) + " char=" + std::to_string(k.chr);
}

// kitdrive's keys routine shows keystroke n on row (n - 1) mod 25 as "n: scan=S char=C" and
// moves the cursor to the start of the next row. How many keystrokes the screen shows, read from
// the row above the cursor; nothing while the cursor is elsewhere (a frame not yet whole).
inline std::optional<int> keystrokes_shown(const ptytest::PtySession& s) {
  constexpr int kRows = platform::Screen::kRows;
  const ptytest::Position at = s.cursor();
  if (at.col != 0) return std::nullopt;
  const std::string above = s.row_text((at.row + kRows - 1) % kRows);
  int number = 0;
  if (std::sscanf(above.c_str(), "%d: scan=", &number) == 1 && number % kRows == at.row)
    return number;
  if (at.row == 0 && above.find_first_not_of(' ') == std::string::npos) return 0;
  return std::nullopt;
}

// Keystroke n, once the screen shows it as the last; nothing when none or more came.
inline std::optional<platform::Keystroke> next_keystroke(ptytest::PtySession& s, int n) {
  std::optional<int> shown;
  s.wait_until([&] { return (shown = keystrokes_shown(s)) && *shown >= n; }, ptytest::Millis{5000});
  if (shown != n) return std::nullopt;
  const std::string row = s.row_text((n - 1) % platform::Screen::kRows);
  int number = 0;
  unsigned scan = 0;
  unsigned chr = 0;
  if (std::sscanf(row.c_str(), "%d: scan=%u char=%u", &number, &scan, &chr) != 3)
    return std::nullopt;
  return platform::Keystroke{static_cast<std::uint8_t>(scan), static_cast<std::uint8_t>(chr)};
}

}  // namespace terminaltest
