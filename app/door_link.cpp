/*
 * Turns what the program was handed into a parsed drop file and a checked descriptor, or a
 * sentence saying why not. With a drop file, read_drop_file comes first and connection_problem
 * judges its result; without one, standard_input_problem comes before peer_of. Both ways share one
 * stream socket check. The drop file is opened and closed here, while the caller's connection is
 * just examined and stays open.
 */
#include "app/door_link.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <system_error>

namespace app {

namespace {

std::string cause(int error) {
  return std::generic_category().message(error);
}

// At most one byte more than any drop file, so that a larger one is known as such.
std::optional<std::string> read_bounded(int fd, std::string& problem) {
  std::string contents(platform::kLargestDoor32File + 1, '\0');
  std::size_t got = 0;
  // One read may return less than asked, so reading goes on until end of file or a full buffer. A
  // file over the limit stops at the limit plus one byte, whatever its size.
  while (got < contents.size()) {
    ssize_t n = ::read(fd, contents.data() + got, contents.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Taken at once, since the close in read_drop_file could change errno.
      problem = cause(errno);
      return std::nullopt;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  // Drops the unused zero bytes: a 90-byte file leaves 90 characters. An empty file gives an empty
  // string, not nullopt, and so is left to read_door32 to judge.
  contents.resize(got);
  return contents;
}

// Whether fd is a connected stream socket; why not otherwise.
std::optional<std::string> stream_socket_problem(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return "it is not open (" + cause(errno) + ")";
  if (!S_ISSOCK(status.st_mode)) return std::string("it is not a socket");
  int type = 0;
  socklen_t length = sizeof type;
  if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM)
    return std::string("it is not a stream socket");
  sockaddr_storage peer{};
  socklen_t peer_length = sizeof peer;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_length) != 0)
    return "it is not connected (" + cause(errno) + ")";
  return std::nullopt;
}

}  // namespace

DropFile read_drop_file(const std::string& path) {
  const std::string shown = platform::escaped_for_log(path, 200);
  // Never waiting on a FIFO put at the path, nor reading a device.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {std::nullopt, "cannot open the drop file \"" + shown + "\": " + cause(errno)};
  DropFile file;
  struct stat status {};
  std::string problem;
  std::optional<std::string> contents;
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
    problem = "it is not a regular file";
  else
    contents = read_bounded(fd, problem);
  ::close(fd);
  if (!contents) {
    file.problem = "cannot read the drop file \"" + shown + "\": " + problem;
    return file;
  }
  platform::Door32Reading reading = platform::read_door32(*contents);
  if (!reading.drop_file) {
    file.problem = "the drop file \"" + shown + "\" is not a DOOR32.SYS: " + reading.fault;
    return file;
  }
  file.door32 = reading.drop_file;
  return file;
}

std::optional<std::string> connection_problem(const platform::Door32& door32) {
  using platform::CommType;
  // The local terminal has no handle to check; session_from_drop_file then leaves fd at -1, which
  // selects the local console.
  if (door32.comm_type == CommType::kLocal) return std::nullopt;
  const int fd = door32.comm_handle;
  const std::string which = "the drop file's comm handle " + std::to_string(fd);
  // F_GETFD just reads a flag, so the probe changes nothing. It comes before the split by type so
  // that a closed serial handle is reported as closed, not as no terminal.
  if (::fcntl(fd, F_GETFD) < 0) return which + " is not an open descriptor (" + cause(errno) + ")";
  if (door32.comm_type == CommType::kTelnet) {
    if (std::optional<std::string> problem = stream_socket_problem(fd))
      return which + " (comm type 2, telnet) cannot be served: " + *problem;
    return std::nullopt;
  }
  if (!::isatty(fd)) return which + " (comm type 1, serial) is not a terminal";
  return std::nullopt;
}

std::optional<std::string> standard_input_problem() {
  if (std::optional<std::string> problem = stream_socket_problem(STDIN_FILENO))
    return "--telnet serves a caller on standard input, a connected socket as inetd or "
           "systemd's Accept=yes give it, but " +
           *problem;
  return std::nullopt;
}

std::string peer_of(int fd) {
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return "";
  char address[INET6_ADDRSTRLEN] = "";
  int port = 0;
  if (peer.ss_family == AF_INET) {
    auto* in = reinterpret_cast<sockaddr_in*>(&peer);
    ::inet_ntop(AF_INET, &in->sin_addr, address, sizeof address);
    // The port is in network byte order: 23 read unconverted on a little-endian machine would be
    // 5888.
    port = ntohs(in->sin_port);
  } else if (peer.ss_family == AF_INET6) {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&peer);
    ::inet_ntop(AF_INET6, &in6->sin6_addr, address, sizeof address);
    port = ntohs(in6->sin6_port);
  } else {
    // A Unix-domain socket ends here: connected, yet without address and port.
    // session_on_standard_input replaces the empty text, because log_line takes an empty peer for
    // a drop file's caller.
    return "";
  }
  return std::string(address) + " " + std::to_string(port);
}

}  // namespace app
