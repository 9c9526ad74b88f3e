// What a door is handed, checked before anything is drawn: the drop file, read with a bound, and
// the descriptor it names, or the socket inetd or systemd give on standard input. Each problem is
// one sentence for standard error.
#pragma once

#include <optional>
#include <string>

#include "platform/door/door32.h"

namespace app {

// The drop file at path, or why it cannot be taken (not a readable regular file, larger than any
// drop file, or a line at fault).
struct DropFile {
  std::optional<platform::Door32> door32;
  std::string problem;
};
DropFile read_drop_file(const std::string& path);

// Why the drop file's connection cannot be served: its handle no open descriptor, or not of its
// comm type's kind (a stream socket for telnet, a terminal for a serial line). None when it can.
std::optional<std::string> connection_problem(const platform::Door32& door32);

// Why standard input cannot be served as a caller's telnet connection (--telnet): it is no
// connected stream socket. None when it can.
std::optional<std::string> standard_input_problem();

// The peer of a connected socket as "address port", or "" where it has none to tell.
std::string peer_of(int fd);

}  // namespace app
