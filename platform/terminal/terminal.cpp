#include "platform/terminal/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <termios.h>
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
#include <system_error>
#include <utility>
#include <variant>

#include "platform/charset/cp437.h"
#include "platform/charset/locale_charset.h"
#include "platform/console/screen.h"
#include "platform/terminal/console_endpoint.h"
#include "platform/terminal/filtered_port.h"
#include "platform/terminal/socket_port.h"
#include "platform/terminal/terminal_charset.h"
#include "platform/terminal/terminal_console.h"
#include "platform/terminal/terminal_signals.h"
#include "platform/terminal/terminfo.h"
#include "platform/terminal/tty_port.h"

namespace platform {
namespace {

std::string needed_terminal() {
  return "a terminal of at least " + size_text(Screen::kCols, Screen::kRows);
}

std::string errno_text(int error) {
  return std::strerror(error);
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

// Why descriptor fd (named as `name`) is not a terminal: closed, or something else.
std::string not_a_terminal(const char* name, int error) {
  if (error == EBADF) return std::string(name) + " is closed";
  return std::string(name) + " is not a terminal";
}

// The terminal the form runs on: standard output's, or when that is redirected or standard input
// is not the terminal, the controlling terminal (as dialog does). Opened anew, so that its own
// file description can be made non-blocking without touching the shell's; where the device
// cannot be opened (another user's after su), the inherited descriptors serve when both are the
// terminal, shared with the shell. Or why there is none.
class TerminalFile {
 public:
  TerminalFile() {
    if (!::isatty(STDIN_FILENO)) {
      const int stdin_error = errno;
      open_controlling_terminal();
      if (fd_ < 0)
        problem_ =
            not_a_terminal("standard input", stdin_error) + "; start it in " + needed_terminal();
      return;
    }
    if (::isatty(STDOUT_FILENO)) {
      const char* path = ::ttyname(STDOUT_FILENO);
      fd_ = path == nullptr ? -1 : open_device(path);
      if (fd_ < 0) throw_if_lacking_resources(errno, "cannot open the terminal");
      shared_ = fd_ < 0;
      return;
    }
    const int stdout_error = errno;
    open_controlling_terminal();
    if (fd_ < 0)
      problem_ = not_a_terminal("standard output", stdout_error) +
                 ", and the controlling terminal /dev/tty cannot be opened: " + errno_text(errno) +
                 "; start it in " + needed_terminal();
  }
  ~TerminalFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  TerminalFile(const TerminalFile&) = delete;
  TerminalFile& operator=(const TerminalFile&) = delete;

  // Why the program cannot run on it; empty when it can.
  const std::string& problem() const { return problem_; }
  bool shared() const { return shared_; }
  int input_fd() const { return shared_ ? STDIN_FILENO : fd_; }
  int output_fd() const { return shared_ ? STDOUT_FILENO : fd_; }

 private:
  static int open_device(const char* path) {
    return ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  }
  // errno says why when fd_ stays -1.
  void open_controlling_terminal() {
    fd_ = open_device("/dev/tty");
    if (fd_ < 0) throw_if_lacking_resources(errno, "cannot open the terminal");
  }

  int fd_ = -1;
  bool shared_ = false;
  std::string problem_;
};

std::optional<TerminalSize> measured_size(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0)
    return std::nullopt;
  return TerminalSize{size.ws_row, size.ws_col};
}

// Why the program cannot run on a terminal whose output is fd, for its size, or nothing when it
// can.
std::optional<std::string> unusable_size(int fd) {
  std::optional<TerminalSize> size = measured_size(fd);
  if (size && (size->cols < Screen::kCols || size->rows < Screen::kRows))
    return "the terminal is " + size_text(size->cols, size->rows) + " (columns x rows); it needs " +
           size_text(Screen::kCols, Screen::kRows) + ". Enlarge it and start again.";
  return std::nullopt;
}

// Why the program cannot run on the terminal, or nothing when it can.
std::optional<std::string> unusable_terminal(const TerminalFile& terminal) {
  if (!terminal.problem().empty()) return terminal.problem();
  return unusable_size(terminal.output_fd());
}

// Why terminfo's entry for the terminal will not do, or nothing when it will. term: the type as
// TERM names it (null where it is not set), or as the program gave it (named_by_term false).
std::optional<std::string> unusable_terminal_type(const std::optional<Terminfo>& info,
                                                  const char* term, bool named_by_term = true) {
  if (term == nullptr || *term == '\0')
    return named_by_term ? "TERM is not set; set it to the terminal's type"
                         : "no terminal type was given";
  const std::string named =
      "the terminal type \"" + shown_as_ascii(term) + "\"" + (named_by_term ? " (TERM)" : "");
  if (!info)
    return named +
           " is not known to terminfo, nor is it one of the BBS terminal types (syncterm, "
           "ansi-bbs, cterm, pcansi, ansi); " +
           (named_by_term ? "set TERM to the terminal's real type" : "give its real type");
  if (auto problem = unusable_capabilities(info->capabilities))
    return named + " " + *problem +
           (named_by_term ? "; set TERM to the terminal's real type" : "; give its real type");
  return std::nullopt;
}

bool utf8_locale() {
  return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

// The character set of the environment's locale (ANSI_X3.4-1968 for C, or where the locale it
// names is not installed).
std::string environment_codeset() {
  std::setlocale(LC_CTYPE, "");
  return nl_langinfo(CODESET);
}

// The screen is composed, and typed characters are decoded, as UTF-8: the C library's character
// functions must agree, whatever locale the environment names. False when none is installed.
bool use_utf8_characters() {
  for (const char* fallback : {"C.UTF-8", "en_US.UTF-8"})
    if (!utf8_locale()) std::setlocale(LC_CTYPE, fallback);
  return utf8_locale();
}

std::string term_of_environment() {
  const char* term = std::getenv("TERM");
  return term == nullptr ? std::string() : std::string(term);
}

// The terminal is the program's controlling one.
bool controlling(int fd) {
  return ::tcgetsid(fd) == ::getsid(0);
}

// A terminal device's link: the program's own terminal, whose job control is the program's, or
// another one (a serial line), where a stop would leave its user with nothing to continue it.
TerminalLink link_to(int input, int output, bool shared, bool own_job_control) {
  return {
      .input_fd = input,
      .output_fd = output,
      .shared = shared,
      .measure =
          [output] {
            return measured_size(output).value_or(TerminalSize{Screen::kRows, Screen::kCols});
          },
      .resizes_signalled = controlling(input),
      .job_control =
          own_job_control ? std::function<bool()>(stop_can_be_continued) : std::function<bool()>(),
  };
}

// How the console speaks to a terminal of type term.
WireOptions wire_for(const std::string& term) {
  return {
      .clock = [] { return std::chrono::steady_clock::now().time_since_epoch(); },
      .meta_sends_escape = term.starts_with("xterm"),
      .linux_console = term.starts_with("linux"),
  };
}

// Whether another process group than the program's holds the terminal: started in the
// background, where its reads would fail (or stop it) and its frames would cover another job's
// screen. Only the controlling terminal has jobs; another one (su -c's) is the program's alone.
bool in_background(int fd) {
  if (::tcgetsid(fd) != ::getsid(0)) return false;
  const pid_t foreground = ::tcgetpgrp(fd);
  return foreground > 0 && foreground != ::getpgrp();
}

// Stops the program as the terminal stops a background job that sets its modes, also where
// SIGTTOU is ignored, so that the shell reports it stopped and `fg` continues it.
void stop_as_background_job() {
  struct sigaction stop {};
  struct sigaction before {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  ::sigaction(SIGTTOU, &stop, &before);
  ::raise(SIGTTOU);
  ::sigaction(SIGTTOU, &before, nullptr);
}

// Started in the background, the program waits stopped until it is brought to the foreground,
// before it changes anything on the terminal; where no shell could bring it there (its process
// group orphaned, or the stop did not happen, as no continue came), why it cannot run.
std::optional<std::string> wait_for_foreground(int input_fd, TerminalSignals& signals) {
  while (in_background(input_fd)) {
    bool stopped = stop_can_be_continued();
    if (stopped) {
      stop_as_background_job();
      stopped = signals.collect().continued;
    }
    if (!stopped)
      return "the terminal belongs to another job: appgen was started in the background, where "
             "nothing can bring it to the foreground; start it in the foreground";
  }
  return std::nullopt;
}

// A signal that came while the start had changed nothing yet, or the probe had put its modes
// back, ends the program at once, as it would have ended it had it not been caught.
void end_if_signalled(const TerminalSignals& signals) {
  if (int number = signals.terminating(); number != 0) end_by_signal(number);
}

// Where the locale does not say UTF-8, whether the terminal takes it all the same (ssh with no
// LANG), asked with its echo and line editing off for the moment (the signal handlers already in
// place, so that a signal meanwhile gets the modes back); the character set of the locale where
// it does not, nothing where it does or cannot say.
std::shared_ptr<TerminalCharset> terminal_charset(const TerminalFile& terminal,
                                                  const std::string& codeset, std::string& typed) {
  constexpr std::chrono::milliseconds kAnswerLimit{200};
  termios found{};
  if (codeset == "UTF-8" || ::tcgetattr(terminal.input_fd(), &found) != 0) return nullptr;
  termios quiet = found;
  quiet.c_lflag &= ~(ICANON | ECHO);
  quiet.c_cc[VMIN] = 1;
  quiet.c_cc[VTIME] = 0;
  ::tcsetattr(terminal.input_fd(), TCSANOW, &quiet);
  Utf8Answer answer =
      ask_whether_utf8(terminal.input_fd(), terminal.output_fd(), kAnswerLimit, typed);
  ::tcsetattr(terminal.input_fd(), TCSANOW, &found);
  if (answer != Utf8Answer::kNotUtf8) return nullptr;
  try {
    return std::make_shared<TerminalCharset>(codeset);
  } catch (const std::system_error&) {
    return nullptr;
  }
}

bool ascii_codeset(const std::string& codeset) {
  return codeset == "ANSI_X3.4-1968" || codeset == "ASCII";
}

// The character set the file's name and the printed lines are in: the locale's, as ls and the
// operator's terminal read them. A locale of ASCII alone (C, POSIX, or one not installed) names
// none, though: there they follow the terminal, UTF-8 where it takes that (ssh with no LANG) as
// the program itself then runs in C.UTF-8. Nothing for UTF-8, or a set iconv does not know.
std::shared_ptr<const Utf8Encoder> locale_charset(const std::string& codeset,
                                                  std::shared_ptr<TerminalCharset> terminal) {
  if (terminal) return terminal;  // the locale's set, which the terminal takes too
  if (codeset == "UTF-8" || ascii_codeset(codeset)) return nullptr;
  try {
    return std::make_shared<TerminalCharset>(codeset);
  } catch (const std::system_error&) {
    return nullptr;
  }
}

// The character set named (APPGEN_CHARSET, which appgen's --charset sets, or an endpoint's), or
// else the one the terminal type implies, or else the locale's; why not where iconv does not
// know the name. where: what named it, for the message.
std::variant<CharsetChoice, std::string> charset_choice(const char* named, const std::string& term,
                                                        const char* where) {
  if (auto choice = choose_charset(named, is_bbs_terminal_type(term.c_str()))) return *choice;
  return "the character set \"" + shown_as_ascii(named) + "\" (" + where +
         ") is not one iconv knows; name cp437, utf-8 or a set such as ISO-8859-1";
}

// CTerm (SyncTERM) shows the control bytes it does not act on as the PC's pictures; the other BBS
// terminals may act on them, and get their stand-ins.
OutputEncoding::ControlPictures control_pictures(const std::string& term) {
  return is_cterm_terminal_type(term.c_str()) ? OutputEncoding::ControlPictures::kShown
                                              : OutputEncoding::ControlPictures::kNotShown;
}

// The terminal's character set as chosen: the locale's where nothing else is said, asked of the
// terminal where that is no UTF-8; code page 437's bytes as they are; or a set named. The file's
// name and the printed lines stay in the locale's set but where that came from the probe. A
// connection the program was given (terminal null) is not asked: its set is the locale's where
// none is named.
void use_charset(const CharsetChoice& choice, const TerminalFile* terminal,
                 const std::string& codeset, const std::string& term, WireOptions& wire) {
  using Set = CharsetChoice::Set;
  wire.charset_said = choice.said;
  if (choice.set == Set::kFromLocale && terminal != nullptr)
    wire.charset = terminal_charset(*terminal, codeset, wire.typed_ahead);
  if (choice.set == Set::kNamed) wire.charset = std::make_shared<TerminalCharset>(choice.codeset);
  if (choice.set == Set::kCp437) {
    wire.cp437 = true;
    wire.encoding = OutputEncoding::cp437(control_pictures(term));
  }
  use_locale_charset(
      locale_charset(codeset, choice.set == Set::kFromLocale ? wire.charset : nullptr));
}

// The terminal taken for one run: its descriptor (none for a connection the program was given),
// the signal handlers and the console on it, over its port.
class TerminalRun : public Session {
 public:
  TerminalRun(std::unique_ptr<TerminalFile> terminal, std::unique_ptr<TerminalSignals> signals,
              Terminfo info, const std::string& term,
              std::function<std::unique_ptr<TerminalPort>(SignalSource&)> make_port,
              WireOptions wire)
      : terminal_(std::move(terminal)),
        signals_(std::move(signals)),
        console_(make_port(*signals_), std::move(wire), std::move(info.capabilities),
                 KeyDecoder(info.keys, KeyDecoder::esc_timeout_from(std::getenv("ESCDELAY")),
                            key_table::keypad_family(term.c_str()))) {}

  Console& console() override { return console_; }

  int restore() override {
    console_.restore();
    return signals_->collect().terminate;
  }

 private:
  std::unique_ptr<TerminalFile> terminal_;
  std::unique_ptr<TerminalSignals> signals_;
  TerminalConsole console_;
};

Opened cannot_open(std::string problem) {
  return {.session = nullptr, .problem = std::move(problem)};
}

// The entry of term, or why it will not do.
// terminfo's entry for the type, or the built-in one of a BBS terminal type it lacks.
std::optional<Terminfo> terminfo_of(const char* term) {
  std::optional<Terminfo> info = terminal_entry(term);
  if (!info)
    throw_if_lacking_resources(errno_of_an_open(), "cannot read the terminal's terminfo entry");
  return info;
}

// Nothing, or why the screen's characters cannot be composed.
std::optional<std::string> lacking_utf8_locale() {
  if (use_utf8_characters()) return std::nullopt;
  throw_if_lacking_resources(errno_of_a_locale_load(), "cannot load the UTF-8 locale");
  return "no UTF-8 locale is installed, and the screen's characters need one; install C.UTF-8 "
         "(or another UTF-8 locale) and start again";
}

// Why descriptor fd of an endpoint will not do, or nothing.
std::optional<std::string> unusable_descriptor(int fd, ConsoleEndpoint::Kind kind) {
  const std::string named = "descriptor " + std::to_string(fd);
  if (fd < 0 || ::fcntl(fd, F_GETFL) < 0) return named + " is not open";
  const bool terminal = ::isatty(fd) != 0;
  if (kind == ConsoleEndpoint::Kind::terminal && !terminal) return named + " is not a terminal";
  if (kind == ConsoleEndpoint::Kind::stream && terminal)
    return named + " is a terminal; open it as one";
  return std::nullopt;
}

// The port of an endpoint: a terminal device's modes, or a stream's fixed window, under the
// protocol spoken on it.
std::function<std::unique_ptr<TerminalPort>(SignalSource&)> port_maker(
    const ConsoleEndpoint& endpoint) {
  return [endpoint](SignalSource& signals) -> std::unique_ptr<TerminalPort> {
    std::unique_ptr<TerminalPort> port;
    std::function<void(TerminalSize)> window_reported;
    if (endpoint.kind == ConsoleEndpoint::Kind::terminal) {
      const bool own = controlling(endpoint.input_fd);
      port = std::make_unique<TtyPort>(link_to(endpoint.input_fd, endpoint.output_fd, true, own),
                                       signals);
    } else {
      auto socket = std::make_unique<SocketPort>(endpoint.input_fd, endpoint.output_fd, signals,
                                                 TerminalSize{endpoint.rows, endpoint.cols});
      window_reported = [raw = socket.get()](TerminalSize size) { raw->set_size(size); };
      port = std::move(socket);
    }
    if (!endpoint.filter) return port;
    return std::make_unique<FilteredPort>(std::move(port), endpoint.filter,
                                          std::move(window_reported));
  };
}

}  // namespace

Opened open_console() {
  auto terminal = std::make_unique<TerminalFile>();
  if (auto problem = unusable_terminal(*terminal)) return cannot_open(*problem);
  std::optional<Terminfo> info = terminfo_of(nullptr);
  const std::string term = term_of_environment();
  if (auto problem = unusable_terminal_type(info, std::getenv("TERM")))
    return cannot_open(*problem);
  auto choice = charset_choice(std::getenv("APPGEN_CHARSET"), term, "APPGEN_CHARSET, --charset");
  if (auto* problem = std::get_if<std::string>(&choice)) return cannot_open(*problem);
  const std::string codeset = environment_codeset();
  if (auto problem = lacking_utf8_locale()) return cannot_open(*problem);
  auto signals = std::make_unique<TerminalSignals>();
  if (auto problem = wait_for_foreground(terminal->input_fd(), *signals))
    return cannot_open(*problem);
  end_if_signalled(*signals);
  TerminalLink link =
      link_to(terminal->input_fd(), terminal->output_fd(), terminal->shared(), true);
  WireOptions wire = wire_for(term);
  use_charset(std::get<CharsetChoice>(choice), terminal.get(), codeset, term, wire);
  end_if_signalled(*signals);
  auto make_port = [link = std::move(link)](SignalSource& signals) {
    return std::make_unique<TtyPort>(link, signals);
  };
  return {
      .session = std::make_unique<TerminalRun>(std::move(terminal), std::move(signals),
                                               std::move(*info), term, make_port, std::move(wire)),
      .problem = {}};
}

// As open_console, on the endpoint's descriptors: the terminal type and character set as it
// names them, the locale's set for the file's name and the lines printed alone.
Opened open_console_on(const ConsoleEndpoint& endpoint) {
  for (int fd : {endpoint.input_fd, endpoint.output_fd})
    if (auto problem = unusable_descriptor(fd, endpoint.kind)) return cannot_open(*problem);
  if (endpoint.kind == ConsoleEndpoint::Kind::terminal)
    if (auto problem = unusable_size(endpoint.output_fd)) return cannot_open(*problem);
  std::optional<Terminfo> info =
      endpoint.term.empty() ? std::nullopt : terminfo_of(endpoint.term.c_str());
  if (auto problem = unusable_terminal_type(info, endpoint.term.c_str(), false))
    return cannot_open(*problem);
  auto choice = charset_choice(endpoint.charset.empty() ? nullptr : endpoint.charset.c_str(),
                               endpoint.term, "given for the connection");
  if (auto* problem = std::get_if<std::string>(&choice)) return cannot_open(*problem);
  const std::string codeset = environment_codeset();
  if (auto problem = lacking_utf8_locale()) return cannot_open(*problem);
  auto signals = std::make_unique<TerminalSignals>();
  if (endpoint.kind == ConsoleEndpoint::Kind::terminal)
    if (auto problem = wait_for_foreground(endpoint.input_fd, *signals))
      return cannot_open(*problem);
  end_if_signalled(*signals);
  WireOptions wire = wire_for(endpoint.term);
  use_charset(std::get<CharsetChoice>(choice), nullptr, codeset, endpoint.term, wire);
  return {.session =
              std::make_unique<TerminalRun>(nullptr, std::move(signals), std::move(*info),
                                            endpoint.term, port_maker(endpoint), std::move(wire)),
          .problem = {}};
}

void print_line(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
}

}  // namespace platform
