#include "platform/terminal/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/cp437.h"
#include "platform/terminal/terminal_console.h"
#include "platform/terminal/terminal_signals.h"
#include "platform/terminal/terminfo.h"

namespace platform {
namespace {

void say(const std::string& text) {
  std::string line = std::string(program_invocation_short_name) + ": " + text + "\n";
  [[maybe_unused]] ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
}

std::string size_text(int cols, int rows) {
  return std::to_string(cols) + "x" + std::to_string(rows);
}

std::string needed_terminal() {
  return "a terminal of at least " + size_text(Screen::kCols, Screen::kRows);
}

// The terminal the form runs on, opened anew so that its own file description can be made
// non-blocking without touching the shell's: standard output's, or when that is redirected, the
// controlling terminal. -1 when there is none.
int open_terminal() {
  const char* path = ::isatty(STDOUT_FILENO) ? ::ttyname(STDOUT_FILENO) : "/dev/tty";
  if (path == nullptr) return -1;
  return ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

class TerminalFile {
 public:
  TerminalFile() : fd_(open_terminal()) {}
  ~TerminalFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  TerminalFile(const TerminalFile&) = delete;
  TerminalFile& operator=(const TerminalFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

std::optional<TerminalSize> measured_size(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0)
    return std::nullopt;
  return TerminalSize{size.ws_row, size.ws_col};
}

// Why the program cannot run on terminal fd, or nothing when it can.
std::optional<std::string> unusable_terminal(int fd) {
  if (!::isatty(STDIN_FILENO))
    return "standard input is not a terminal; start it in " + needed_terminal();
  if (fd < 0) return "standard output is not a terminal; start it in " + needed_terminal();
  std::optional<TerminalSize> size = measured_size(fd);
  if (size && (size->cols < Screen::kCols || size->rows < Screen::kRows))
    return "the terminal is " + size_text(size->cols, size->rows) + " (columns x rows); it needs " +
           size_text(Screen::kCols, Screen::kRows) + ". Enlarge it and start again.";
  return std::nullopt;
}

// Why terminfo's entry for the terminal will not do, or nothing when it will.
std::optional<std::string> unusable_terminal_type(const std::optional<Terminfo>& info) {
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') return "TERM is not set; set it to the terminal's type";
  const std::string named = "the terminal type \"" + shown_as_ascii(term) + "\" (TERM)";
  if (!info) return named + " is not known to terminfo";
  if (info->capabilities.cursor_move.empty())
    return named + " cannot place the cursor; set TERM to the terminal's real type";
  return std::nullopt;
}

bool utf8_locale() {
  return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

// The screen goes out, and typed characters come in, as UTF-8: the C library's character
// functions must agree, whatever locale the environment names. False when none is installed.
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

TerminalLink link_to(int fd) {
  return {
      .input_fd = fd,
      .output_fd = fd,
      .clock = [] { return std::chrono::steady_clock::now().time_since_epoch(); },
      .measure =
          [fd] {
            return measured_size(fd).value_or(TerminalSize{Screen::kRows, Screen::kCols});
          },
  };
}

// The terminal taken for one run: its descriptor, the signal handlers and the console on it.
class TerminalSession : public Session {
 public:
  TerminalSession(std::unique_ptr<TerminalFile> terminal, Terminfo info)
      : terminal_(std::move(terminal)),
        console_(link_to(terminal_->fd()), signals_, std::move(info.capabilities),
                 KeyDecoder(info.keys, KeyDecoder::esc_timeout_from(std::getenv("ESCDELAY"))),
                 on_linux_console()) {}

  Console& console() override { return console_; }

  int restore() override {
    console_.restore();
    return signals_.take().terminate;
  }

 private:
  std::unique_ptr<TerminalFile> terminal_;
  TerminalSignals signals_;
  TerminalConsole console_;
};

Opened cannot_open(std::string problem) {
  return {.session = nullptr, .problem = std::move(problem)};
}

}  // namespace

Opened open_console() {
  auto terminal = std::make_unique<TerminalFile>();
  if (auto problem = unusable_terminal(terminal->fd())) return cannot_open(*problem);
  std::optional<Terminfo> info = read_terminfo(nullptr);
  if (auto problem = unusable_terminal_type(info)) return cannot_open(*problem);
  if (!use_utf8_characters())
    return cannot_open(
        "no UTF-8 locale is installed, and the screen's characters need one; install C.UTF-8 "
        "(or another UTF-8 locale) and start again");
  return {.session = std::make_unique<TerminalSession>(std::move(terminal), std::move(*info)),
          .problem = {}};
}

// The statuses and the sentence that programs on the kit have always had from it.
int run_on_terminal(const std::function<int()>& body) {
  constexpr int kUnusableTerminal = 2;
  constexpr int kLeftByQuitKeys = 130;
  RunOutcome outcome = run(open_console, body);
  switch (outcome.ending) {
    case RunOutcome::Ending::not_started:
      say(outcome.problem);
      return kUnusableTerminal;
    case RunOutcome::Ending::signal:
      end_by_signal(outcome.signal);
      return 128 + outcome.signal;
    case RunOutcome::Ending::quit_keys:
      if (outcome.file_kept) return 0;
      say("the form was left; no application file was written");
      return kLeftByQuitKeys;
    case RunOutcome::Ending::finished:
      break;
  }
  return outcome.status;
}

void print_line(std::string_view utf8) {
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  std::fputc('\n', stdout);
}

}  // namespace platform
