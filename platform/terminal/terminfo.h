// What terminfo says of a terminal type: the strings the backend draws with and the key strings
// the decoder reads. Read once at start; nothing of ncurses stays set up afterwards.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/key_decoder.h"

namespace platform {

// How an entry wants the delays in its strings ($<5>, $<100/>, $<2*>) kept, by the rules of
// ncurses' tputs: a delay is sent as pad characters only where the terminal needs it (no xon,
// at or above pb), or where the delay is mandatory (/) or the string is the bell. The fields
// carry terminfo's short names (its long ones are macros of term.h).
struct Padding {
  int baud = 0;      // the terminal's output speed in bits per second; 0: not known
  int pb = 0;        // the lowest speed that needs padding; -1: absent, so any speed does
  bool xon = false;  // the terminal holds its sender off itself: only mandatory delays
  bool npc = false;  // the terminal takes no pad character, so delays cannot be sent
  char pad = '\0';   // the pad character
  bool off = false;  // NCURSES_NO_PADDING: only mandatory delays
};

// s with its delays turned into pad characters as tputs would send them, or removed.
// always_delay: s is the bell (or the flash), whose delays are sent at any speed.
std::string padded(std::string_view s, const Padding& padding, bool always_delay = false);

struct TerminalCapabilities {
  // Every string below is as the terminal is sent it: its delays already padded.
  std::string enter_screen;       // smcup: the alternate screen
  std::string leave_screen;       // rmcup
  std::string keypad_on;          // smkx: the keys send the strings terminfo lists for them
  std::string keypad_off;         // rmkx
  std::string clear;              // clear: the screen blank, the cursor home
  std::string normal_attributes;  // sgr0
  std::string cursor_shown;       // cnorm
  std::string bell_sound = "\a";  // bel
  std::string cursor_move;        // cup, parameterized by row and column, delays as in terminfo
  // am without xenl: writing the bottom-right cell scrolls the screen.
  bool bottom_right_scrolls = false;
  Padding padding;

  // What the frame writer chooses among; empty where the terminal lacks it. The fixed ones are
  // padded; the parameterized ones (cub, cuf, cuu, cud, hpa, vpa, ech, ich, csr, indn) go out
  // through expand, and one that would read a string where a number goes is left empty.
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

  // The bytes that put the cursor at the 0-based row and column, padded.
  std::string move_to(int row, int col) const;
  // The bytes of a capability given its parameters, padded: every parameterized string the
  // terminal is sent goes out through here.
  std::string expand(const std::string& capability, int first = 0, int second = 0) const;
};

// Why the program cannot draw with caps (no cursor motion, or one that would be given a number
// where it reads a string), or nothing when it can. Checked once, before anything is drawn.
std::optional<std::string> unusable_capabilities(const TerminalCapabilities& caps);

struct Terminfo {
  TerminalCapabilities capabilities;
  std::vector<TerminfoKey> keys;
};

// The entry of term (nullptr: $TERM); nothing when terminfo does not know it.
std::optional<Terminfo> read_terminfo(const char* term);

// The terminal types that BBS terminals announce (syncterm, ansi-bbs, cterm, pcansi, ansi, in any
// case): terminals with a PC's font, which take and send code page 437.
bool is_bbs_terminal_type(std::string_view term);
// Those of them that are CTerm (syncterm, cterm): it shows the control bytes it does not act on as
// the PC's pictures.
bool is_cterm_terminal_type(std::string_view term);

// What an ANSI-BBS terminal (CTerm, SyncTERM and the like) takes and sends, for the BBS terminal
// types terminfo has no entry for: the cursor placed and moved by CSI, lines and the screen
// erased, no alternate screen and no keypad mode; writing the last column moves the cursor to the
// next row at once, so the bottom-right cell scrolls. Its keys as SyncTERM sends them: End
// CSI K, PgUp CSI V, PgDn CSI U, Ins CSI @, Del 0x7F, Backspace 0x08.
Terminfo ansi_bbs_entry();

// The entry of term (nullptr: $TERM): terminfo's, or for a BBS terminal type terminfo does not
// know, ansi_bbs_entry; nothing for any other it does not know. A BBS terminal type's keys are
// also ansi_bbs_entry's, after the entry's own.
std::optional<Terminfo> terminal_entry(const char* term);

}  // namespace platform
