/*
 * Turns the raw results of one poll or one read on descriptors into the port's own outcomes,
 * keeping no state between calls.
 */
#include "platform/terminal/port.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

PortEvents wait_for(int input_fd, int wake_fd, std::chrono::milliseconds timeout) {
  // poll passes over an entry whose descriptor is negative.
  pollfd fds[2] = {{input_fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
  PortEvents events;
  int ready = ::poll(fds, 2, static_cast<int>(timeout.count()));
  if (ready < 0) {
    if (errno == EINTR)
      events.signalled = true;
    else
      events.error = errno;
    return events;
  }
  events.signalled = (fds[1].revents & POLLIN) != 0;
  events.input = (fds[0].revents & POLLIN) != 0;
  // Input hides a hang-up: POLLIN with POLLHUP gives input alone, so bytes still unread are not
  // lost.
  events.hung_up = !events.input && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
  return events;
}

ReadEnd read_from(int fd, std::string& bytes) {
  char buffer[4096];
  ssize_t n = ::read(fd, buffer, sizeof buffer);
  // Tested before the line below, which would take these passing failures for a lost connection;
  // there 0 is end of file.
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return ReadEnd::kNothing;
  if (n <= 0) return ReadEnd::kHungUp;
  bytes.append(buffer, static_cast<std::size_t>(n));
  return ReadEnd::kRead;
}

}  // namespace platform
