#include "platform/terminal/socket_port.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

ssize_t send_quietly(int fd, const void* bytes, std::size_t count) {
  return ::send(fd, bytes, count, MSG_NOSIGNAL);
}

// A pipe has no MSG_NOSIGNAL: SIGPIPE is held off for the write, and the one the write raised,
// if it did, taken back before it is let through. One that was already pending stays.
ssize_t write_quietly(int fd, const void* bytes, std::size_t count) {
  sigset_t pipe_signal;
  sigset_t before;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  ::sigprocmask(SIG_BLOCK, &pipe_signal, &before);
  sigset_t pending;
  sigpending(&pending);
  const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
  ssize_t written = ::write(fd, bytes, count);
  const int error = errno;
  if (written < 0 && error == EPIPE && !was_pending) {
    const timespec no_wait{};
    while (::sigtimedwait(&pipe_signal, nullptr, &no_wait) < 0 && errno == EINTR) {
    }
  }
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  errno = error;
  return written;
}

bool is_socket(int fd) {
  struct stat status {};
  return ::fstat(fd, &status) == 0 && S_ISSOCK(status.st_mode);
}

}  // namespace

SocketPort::SocketPort(int input_fd, int output_fd, SignalSource& signals, TerminalSize size)
    : input_fd_(input_fd),
      output_fd_(output_fd),
      signals_(signals),
      size_(size),
      found_flags_(::fcntl(output_fd, F_GETFL)),
      write_call_(is_socket(output_fd) ? send_quietly : write_quietly) {}

void SocketPort::set_size(TerminalSize size) {
  if (size.rows > 0 && size.cols > 0) size_ = size;
}

// A reset is the peer gone as much as an end of file is.
ReadEnd SocketPort::read(std::string& bytes) {
  return read_from(input_fd_, bytes);
}

WriteEnd SocketPort::write(std::string_view& bytes, const WriteWait& wait) {
  return write_all(output_fd_, bytes, wait.until_signal ? signals_.wake_fd() : -1,
                   static_cast<int>(wait.limit.count()), wait.until_input ? input_fd_ : -1,
                   write_call_);
}

PortEvents SocketPort::wait(std::chrono::milliseconds timeout, bool signals) {
  return wait_for(input_fd_, signals ? signals_.wake_fd() : -1, timeout);
}

// What the kernel holds for a socket cannot be taken back.
bool SocketPort::discard_output() {
  return false;
}

// SIGWINCH tells of the process's own terminal, not of this connection's window.
PendingSignals SocketPort::collect_signals() {
  PendingSignals came = signals_.collect();
  came.resized = false;
  return came;
}

TerminalSize SocketPort::measure() {
  return size_;
}

ResizeNews SocketPort::resize_news() const {
  return ResizeNews::kInBand;
}

void SocketPort::take() {
  if (found_flags_ >= 0) ::fcntl(output_fd_, F_SETFL, found_flags_ | O_NONBLOCK);
}

// The input not read yet is left: it is the peer's, which the connection's next reader gets.
void SocketPort::give_back() {
  if (found_flags_ >= 0) ::fcntl(output_fd_, F_SETFL, found_flags_);
}

// No output processing: a line feed is a line feed.
bool SocketPort::newline_returns() const {
  return false;
}

void SocketPort::on_crash_give_back(std::string_view reset) {
  prepare_crash_restore(output_fd_, nullptr, reset, found_flags_);
}

void SocketPort::on_crash_leave_alone() {
  forget_crash_restore();
}

bool SocketPort::stop_can_be_continued() {
  return false;
}

// Never asked: without job control a stop is refused before it comes to this.
void SocketPort::stop_process(const std::function<bool()>&) {}

}  // namespace platform
