// A console on a connection the program was given: a socket a BBS handed it, a serial line, a
// pseudo-terminal, rather than the process's own terminal (open_console). The program runs on it
// as on the terminal, through the run contract:
//
//   platform::ConsoleEndpoint caller{.input_fd = socket, .output_fd = socket,
//                                    .kind = platform::ConsoleEndpoint::Kind::stream,
//                                    .term = "ansi", .charset = "CP437"};
//   platform::RunOutcome outcome =
//       platform::run([&] { return platform::open_console_on(caller); }, body);
//
// The caller hanging up (end of file, a reset, a write refused) ends the run as SIGHUP does
// (RunOutcome::Ending::signal, SIGHUP); a write to a connection gone never raises SIGPIPE.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/api.h"
#include "platform/run/run.h"
#include "platform/terminal/byte_filter.h"

namespace platform {

struct ConsoleEndpoint {
  enum class Kind : std::uint8_t {
    // A terminal device (a serial line, a pseudo-terminal): its modes set raw and its descriptor
    // flags changed while the console runs, and given back as found, by a crash too. Where it is
    // the process's controlling terminal, resizes and job control act as on open_console's.
    terminal,
    // Anything else: a connected socket, a pair of pipes. No modes, no job control (Ctrl-Z is
    // refused with the bell); the window is rows x cols until the protocol reports another.
    stream,
  };
  // The connection's two directions, the same descriptor for a socket. They stay the program's:
  // the console does not close them.
  int input_fd = -1;
  int output_fd = -1;
  Kind kind = Kind::stream;
  std::string term{};     // the terminal's type as terminfo names it (what TERM would say)
  std::string charset{};  // the terminal's character set: empty or "UTF-8", else one iconv knows
  int rows = 25;          // a stream's window
  int cols = 80;
  // The protocol spoken on the connection (telnet), or none: its bytes as they are.
  std::shared_ptr<ByteFilter> filter{};
};

// The console on the endpoint, or why it cannot be opened (a descriptor not open or of the
// other kind, a terminal type terminfo does not know, a character set iconv does not know, a
// terminal device smaller than 80x25). Lacking descriptors or memory throws std::system_error.
APPGEN_API Opened open_console_on(const ConsoleEndpoint& endpoint);

}  // namespace platform
