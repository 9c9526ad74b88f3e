#include "platform/terminal/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <system_error>

#include "platform/cp437.h"
#include "platform/file_text.h"
#include "platform/terminal/terminal_console.h"
#include "platform/terminal/terminal_signals.h"
#include "platform/terminal/terminfo.h"

namespace platform {
namespace {

constexpr int kUnusableTerminal = 2;
constexpr int kLeftByQuitKeys = 130;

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

// A failure for want of descriptors or memory, which says nothing about the terminal.
bool lacks_resources(int error) {
  return error == EMFILE || error == ENFILE || error == ENOMEM;
}

void throw_if_lacking_resources(int error, const char* step) {
  if (lacks_resources(error)) throw std::system_error(error, std::generic_category(), step);
}

// terminfo says only that it found no entry; whether it could have opened one tells whether it
// lacked a descriptor. 0 when an open succeeds.
int errno_of_an_open() {
  int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

// A locale that cannot be loaded for want of memory fails without a word (errno stays 0):
// whether room to map one could be had tells. The mapping's errno, or 0.
int errno_of_a_locale_load() {
  constexpr std::size_t kLocaleRoom = 1 << 20;  // more than a UTF-8 locale's character tables
  void* room = ::mmap(nullptr, kLocaleRoom, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (room == MAP_FAILED) return errno;
  ::munmap(room, kLocaleRoom);
  return 0;
}

class TerminalFile {
 public:
  TerminalFile() : fd_(open_terminal()) {
    if (fd_ < 0) throw_if_lacking_resources(errno, "cannot open the terminal");
  }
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

struct Outcome {
  int status = 0;
  int signal = 0;
  bool quit = false;
  std::exception_ptr failure;
};

Outcome run_body(const std::function<int()>& body, TerminalConsole& console) {
  Outcome outcome;
  install(&console);
  try {
    outcome.status = body();
  } catch (const TerminalSignal& signal) {
    outcome.signal = signal.number;
  } catch (const QuitKeysTyped&) {
    outcome.quit = true;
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
  if (outcome.quit && !file_kept()) {
    say("the form was left; no application file was written");
    return kLeftByQuitKeys;
  }
  if (outcome.failure) std::rethrow_exception(outcome.failure);
  return outcome.status;
}

}  // namespace

int run_on_terminal(const std::function<int()>& body) {
  TerminalFile terminal;
  if (auto problem = unusable_terminal(terminal.fd())) {
    say(*problem);
    return kUnusableTerminal;
  }
  std::optional<Terminfo> info = read_terminfo(nullptr);
  if (!info)
    throw_if_lacking_resources(errno_of_an_open(), "cannot read the terminal's terminfo entry");
  if (auto problem = unusable_terminal_type(info)) {
    say(*problem);
    return kUnusableTerminal;
  }
  if (!use_utf8_characters()) {
    throw_if_lacking_resources(errno_of_a_locale_load(), "cannot load the UTF-8 locale");
    say("no UTF-8 locale is installed, and the screen's characters need one; install C.UTF-8 "
        "(or another UTF-8 locale) and start again");
    return kUnusableTerminal;
  }
  Outcome outcome;
  std::string error_text;
  {
    TerminalSignals signals;
    TerminalConsole console(
        link_to(terminal.fd()), signals, std::move(info->capabilities),
        KeyDecoder(info->keys, KeyDecoder::esc_timeout_from(std::getenv("ESCDELAY"))),
        on_linux_console());
    outcome = run_body(body, console);
    console.restore();
    error_text = console.error_text();
    // A signal that came after the last wait still ends the program by it.
    if (int late = signals.take().terminate; late != 0 && outcome.signal == 0)
      outcome.signal = late;
  }
  // The signals' own actions are back from here on, so a terminal that stops taking standard
  // error cannot hold the program: a terminating signal ends it at once.
  if (!error_text.empty()) {
    if (error_text.back() != '\n') error_text += '\n';
    [[maybe_unused]] ssize_t ignored = ::write(STDERR_FILENO, error_text.data(), error_text.size());
  }
  return finish(outcome);
}

void print_line(std::string_view utf8) {
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  std::fputc('\n', stdout);
}

}  // namespace platform
