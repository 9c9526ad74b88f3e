// A protocol layer between a console's connection and the console (telnet on a socket): what
// comes in is split into the bytes the terminal typed and the replies the protocol owes the
// peer; what goes out is escaped as the protocol wants it. The console never sees the
// protocol's own bytes. Given to open_console_on (console_endpoint.h) with the connection.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// What a protocol made of bytes that came from the peer.
struct FilteredInput {
  std::string data;     // what the terminal typed, for the console
  std::string replies;  // what the protocol answers the peer, as it goes out (escaped already)
  // The window size the peer reported last among the bytes, or 0 and 0 where it reported none.
  int rows = 0;
  int cols = 0;
};

class ByteFilter {
 public:
  virtual ~ByteFilter() = default;
  // What goes to the peer before anything else, once the connection is taken (the options the
  // protocol offers and asks for).
  virtual std::string opening() { return {}; }
  // Appends to in what bytes, as they came from the peer, carry. The protocol keeps what a
  // command cut off at the end of bytes began until the next call, bounded.
  virtual void incoming(std::string_view bytes, FilteredInput& in) = 0;
  // Appends data, escaped for the peer, to out. Each call stands on its own, so that any part
  // of the console's output (the bytes a crash writes too) can be escaped whenever it goes.
  virtual void outgoing(std::string_view data, std::string& out) const = 0;
};

}  // namespace platform
