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

  // What the frame writer chooses among; empty where the terminal lacks it.
  std::string row_start;      // cr
  std::string left_one;       // cub1
  std::string right_one;      // cuf1
  std::string up_one;         // cuu1
  std::string down_one;       // cud1
  std::string to_home;        // home
  std::string left_by;        // cub, parameterized by a count, as are the three after it
  std::string right_by;       // cuf
  std::string up_by;          // cuu
  std::string down_by;        // cud
  std::string to_column;      // hpa, by a 0-based column
  std::string to_row;         // vpa, by a 0-based row
  std::string erase_line;     // el: from the cursor to the end of its row
  std::string erase_below;    // ed: from the cursor to the end of the screen
  std::string blank_chars;    // ech, by a count: blanks from the cursor, which stays
  std::string insert_blanks;  // ich, by a count
  std::string scroll_region;  // csr, by the first and last row
  std::string scroll_up_one;  // ind: at the bottom of the region, scrolls it up a row
  std::string scroll_up_by;   // indn, by a count of rows
  // am and xenl: after the last column is written the cursor waits there for the next
  // character; otherwise where it goes is left unknown.
  bool last_column_waits = false;

  // The bytes that put the cursor at the 0-based row and column.
  std::string move_to(int row, int col) const;
};

// The bytes of a terminfo string given its parameters: every capability the terminal is sent
// goes out through here.
std::string expand_capability(const std::string& capability, int first = 0, int second = 0);

struct Terminfo {
  TerminalCapabilities capabilities;
  std::vector<TerminfoKey> keys;
};

// The entry of term (nullptr: $TERM); nothing when terminfo does not know it.
std::optional<Terminfo> read_terminfo(const char* term);

}  // namespace platform
