/*
 * Loads $TERM's terminfo entry just long enough to look for a usable cup string.
 */
#include "platform/terminal/terminal_type.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

namespace platform {

TerminalType terminal_type() {
  int error = 0;
  TERMINAL* in_use = cur_term;
  if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) return TerminalType::kUnknown;
  const char* cup = tigetstr("cup");
  bool places_cursor = cup != nullptr && cup != reinterpret_cast<const char*>(-1) && *cup != '\0';
  // set_curterm returns the entry it replaces, so the one freed is setupterm's, not in_use.
  del_curterm(set_curterm(in_use));
  return places_cursor ? TerminalType::kUsable : TerminalType::kNoCursorMovement;
}

}  // namespace platform
