#include "platform/terminal/terminfo.h"

#include <unistd.h>

#include "platform/terminal/key_table.h"

// After the other headers: term.h defines a macro for every capability name.
#include <term.h>

namespace platform {
namespace {

// tigetstr gives (char*)-1 for a name that is not a string capability and nullptr for one the
// entry lacks; both are empty here.
std::string string_capability(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return value;
}

bool flag_capability(const char* name) {
  return tigetflag(name) > 0;
}

void add_drawing_capabilities(TerminalCapabilities& caps) {
  caps.row_start = string_capability("cr");
  caps.left_one = string_capability("cub1");
  caps.right_one = string_capability("cuf1");
  caps.up_one = string_capability("cuu1");
  caps.down_one = string_capability("cud1");
  caps.to_home = string_capability("home");
  caps.left_by = string_capability("cub");
  caps.right_by = string_capability("cuf");
  caps.up_by = string_capability("cuu");
  caps.down_by = string_capability("cud");
  caps.to_column = string_capability("hpa");
  caps.to_row = string_capability("vpa");
  caps.erase_line = string_capability("el");
  caps.erase_below = string_capability("ed");
  caps.blank_chars = string_capability("ech");
  caps.insert_blanks = string_capability("ich");
  caps.scroll_region = string_capability("csr");
  caps.scroll_up_one = string_capability("ind");
  caps.scroll_up_by = string_capability("indn");
  caps.last_column_waits = flag_capability("am") && flag_capability("xenl");
}

TerminalCapabilities capabilities() {
  TerminalCapabilities caps;
  caps.enter_screen = string_capability("smcup");
  caps.leave_screen = string_capability("rmcup");
  caps.keypad_on = string_capability("smkx");
  caps.keypad_off = string_capability("rmkx");
  caps.clear = string_capability("clear");
  caps.normal_attributes = string_capability("sgr0");
  caps.cursor_shown = string_capability("cnorm");
  if (std::string bel = string_capability("bel"); !bel.empty()) caps.bell_sound = bel;
  caps.cursor_move = string_capability("cup");
  caps.bottom_right_scrolls = flag_capability("am") && !flag_capability("xenl");
  add_drawing_capabilities(caps);
  return caps;
}

std::vector<TerminfoKey> key_strings() {
  std::vector<TerminfoKey> keys;
  for (const std::string& name : key_table::capability_names()) {
    std::string sequence = string_capability(name.c_str());
    if (!sequence.empty()) keys.push_back({name, sequence});
  }
  return keys;
}

}  // namespace

std::string TerminalCapabilities::move_to(int row, int col) const {
  return expand_capability(cursor_move, row, col);
}

std::string expand_capability(const std::string& capability, int first, int second) {
  if (capability.empty()) return {};
  const char* bytes = tiparm(capability.c_str(), first, second);
  return bytes == nullptr ? std::string{} : std::string(bytes);
}

// setupterm makes the entry the current terminal; it is let go at once, so that nothing of
// ncurses is set up while the program runs.
std::optional<Terminfo> read_terminfo(const char* term) {
  int error = 0;
  if (setupterm(term, STDERR_FILENO, &error) != 0) return std::nullopt;
  Terminfo info{capabilities(), key_strings()};
  del_curterm(set_curterm(nullptr));
  return info;
}

std::vector<TerminfoKey> terminfo_keys(const char* term) {
  std::optional<Terminfo> info = read_terminfo(term);
  return info ? info->keys : std::vector<TerminfoKey>{};
}

}  // namespace platform
