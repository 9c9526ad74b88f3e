// What terminfo says of a terminal type: the strings the backend draws with and the key strings
// the decoder reads. Read once at start; nothing of ncurses stays set up afterwards.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/terminal/key_decoder.h"

namespace platform {

struct TerminalCapabilities {
  std::string enter_screen;       // smcup: the alternate screen
  std::string leave_screen;       // rmcup
  std::string keypad_on;          // smkx: the keys send the strings terminfo lists for them
  std::string keypad_off;         // rmkx
  std::string clear;              // clear: the screen blank, the cursor home
  std::string normal_attributes;  // sgr0
  std::string cursor_shown;       // cnorm
  std::string bell_sound = "\a";  // bel
  std::string cursor_move;        // cup, parameterized by row and column
  // am without xenl: writing the bottom-right cell scrolls the screen.
  bool bottom_right_scrolls = false;

  // The bytes that put the cursor at the 0-based row and column.
  std::string move_to(int row, int col) const;
};

struct Terminfo {
  TerminalCapabilities capabilities;
  std::vector<TerminfoKey> keys;
};

// The entry of term (nullptr: $TERM); nothing when terminfo does not know it.
std::optional<Terminfo> read_terminfo(const char* term);

}  // namespace platform
