#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/terminal/key_decoder.h"
#include "platform/terminal/key_table.h"

// After the standard headers: term.h defines a macro for every capability name.
#include <curses.h>
#include <term.h>

namespace platform {
namespace {

// setupterm makes the entry it reads the current terminal, and measures the screen into LINES
// and COLS and names it in ttytype; whatever a screen in use had there is put back.
class CurrentTerminalKept {
 public:
  CurrentTerminalKept() : terminal_(cur_term), lines_(LINES), cols_(COLS), type_(ttytype) {}
  ~CurrentTerminalKept() {
    TERMINAL* temporary = set_curterm(terminal_);
    if (temporary != nullptr && temporary != terminal_) del_curterm(temporary);
    LINES = lines_;
    COLS = cols_;
    std::strcpy(ttytype, type_.c_str());
  }
  CurrentTerminalKept(const CurrentTerminalKept&) = delete;
  CurrentTerminalKept& operator=(const CurrentTerminalKept&) = delete;

 private:
  TERMINAL* terminal_;
  int lines_;
  int cols_;
  std::string type_;
};

}  // namespace

std::vector<TerminfoKey> terminfo_keys(const char* term) {
  std::vector<TerminfoKey> keys;
  CurrentTerminalKept kept;
  int error = 0;
  if (setupterm(term, STDOUT_FILENO, &error) != OK) return keys;
  for (const std::string& name : key_table::capability_names()) {
    const char* sequence = tigetstr(name.c_str());
    // tigetstr gives (char*)-1 for a name that is not a string capability.
    if (sequence == nullptr || sequence == reinterpret_cast<const char*>(-1) || *sequence == '\0')
      continue;
    keys.push_back({name, sequence});
  }
  return keys;
}

}  // namespace platform
