#include "platform/terminal/terminal.h"

#include <curses.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "platform/terminal/terminal_console.h"
#include "platform/terminal/terminal_signals.h"
#include "platform/terminal/terminal_type.h"

namespace platform {
namespace {

constexpr int kUnusableTerminal = 2;

void say(const std::string& text) {
  std::string line = std::string(program_invocation_short_name) + ": " + text + "\n";
  [[maybe_unused]] ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
}

std::string size_text(int cols, int rows) {
  return std::to_string(cols) + "x" + std::to_string(rows);
}

// Why the program cannot run here, or nothing when it can.
std::optional<std::string> unusable_terminal() {
  const std::string needed = "a terminal of at least " + size_text(Screen::kCols, Screen::kRows);
  if (!::isatty(STDIN_FILENO)) return "standard input is not a terminal; start it in " + needed;
  if (!::isatty(STDOUT_FILENO)) return "standard output is not a terminal; start it in " + needed;
  winsize size{};
  bool known = ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0;
  if (known && (size.ws_col < Screen::kCols || size.ws_row < Screen::kRows))
    return "the terminal is " + size_text(size.ws_col, size.ws_row) +
           " (columns x rows); it needs " + size_text(Screen::kCols, Screen::kRows) +
           ". Enlarge it and start again.";
  return std::nullopt;
}

// The environment's text in a message: a control byte in it would act on the terminal.
std::string shown_on_terminal(const char* text) {
  std::string shown;
  for (const char* p = text; *p != '\0'; ++p) shown += (*p >= 0x20 && *p < 0x7F) ? *p : '?';
  return shown;
}

// Why terminfo's entry for the terminal will not do, or nothing when it will.
std::optional<std::string> unusable_terminal_type() {
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') return "TERM is not set; set it to the terminal's type";
  const std::string named = "the terminal type \"" + shown_on_terminal(term) + "\" (TERM)";
  switch (terminal_type()) {
    case TerminalType::kUsable:
      return std::nullopt;
    case TerminalType::kUnknown:
      return named + " is not known to terminfo";
    case TerminalType::kNoCursorMovement:
      return named + " cannot place the cursor; set TERM to the terminal's real type";
  }
  return std::nullopt;
}

bool utf8_locale() {
  return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

// The code page 437 glyphs go out as UTF-8 whatever locale the environment names; ncursesw
// writes them only under a UTF-8 locale. False when none is installed.
bool use_utf8_characters() {
  std::setlocale(LC_CTYPE, "");
  for (const char* fallback : {"C.UTF-8", "en_US.UTF-8"})
    if (!utf8_locale()) std::setlocale(LC_CTYPE, fallback);
  return utf8_locale();
}

bool on_linux_console() {
  const char* term = std::getenv("TERM");
  return term != nullptr && std::strncmp(term, "linux", 5) == 0;
}

// Every key arrives as bytes: no signal keys, no flow control, no carriage-return translation
// (Enter must stay 13, Ctrl-J 10), eight bits.
void take_keys_raw() {
  termios modes{};
  if (::tcgetattr(STDIN_FILENO, &modes) != 0) return;
  modes.c_iflag &= ~(ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP | BRKINT | PARMRK | INPCK);
  modes.c_lflag &= ~(ISIG | ICANON | ECHO | IEXTEN);
  modes.c_cflag = (modes.c_cflag & ~CSIZE) | CS8;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &modes);
}

// The curses session on the terminal; destroying it puts the terminal back as it was found.
class CursesSession {
 public:
  // Nothing when newterm fails.
  static std::unique_ptr<CursesSession> open() {
    termios found{};
    ::tcgetattr(STDIN_FILENO, &found);
    use_tioctl(TRUE);
    SCREEN* screen = newterm(nullptr, stdout, stdin);
    if (screen == nullptr) return nullptr;
    return std::unique_ptr<CursesSession>(new CursesSession(screen, found));
  }

  ~CursesSession() {
    endwin();
    delscreen(screen_);
    ::tcsetattr(STDIN_FILENO, TCSADRAIN, &found_);
  }
  CursesSession(const CursesSession&) = delete;
  CursesSession& operator=(const CursesSession&) = delete;

 private:
  CursesSession(SCREEN* screen, const termios& found) : screen_(screen), found_(found) {
    set_term(screen_);
    raw();
    noecho();
    nonl();
    take_keys_raw();
    def_prog_mode();
    keypad(stdscr, TRUE);  // the keys then send the strings terminfo lists for them
  }

  SCREEN* screen_;
  termios found_;
};

struct Outcome {
  int status = 0;
  int signal = 0;
  std::exception_ptr failure;
};

Outcome run_body(const std::function<int()>& body, TerminalConsole& console) {
  Outcome outcome;
  install(&console);
  try {
    outcome.status = body();
  } catch (const TerminalSignal& signal) {
    outcome.signal = signal.number;
  } catch (...) {
    outcome.failure = std::current_exception();
  }
  install(nullptr);
  return outcome;
}

int finish(const Outcome& outcome) {
  if (outcome.signal != 0) {
    end_by_signal(outcome.signal);
    return 128 + outcome.signal;
  }
  if (outcome.failure) std::rethrow_exception(outcome.failure);
  return outcome.status;
}

}  // namespace

int run_on_terminal(const std::function<int()>& body) {
  if (auto problem = unusable_terminal()) {
    say(*problem);
    return kUnusableTerminal;
  }
  if (auto problem = unusable_terminal_type()) {
    say(*problem);
    return kUnusableTerminal;
  }
  if (!use_utf8_characters()) {
    say("no UTF-8 locale is installed, and the screen's characters need one; install C.UTF-8 "
        "(or another UTF-8 locale) and start again");
    return kUnusableTerminal;
  }
  KeyDecoder decoder(terminfo_keys(nullptr));
  TerminalSignals signals;
  Outcome outcome;
  std::string error_text;
  {
    auto session = CursesSession::open();
    if (!session) {
      say("cannot set up the terminal");
      return kUnusableTerminal;
    }
    TerminalConsole console(signals, std::move(decoder), on_linux_console());
    outcome = run_body(body, console);
    error_text = console.error_text();
  }
  if (!error_text.empty()) {
    if (error_text.back() != '\n') error_text += '\n';
    [[maybe_unused]] ssize_t ignored = ::write(STDERR_FILENO, error_text.data(), error_text.size());
  }
  return finish(outcome);
}

}  // namespace platform
