#include "platform/terminal/terminal_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>

#include "platform/run/run.h"
#include "platform/terminal/terminal_io.h"

namespace platform {
namespace {

// What the backend does with a signal.
enum class Handling {
  kDefault,     // its default action: ignored, a stop (SIGTTIN, SIGTTOU), or uncatchable
  kTerminate,   // a flag, acted on between waits: the terminal given back, then the signal's end
  kCrash,       // the terminal given back from the handler itself, then the default action
  kJobControl,  // SIGWINCH, SIGCONT, SIGTSTP: answered between waits
};

// Every signal whose default action ends the process is a termination or a crash: a crash is
// one the process may have caused itself (a fault, abort, a breakpoint, a system call that
// seccomp refused), after which nothing but async-signal-safe calls can be trusted.
Handling handling_of(int number) {
  switch (number) {
    case SIGSEGV:
    case SIGBUS:
    case SIGFPE:
    case SIGILL:
    case SIGABRT:
    case SIGTRAP:
    case SIGSYS:
      return Handling::kCrash;
    case SIGWINCH:
    case SIGCONT:
    case SIGTSTP:
      return Handling::kJobControl;
    case SIGTERM:
    case SIGHUP:
    case SIGINT:
    case SIGQUIT:
    case SIGUSR1:
    case SIGUSR2:
    case SIGALRM:
    case SIGPIPE:
    case SIGXCPU:
    case SIGXFSZ:
    case SIGVTALRM:
    case SIGPROF:
    case SIGIO:  // SIGPOLL: the same number
#ifdef SIGPWR
    case SIGPWR:
#endif
#ifdef SIGSTKFLT
    case SIGSTKFLT:
#endif
      return Handling::kTerminate;
    default:
      // The real-time signals the C library leaves to programs all end the process by default.
      return number >= SIGRTMIN && number <= SIGRTMAX ? Handling::kTerminate : Handling::kDefault;
  }
}

// How long a crash waits for the terminal to take the reset.
constexpr int kCrashWriteMs = 1000;

volatile std::sig_atomic_t terminate_signal = 0;
volatile std::sig_atomic_t resized = 0;
volatile std::sig_atomic_t continued = 0;
volatile std::sig_atomic_t stop_requested = 0;
int wake_pipe[2] = {-1, -1};

struct Handled {
  bool installed = false;
  struct sigaction previous {};
};
Handled handled[NSIG];  // by signal number
// The terminations and the job-control signals, held off while the flags are read.
sigset_t flagged;

// What a crash puts back; crash_fd -1 while nothing is prepared.
volatile std::sig_atomic_t crash_fd = -1;
termios crash_modes{};
int crash_flags = -1;
// Sized to fit whatever the entry's strings make of the reset; only changed while crash_fd is -1.
std::string crash_reset;

void wake() {
  char byte = 0;
  [[maybe_unused]] ssize_t ignored = ::write(wake_pipe[1], &byte, 1);
}

void on_signal(int number) {
  int saved_errno = errno;
  switch (number) {
    case SIGWINCH:
      resized = 1;
      break;
    case SIGCONT:  // as the kernel does, a continue cancels a stop that has not happened yet
      continued = 1;
      stop_requested = 0;
      break;
    case SIGTSTP:
      stop_requested = 1;
      break;
    default:
      if (terminate_signal == 0) terminate_signal = number;
      break;
  }
  wake();
  errno = saved_errno;
}

void on_crash(int number) {
  int fd = crash_fd;
  if (fd >= 0) {
    std::string_view reset(crash_reset);
    write_all(fd, reset, -1, kCrashWriteMs);
    ::tcsetattr(fd, TCSANOW, &crash_modes);
    ::tcflush(fd, TCIFLUSH);
    if (crash_flags >= 0) ::fcntl(fd, F_SETFL, crash_flags);
  }
  // SA_RESETHAND put the default action back; SA_NODEFER lets it act at once.
  ::raise(number);
}

void open_wake_pipe() {
  if (::pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
    throw std::system_error(errno, std::generic_category(), "cannot create the signal pipe");
}

void close_wake_pipe() {
  for (int& fd : wake_pipe) {
    ::close(fd);
    fd = -1;
  }
}

void drain_wake_pipe() {
  char bytes[64];
  while (::read(wake_pipe[0], bytes, sizeof bytes) > 0) {
  }
}

bool ignored_at_start(int number) {
  struct sigaction current {};
  ::sigaction(number, nullptr, &current);
  return current.sa_handler == SIG_IGN;
}

void install_handler(int number) {
  Handled& h = handled[number];
  const Handling handling = handling_of(number);
  h.installed = handling != Handling::kDefault && !ignored_at_start(number);
  if (!h.installed) return;
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  if (handling == Handling::kCrash) {
    action.sa_handler = on_crash;
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
  } else {
    action.sa_handler = on_signal;
    action.sa_flags = SA_RESTART;
    sigaddset(&flagged, number);
  }
  h.installed = ::sigaction(number, &action, &h.previous) == 0;
}

struct ProcessIds {
  pid_t parent = 0;
  pid_t group = 0;
  pid_t session = 0;
};

// From /proc/PID/stat: "pid (comm) state ppid pgrp session ...", comm may hold anything.
std::optional<ProcessIds> process_ids(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::size_t end_of_name = text.rfind(')');
  if (end_of_name == std::string::npos) return std::nullopt;
  ProcessIds ids;
  char state = 0;
  if (std::sscanf(text.c_str() + end_of_name + 1, " %c %d %d %d", &state, &ids.parent, &ids.group,
                  &ids.session) != 4)
    return std::nullopt;
  return ids;
}

}  // namespace

TerminalSignals::TerminalSignals() {
  open_wake_pipe();
  terminate_signal = 0;
  resized = 0;
  continued = 0;
  stop_requested = 0;
  sigemptyset(&flagged);
  for (int number = 1; number < NSIG; ++number) install_handler(number);
}

TerminalSignals::~TerminalSignals() {
  for (int number = 1; number < NSIG; ++number)
    if (handled[number].installed) ::sigaction(number, &handled[number].previous, nullptr);
  forget_crash_restore();
  close_wake_pipe();
}

int TerminalSignals::terminating() const {
  return terminate_signal;
}

int TerminalSignals::wake_fd() const {
  return wake_pipe[0];
}

// With the signals held off, so that none comes between reading a flag and clearing it.
PendingSignals TerminalSignals::collect() {
  sigset_t before;
  ::sigprocmask(SIG_BLOCK, &flagged, &before);
  drain_wake_pipe();
  PendingSignals pending;
  pending.terminate = terminate_signal;
  pending.resized = resized != 0;
  pending.continued = continued != 0;
  pending.stop = stop_requested != 0;
  resized = 0;
  continued = 0;
  stop_requested = 0;
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  return pending;
}

void prepare_crash_restore(int fd, const termios& modes, std::string_view reset, int fd_flags) {
  crash_fd = -1;  // a crash meanwhile leaves the terminal alone rather than half prepared
  // The fences keep the compiler from moving the plain stores past the descriptor's, which is
  // what tells the handler that they are complete.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  crash_modes = modes;
  crash_flags = fd_flags;
  crash_reset.assign(reset);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  crash_fd = fd;
}

void forget_crash_restore() {
  crash_fd = -1;
}

// Up the ancestors that share the group, to the first outside it.
bool stop_can_be_continued() {
  const pid_t group = ::getpgrp();
  const pid_t session = ::getsid(0);
  if (group == session) return false;
  pid_t parent = ::getppid();
  for (int depth = 0; depth < 64 && parent > 1; ++depth) {
    std::optional<ProcessIds> ids = process_ids(parent);
    if (!ids || ids->session != session) return false;
    if (ids->group != group) return true;
    parent = ids->parent;
  }
  return false;
}

void end_by_signal(int number) {
  ::signal(number, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, number);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(number);
}

}  // namespace platform
