/*
 * Alternates between the write call and poll until all bytes are taken or something ends the wait;
 * the unsent rest stays in the caller's view.
 */
#include "platform/terminal/terminal_io.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

long long monotonic_ms() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

}  // namespace

WriteEnd write_all(int fd, std::string_view& bytes, int wake_fd, int timeout_ms, int input_fd,
                   WriteCall call) {
  const long long deadline = monotonic_ms() + timeout_ms;
  while (!bytes.empty()) {
    ssize_t n = call(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return WriteEnd::kFailed;
    int wait = -1;
    if (timeout_ms >= 0) {
      // Measured anew each round, so interrupted polls don't stretch the limit: of 1000 ms with
      // 300 gone, poll gets 700.
      long long left = deadline - monotonic_ms();
      if (left <= 0) return WriteEnd::kTimedOut;
      wait = static_cast<int>(left);
    }
    // poll passes over an entry whose descriptor is negative.
    pollfd fds[3] = {{fd, POLLOUT, 0}, {wake_fd, POLLIN, 0}, {input_fd, POLLIN, 0}};
    int ready = ::poll(fds, 3, wait);
    if (ready < 0 && errno != EINTR) return WriteEnd::kFailed;
    // After a timeout or an interruption the write is tried once more before the limit is checked.
    if (ready <= 0) continue;
    // Tested first, so a wake-up wins over a hang-up or input reported by the same poll.
    if (fds[1].revents & POLLIN) return WriteEnd::kWoken;
    if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return WriteEnd::kFailed;
    if (fds[2].revents != 0) return WriteEnd::kInputCame;
  }
  return WriteEnd::kWritten;
}

}  // namespace platform
