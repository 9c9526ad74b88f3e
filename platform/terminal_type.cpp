/*
 * Reports whether setupterm can load $TERM's entry; on success the earlier terminal is made
 * current again.
 */
#include "platform/terminal_type.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

namespace platform {

bool terminal_type_known() {
  int error = 0;
  TERMINAL* in_use = cur_term;
  if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) return false;
  del_curterm(set_curterm(in_use));
  return true;
}

}  // namespace platform
