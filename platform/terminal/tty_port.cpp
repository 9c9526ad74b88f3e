#include "platform/terminal/tty_port.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace platform {
namespace {

// Every key arrives as bytes: no signal keys, no flow control, no carriage-return translation
// (Enter must stay 13, Ctrl-J 10), eight bits.
termios raw_modes(termios modes) {
  modes.c_iflag &= ~(ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP | BRKINT | PARMRK | INPCK);
  modes.c_lflag &= ~(ISIG | ICANON | ECHO | IEXTEN);
  modes.c_cflag = (modes.c_cflag & ~CSIZE) | CS8;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  return modes;
}

}  // namespace

TtyPort::TtyPort(TerminalLink link, SignalSource& signals)
    : link_(std::move(link)), signals_(signals) {
  termios found{};
  if (::tcgetattr(link_.input_fd, &found) == 0) found_modes_ = found;
  if (link_.shared) found_flags_ = ::fcntl(link_.output_fd, F_GETFL);
}

ReadEnd TtyPort::read(std::string& bytes) {
  return read_from(link_.input_fd, bytes);
}

WriteEnd TtyPort::write(std::string_view& bytes, const WriteWait& wait) {
  return write_all(link_.output_fd, bytes, wait.until_signal ? signals_.wake_fd() : -1,
                   static_cast<int>(wait.limit.count()), wait.until_input ? link_.input_fd : -1);
}

PortEvents TtyPort::wait(std::chrono::milliseconds timeout, bool signals) {
  return wait_for(link_.input_fd, signals ? signals_.wake_fd() : -1, timeout);
}

bool TtyPort::discard_output() {
  return ::tcflush(link_.output_fd, TCOFLUSH) == 0;
}

PendingSignals TtyPort::collect_signals() {
  return signals_.collect();
}

TerminalSize TtyPort::measure() {
  return link_.measure();
}

ResizeNews TtyPort::resize_news() const {
  return link_.resizes_signalled ? ResizeNews::kSignalled : ResizeNews::kPolled;
}

void TtyPort::take() {
  if (found_flags_ >= 0) ::fcntl(link_.output_fd, F_SETFL, found_flags_ | O_NONBLOCK);
  if (!found_modes_) return;
  termios raw = raw_modes(*found_modes_);
  ::tcsetattr(link_.input_fd, TCSANOW, &raw);
}

// At once, not after the output drained: a terminal that reads no output would hold it up.
void TtyPort::give_back() {
  if (found_modes_) ::tcsetattr(link_.input_fd, TCSANOW, &*found_modes_);
  ::tcflush(link_.input_fd, TCIFLUSH);
  if (found_flags_ >= 0) ::fcntl(link_.output_fd, F_SETFL, found_flags_);
}

// The console leaves the output modes as it found them.
bool TtyPort::newline_returns() const {
  return found_modes_ && (found_modes_->c_oflag & OPOST) != 0 &&
         (found_modes_->c_oflag & ONLCR) != 0;
}

// Without modes found there is nothing a crash could put back.
void TtyPort::on_crash_give_back(std::string_view reset) {
  if (!found_modes_) {
    forget_crash_restore();
    return;
  }
  prepare_crash_restore(link_.output_fd, &*found_modes_, reset, found_flags_);
}

void TtyPort::on_crash_leave_alone() {
  forget_crash_restore();
}

bool TtyPort::stop_can_be_continued() {
  return link_.job_control && link_.job_control();
}

// With the job-control signals held off, so that a continue that came by now is seen before the
// stop.
void TtyPort::stop_process(const std::function<bool()>& still_wanted) {
  sigset_t held;
  sigset_t before;
  sigemptyset(&held);
  sigaddset(&held, SIGCONT);
  sigaddset(&held, SIGTSTP);
  ::sigprocmask(SIG_BLOCK, &held, &before);
  if (still_wanted()) ::kill(::getpid(), SIGSTOP);
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace platform
