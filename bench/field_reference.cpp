// field_reference: a plain curses program with one field in a screen of text, the floor that
// terminal_bench measures appgen against. It does what any curses program does and nothing more:
// initscr, raw, noecho, keypad, the text drawn once, then a blocking wgetch per key, each typed
// character put into the field (wgetch's own refresh shows it); Backspace takes one back, Enter
// ends.
#include <curses.h>

#include <clocale>

#include "bench/field_reference_screen.h"

namespace {

using field_reference::kFieldCol;
using field_reference::kFieldRow;
using field_reference::kFieldWidth;

void draw_text() {
  for (int row = 0; row < field_reference::kRows; ++row)
    mvaddstr(row, 0, field_reference::kText[row]);
  move(kFieldRow, kFieldCol);
}

bool is_enter(int key) {
  return key == '\r' || key == '\n' || key == KEY_ENTER;
}

bool is_erase(int key) {
  return key == KEY_BACKSPACE || key == 0x7F || key == '\b';
}

bool is_printable(int key) {
  return key >= ' ' && key <= '~';
}

void read_field() {
  int length = 0;
  for (;;) {
    int key = wgetch(stdscr);
    if (key == ERR || is_enter(key)) return;  // ERR: the terminal has gone
    if (is_erase(key) && length > 0) {
      --length;
      mvaddch(kFieldRow, kFieldCol + length, ' ');
      move(kFieldRow, kFieldCol + length);
    } else if (is_printable(key) && length < kFieldWidth) {
      addch(static_cast<chtype>(key));
      ++length;
    }
  }
}

}  // namespace

int main() {
  std::setlocale(LC_ALL, "");
  initscr();
  raw();
  noecho();
  keypad(stdscr, TRUE);
  draw_text();
  read_field();
  endwin();
  return 0;
}
