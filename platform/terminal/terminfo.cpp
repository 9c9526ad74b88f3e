#include "platform/terminal/terminfo.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iterator>
#include <utility>

#include "platform/console/screen.h"
#include "platform/terminal/key_table.h"

// After the other headers: term.h defines a macro for every capability name.
#include <term.h>

namespace platform {
namespace {

// tputs counts a character as nine bits on the line (seven, parity, stop).
constexpr long kBitsPerPadCharacter = 9;
// A delay longer than this is taken as this long, so that a crafted entry cannot make one string
// megabytes of pad characters.
constexpr long kLongestDelayMs = 1000;
constexpr long kMostPadCharacters = 4096;

struct Delay {
  long tenths_ms = 0;      // $<5.5> is 55
  bool mandatory = false;  // a / after the number
  std::size_t length = 0;  // what it takes of the string after "$<", its ">" included
};

// The delay that follows "$<" in text, read as tputs reads it: digits, one decimal, then * and
// / in any order, and the character that ends it (meant to be ">"). Nothing when text does not
// begin a delay, and "$<" is then sent as it stands.
std::optional<Delay> delay_at(std::string_view text) {
  auto digit = [&](std::size_t i) {
    return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]));
  };
  if ((!digit(0) && (text.empty() || text[0] != '.')) || text.find('>') == std::string_view::npos)
    return std::nullopt;
  Delay delay;
  std::size_t i = 0;
  for (; digit(i); ++i)
    delay.tenths_ms = std::min(delay.tenths_ms * 10 + (text[i] - '0'), kLongestDelayMs * 10);
  delay.tenths_ms *= 10;
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (digit(i)) delay.tenths_ms += text[i++] - '0';
    while (digit(i)) ++i;
  }
  for (; i < text.size() && (text[i] == '*' || text[i] == '/'); ++i)
    if (text[i] == '/') delay.mandatory = true;  // '*' multiplies by the lines affected: one
  delay.length = std::min(i + 1, text.size());
  return delay;
}

std::size_t pad_characters(long tenths_ms, const Padding& padding) {
  long ms = std::min(tenths_ms / 10, kLongestDelayMs);
  long count = ms * padding.baud / (kBitsPerPadCharacter * 1000);
  return static_cast<std::size_t>(std::clamp(count, 0L, kMostPadCharacters));
}

// The speeds termios names, in bits per second.
constexpr std::pair<speed_t, int> kSpeeds[] = {
    {B50, 50},       {B75, 75},         {B110, 110},       {B134, 134},       {B150, 150},
    {B200, 200},     {B300, 300},       {B600, 600},       {B1200, 1200},     {B1800, 1800},
    {B2400, 2400},   {B4800, 4800},     {B9600, 9600},     {B19200, 19200},   {B38400, 38400},
    {B57600, 57600}, {B115200, 115200}, {B230400, 230400}, {B460800, 460800}, {B921600, 921600},
};

// The output speed of terminal fd, as tputs takes it from the terminal setupterm was given.
int output_baud(int fd) {
  termios modes{};
  if (::tcgetattr(fd, &modes) != 0) return 0;
  speed_t speed = ::cfgetospeed(&modes);
  for (auto [code, baud] : kSpeeds)
    if (code == speed) return baud;
  return 0;
}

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

Padding padding_of_entry(int fd) {
  std::string pad = string_capability("pad");
  return {
      .baud = output_baud(fd),
      .pb = tigetnum("pb"),
      .xon = flag_capability("xon"),
      .npc = flag_capability("npc"),
      .pad = pad.empty() ? '\0' : pad[0],
      .off = std::getenv("NCURSES_NO_PADDING") != nullptr,
  };
}

bool reads_a_string(std::string_view format);

// A parameterized string the program gives numbers: left out where it would read one as a string.
std::string numeric_capability(const char* name) {
  std::string format = string_capability(name);
  return reads_a_string(format) ? std::string{} : format;
}

void add_drawing_capabilities(TerminalCapabilities& caps) {
  auto sent = [&](const char* name) { return padded(string_capability(name), caps.padding); };
  caps.row_start = sent("cr");
  caps.left_one = sent("cub1");
  caps.right_one = sent("cuf1");
  caps.up_one = sent("cuu1");
  caps.down_one = sent("cud1");
  caps.to_home = sent("home");
  caps.left_by = numeric_capability("cub");
  caps.right_by = numeric_capability("cuf");
  caps.up_by = numeric_capability("cuu");
  caps.down_by = numeric_capability("cud");
  caps.to_column = numeric_capability("hpa");
  caps.to_row = numeric_capability("vpa");
  caps.erase_line = sent("el");
  caps.erase_below = sent("ed");
  caps.blank_chars = numeric_capability("ech");
  caps.insert_blanks = numeric_capability("ich");
  caps.scroll_region = numeric_capability("csr");
  caps.scroll_up_one = sent("ind");
  caps.scroll_up_by = numeric_capability("indn");
  caps.last_column_waits = flag_capability("am") && flag_capability("xenl");
}

TerminalCapabilities capabilities(int fd) {
  TerminalCapabilities caps;
  caps.padding = padding_of_entry(fd);
  auto sent = [&](const char* name) { return padded(string_capability(name), caps.padding); };
  caps.enter_screen = sent("smcup");
  caps.leave_screen = sent("rmcup");
  caps.keypad_on = sent("smkx");
  caps.keypad_off = sent("rmkx");
  caps.clear = sent("clear");
  caps.normal_attributes = sent("sgr0");
  caps.cursor_shown = sent("cnorm");
  if (std::string bel = string_capability("bel"); !bel.empty())
    caps.bell_sound = padded(bel, caps.padding, true);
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

// Whether format, a parameterized string, reads one of its parameters as a string (%s prints
// one, %l takes its length): given the numbers the program passes, tiparm would follow them as
// pointers. Variables (%Pa, %ga), pushed parameters (%p1), characters (%'c') and numbers (%{12})
// take the character after them as an operand, not as a conversion.
bool reads_a_string(std::string_view format) {
  for (std::size_t i = 0; i + 1 < format.size(); ++i) {
    if (format[i] != '%') continue;
    std::size_t j = i + 1;
    switch (format[j]) {
      case 'p':
      case 'P':
      case 'g':
        i = j + 1;
        continue;
      case '\'':
        i = std::min(format.find('\'', j + 1), format.size());
        continue;
      case '{':
        i = std::min(format.find('}', j + 1), format.size());
        continue;
      default:
        break;
    }
    // printf-like: %[[:]flags][width[.precision]]conversion
    if (format[j] == ':') ++j;
    while (j < format.size() &&
           std::string_view("-+# .0123456789").find(format[j]) != std::string_view::npos)
      ++j;
    if (j < format.size() && (format[j] == 's' || format[j] == 'l')) return true;
    i = j;
  }
  return false;
}

}  // namespace

std::string padded(std::string_view s, const Padding& padding, bool always_delay) {
  const bool normal_delay =
      !padding.xon && !padding.off && padding.pb != 0 && padding.baud >= padding.pb;
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    if (s.substr(i, 2) != "$<") {
      out += s[i++];
      continue;
    }
    std::optional<Delay> delay = delay_at(s.substr(i + 2));
    if (!delay) {
      out += "$<";
      i += 2;
      continue;
    }
    // A terminal that takes no pad character would need the output held back instead, which a
    // string cannot say; it gets the string without the delay.
    if (delay->tenths_ms > 0 && (always_delay || normal_delay || delay->mandatory) && !padding.npc)
      out.append(pad_characters(delay->tenths_ms, padding), padding.pad);
    i += 2 + delay->length;
  }
  return out;
}

std::string TerminalCapabilities::move_to(int row, int col) const {
  return expand(cursor_move, row, col);
}

std::string TerminalCapabilities::expand(const std::string& capability, int first,
                                         int second) const {
  if (capability.empty()) return {};
  const char* bytes = tiparm(capability.c_str(), first, second);
  return bytes == nullptr ? std::string{} : padded(bytes, padding);
}

std::optional<std::string> unusable_capabilities(const TerminalCapabilities& caps) {
  if (caps.cursor_move.empty()) return "cannot place the cursor (it has no cup)";
  if (reads_a_string(caps.cursor_move))
    return "has a cursor motion (cup) that reads a string where the row and column go";
  if (caps.move_to(0, 0).empty() || caps.move_to(Screen::kRows - 1, Screen::kCols - 1).empty())
    return "has a cursor motion (cup) that gives nothing";
  return std::nullopt;
}

// setupterm makes the entry the current terminal; it is let go at once, so that nothing of
// ncurses is set up while the program runs (also when setupterm refused an entry it had already
// made current, a hard-copy terminal's).
std::optional<Terminfo> read_terminfo(const char* term) {
  int error = 0;
  std::optional<Terminfo> info;
  if (setupterm(term, STDERR_FILENO, &error) == 0)
    info = Terminfo{capabilities(STDERR_FILENO), key_strings()};
  if (TERMINAL* entry = set_curterm(nullptr)) del_curterm(entry);
  return info;
}

namespace {

constexpr std::string_view kBbsTerminalTypes[] = {"syncterm", "ansi-bbs", "cterm", "pcansi",
                                                  "ansi"};

// The keys SyncTERM sends (the CTerm manual's table), as terminfo would name them. Shift, Alt and
// Ctrl with a function key add xterm's modifier parameter (CSI 11;2~), which the decoder reads.
const std::vector<TerminfoKey>& ansi_bbs_keys() {
  static const std::vector<TerminfoKey> keys = {
      {"kcuu1", "\033[A"}, {"kcud1", "\033[B"},  {"kcuf1", "\033[C"},  {"kcub1", "\033[D"},
      {"khome", "\033[H"}, {"kend", "\033[K"},   {"kpp", "\033[V"},    {"knp", "\033[U"},
      {"kich1", "\033[@"}, {"kdch1", "\x7f"},    {"kbs", "\b"},        {"kcbt", "\033[Z"},
      {"kf1", "\033[11~"}, {"kf2", "\033[12~"},  {"kf3", "\033[13~"},  {"kf4", "\033[14~"},
      {"kf5", "\033[15~"}, {"kf6", "\033[17~"},  {"kf7", "\033[18~"},  {"kf8", "\033[19~"},
      {"kf9", "\033[20~"}, {"kf10", "\033[21~"}, {"kf11", "\033[23~"}, {"kf12", "\033[24~"},
  };
  return keys;
}

TerminalCapabilities ansi_bbs_capabilities() {
  TerminalCapabilities caps;
  caps.clear = "\033[H\033[2J";
  caps.normal_attributes = "\033[0m";
  caps.cursor_move = "\033[%i%p1%d;%p2%dH";
  caps.bottom_right_scrolls = true;
  caps.row_start = "\r";
  caps.left_one = "\b";
  caps.right_one = "\033[C";
  caps.up_one = "\033[A";
  caps.down_one = "\033[B";
  caps.to_home = "\033[H";
  caps.left_by = "\033[%p1%dD";
  caps.right_by = "\033[%p1%dC";
  caps.up_by = "\033[%p1%dA";
  caps.down_by = "\033[%p1%dB";
  caps.to_column = "\033[%i%p1%dG";
  caps.erase_line = "\033[K";
  caps.erase_below = "\033[J";
  caps.blank_chars = "\033[%p1%dX";
  caps.insert_blanks = "\033[%p1%d@";
  caps.scroll_up_one = "\n";
  caps.scroll_up_by = "\033[%p1%dS";
  return caps;
}

template <std::size_t N>
bool one_of(std::string_view term, const std::string_view (&types)[N]) {
  auto same = [term](std::string_view type) {
    return std::equal(term.begin(), term.end(), type.begin(), type.end(), [](char a, char b) {
      return std::tolower(static_cast<unsigned char>(a)) == b;
    });
  };
  return std::any_of(std::begin(types), std::end(types), same);
}

}  // namespace

// In any case: a telnet client names its type in capitals (RFC 1091), and some servers pass it on
// so.
bool is_bbs_terminal_type(std::string_view term) {
  return one_of(term, kBbsTerminalTypes);
}

bool is_cterm_terminal_type(std::string_view term) {
  constexpr std::string_view kCtermTypes[] = {"syncterm", "cterm"};
  return one_of(term, kCtermTypes);
}

Terminfo ansi_bbs_entry() {
  return {ansi_bbs_capabilities(), ansi_bbs_keys()};
}

// A BBS terminal type that terminfo knows (ansi, pcansi) is drawn on as its entry says, and its
// keys are also read as SyncTERM's, which the entry lacks (End, PgUp, PgDn, Del).
std::optional<Terminfo> terminal_entry(const char* term) {
  std::optional<Terminfo> info = read_terminfo(term);
  const char* named = term != nullptr ? term : std::getenv("TERM");
  if (named == nullptr || !is_bbs_terminal_type(named)) return info;
  if (!info) return ansi_bbs_entry();
  info->keys.insert(info->keys.end(), ansi_bbs_keys().begin(), ansi_bbs_keys().end());
  return info;
}

std::vector<TerminfoKey> terminfo_keys(const char* term) {
  std::optional<Terminfo> info = read_terminfo(term);
  return info ? info->keys : std::vector<TerminfoKey>{};
}

}  // namespace platform
