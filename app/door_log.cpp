/*
 * Formats the line for a session's end and appends it to a log opened beforehand. CallLog owns one
 * descriptor, with -1 for no log, so append can be called whether or not a log was asked for.
 */
#include "app/door_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/door/door32.h"

namespace app {

std::string log_line(std::time_t when, const Caller& caller, std::string_view what) {
  std::tm utc{};
  ::gmtime_r(&when, &utc);
  char stamp[32] = "";
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
  std::string line = stamp;
  if (caller.peer.empty()) {
    line += " node " + std::to_string(caller.node) + " handle \"" +
            platform::escaped_for_log(caller.handle) + "\" record " + std::to_string(caller.record);
  } else {
    line += " telnet from " + platform::escaped_for_log(caller.peer);
  }
  return line + ": " + std::string(what) + "\n";
}

std::optional<std::string> CallLog::open(const std::string& path) {
  fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
               0640);
  std::string problem;
  struct stat status {};
  if (fd_ < 0)
    problem = std::generic_category().message(errno);
  else if (::fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode))
    problem = "it is not a regular file";
  if (problem.empty()) return std::nullopt;
  // Back to -1 after the close, so that neither append nor the destructor uses a number that may
  // by then belong to another file.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  return "cannot write the log \"" + platform::escaped_for_log(path, 200) + "\": " + problem;
}

CallLog::~CallLog() {
  if (fd_ >= 0) ::close(fd_);
}

void CallLog::append(std::string_view line) const {
  if (fd_ < 0) return;
  // EINTR means no byte was written, so the retry cannot double the line; other failures are
  // passed over silently.
  while (::write(fd_, line.data(), line.size()) < 0 && errno == EINTR) {
  }
}

}  // namespace app
