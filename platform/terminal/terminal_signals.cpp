#include "platform/terminal/terminal_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <iterator>
#include <system_error>

namespace platform {
namespace {

constexpr int kHandled[] = {SIGTERM, SIGHUP, SIGINT, SIGWINCH, SIGCONT, SIGTSTP};

volatile std::sig_atomic_t terminate_signal = 0;
volatile std::sig_atomic_t resized = 0;
volatile std::sig_atomic_t continued = 0;
volatile std::sig_atomic_t stop_requested = 0;
int wake_pipe[2] = {-1, -1};
struct sigaction previous[std::size(kHandled)];
bool installed[std::size(kHandled)];

void on_signal(int number) {
  int saved_errno = errno;
  switch (number) {
    case SIGWINCH:
      resized = 1;
      break;
    case SIGCONT:
      continued = 1;
      break;
    case SIGTSTP:
      stop_requested = 1;
      break;
    default:
      if (terminate_signal == 0) terminate_signal = number;
      break;
  }
  char byte = 0;
  [[maybe_unused]] ssize_t ignored = ::write(wake_pipe[1], &byte, 1);
  errno = saved_errno;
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

void install_handler(std::size_t i) {
  installed[i] = !ignored_at_start(kHandled[i]);
  if (!installed[i]) return;
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(kHandled[i], &action, &previous[i]);
}

}  // namespace

TerminalSignals::TerminalSignals() {
  open_wake_pipe();
  terminate_signal = 0;
  resized = 0;
  continued = 0;
  stop_requested = 0;
  for (std::size_t i = 0; i < std::size(kHandled); ++i) install_handler(i);
}

TerminalSignals::~TerminalSignals() {
  for (std::size_t i = 0; i < std::size(kHandled); ++i)
    if (installed[i]) ::sigaction(kHandled[i], &previous[i], nullptr);
  close_wake_pipe();
}

int TerminalSignals::wake_fd() const {
  return wake_pipe[0];
}

// With the signals held off, so that none comes between reading a flag and clearing it.
PendingSignals TerminalSignals::take() {
  sigset_t handled;
  sigset_t before;
  sigemptyset(&handled);
  for (int number : kHandled) sigaddset(&handled, number);
  ::sigprocmask(SIG_BLOCK, &handled, &before);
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

void end_by_signal(int number) {
  ::signal(number, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, number);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(number);
}

}  // namespace platform
