// The door's log: one line appended for each session's end, so that a hub sees who applied and
// where their file went. Whatever came from the caller or the board is shown escaped
// (platform::escaped_for_log), so that no line of the log can be forged.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace app {

// Who the session served: the drop file's node, handle and record number, or for --telnet the
// peer's address.
struct Caller {
  int node = 0;
  std::string handle;
  int record = 0;
  std::string peer;
};

// "2027-01-02T03:04:05Z node 3 handle \"Zed\" record 12: " and what happened, in UTC, ended by a
// line feed. what is the program's own text.
std::string log_line(std::time_t when, const Caller& caller, std::string_view what);

class CallLog {
 public:
  // The log at path, created 0640 (less what the umask takes) where it is not there, never
  // through a link, written only at its end; or why not.
  std::optional<std::string> open(const std::string& path);
  ~CallLog();
  // Appends line in one write, so that the lines of callers ending at once never mix.
  void append(std::string_view line) const;

 private:
  int fd_ = -1;
};

}  // namespace app
