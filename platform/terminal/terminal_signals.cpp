#include "platform/terminal/terminal_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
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

#include "platform/run.h"
#include "platform/terminal/terminal_io.h"

namespace platform {
namespace {

// Every signal whose default action ends the process, apart from the crashes.
constexpr int kTerminating[] = {SIGTERM, SIGHUP,  SIGINT,  SIGQUIT, SIGUSR1,   SIGUSR2,
                                SIGALRM, SIGPIPE, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};
constexpr int kCrashes[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kJobControl[] = {SIGWINCH, SIGCONT, SIGTSTP};
constexpr std::size_t kHandledCount =
    std::size(kTerminating) + std::size(kCrashes) + std::size(kJobControl);

// How long a crash waits for the terminal to take the reset.
constexpr int kCrashWriteMs = 1000;

volatile std::sig_atomic_t terminate_signal = 0;
volatile std::sig_atomic_t resized = 0;
volatile std::sig_atomic_t continued = 0;
volatile std::sig_atomic_t stop_requested = 0;
int wake_pipe[2] = {-1, -1};

struct Handled {
  int number = 0;
  bool installed = false;
  struct sigaction previous {};
};
Handled handled[kHandledCount];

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

bool is_crash(int number) {
  return std::find(std::begin(kCrashes), std::end(kCrashes), number) != std::end(kCrashes);
}

void install_handler(Handled& h, int number) {
  h.number = number;
  h.installed = !ignored_at_start(number);
  if (!h.installed) return;
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  if (is_crash(number)) {
    action.sa_handler = on_crash;
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
  } else {
    action.sa_handler = on_signal;
    action.sa_flags = SA_RESTART;
  }
  ::sigaction(number, &action, &h.previous);
}

template <std::size_t N>
void add_all(sigset_t& set, const int (&numbers)[N]) {
  for (int number : numbers) sigaddset(&set, number);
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
  std::size_t i = 0;
  for (int number : kTerminating) install_handler(handled[i++], number);
  for (int number : kJobControl) install_handler(handled[i++], number);
  for (int number : kCrashes) install_handler(handled[i++], number);
}

TerminalSignals::~TerminalSignals() {
  for (Handled& h : handled)
    if (h.installed) ::sigaction(h.number, &h.previous, nullptr);
  forget_crash_restore();
  close_wake_pipe();
}

int TerminalSignals::wake_fd() const {
  return wake_pipe[0];
}

// With the signals held off, so that none comes between reading a flag and clearing it.
PendingSignals TerminalSignals::collect() {
  sigset_t held;
  sigset_t before;
  sigemptyset(&held);
  add_all(held, kTerminating);
  add_all(held, kJobControl);
  ::sigprocmask(SIG_BLOCK, &held, &before);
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
