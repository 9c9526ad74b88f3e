// The caller's connection as the console's port sees it: telnet spoken on it (the server's side,
// platform::TelnetSession) or its bytes as they are, and each key the caller types told to the
// session's limits.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/run/run.h"

namespace app {

struct Connection {
  int fd = -1;
  bool serial = false;  // a terminal device, else a socket
  bool telnet = false;  // telnet is spoken on it
  bool ascii = false;   // the caller's terminal shows ASCII only (emulation 0)
};

// The console on the connection. key_came is called whenever the caller typed something.
platform::Opened open_on_connection(const Connection& connection, std::function<void()> key_came);

}  // namespace app
