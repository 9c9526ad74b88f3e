#include "app/door_connection.h"

#include <sys/socket.h>

#include <cstdlib>
#include <string_view>
#include <utility>

#include "platform/door/telnet.h"
#include "platform/terminal/byte_filter.h"
#include "platform/terminal/console_endpoint.h"

namespace app {

namespace {

// The quit key, for a telnet interrupt (IP, BRK, ABORT): the caller asked to stop.
constexpr char kQuitKey = '\x1c';

class TelnetFilter final : public platform::ByteFilter {
 public:
  explicit TelnetFilter(std::function<void()> key_came) : key_came_(std::move(key_came)) {}

  std::string opening() override { return session_.open(); }

  void incoming(std::string_view bytes, platform::FilteredInput& in) override {
    platform::TelnetInput got = session_.feed(bytes);
    in.data += got.data;
    if (got.interrupt) in.data += kQuitKey;
    in.replies += got.replies;
    if (got.window_size) {
      in.rows = got.window_size->rows;
      in.cols = got.window_size->columns;
    }
    if (!got.data.empty() || got.interrupt) key_came_();
  }

  void outgoing(std::string_view data, std::string& out) const override {
    out += platform::telnet_escape(data, session_.sends_binary());
  }

 private:
  platform::TelnetSession session_;
  std::function<void()> key_came_;
};

// The caller's bytes as they are, each read told as keys.
class KeyWatch final : public platform::ByteFilter {
 public:
  explicit KeyWatch(std::function<void()> key_came) : key_came_(std::move(key_came)) {}

  void incoming(std::string_view bytes, platform::FilteredInput& in) override {
    in.data += bytes;
    if (!bytes.empty()) key_came_();
  }
  void outgoing(std::string_view data, std::string& out) const override { out += data; }

 private:
  std::function<void()> key_came_;
};

// The character set the caller's terminal shows: code page 437 on an ANSI terminal unless
// APPGEN_CHARSET names another, ASCII where the board says it shows no more.
std::string charset_of(const Connection& connection) {
  if (connection.ascii) return "ASCII";
  const char* named = std::getenv("APPGEN_CHARSET");
  return named != nullptr && *named != '\0' ? named : "cp437";
}

}  // namespace

platform::Opened open_on_connection(const Connection& connection, std::function<void()> key_came) {
  using Kind = platform::ConsoleEndpoint::Kind;
  if (!connection.serial) {
    // A Synch's urgent IAC stays in the stream, where the telnet parser takes it.
    int yes = 1;
    ::setsockopt(connection.fd, SOL_SOCKET, SO_OOBINLINE, &yes, sizeof yes);
  }
  platform::ConsoleEndpoint endpoint;
  endpoint.input_fd = connection.fd;
  endpoint.output_fd = connection.fd;
  endpoint.kind = connection.serial ? Kind::terminal : Kind::stream;
  endpoint.term = "ansi-bbs";
  endpoint.charset = charset_of(connection);
  if (connection.telnet)
    endpoint.filter = std::make_shared<TelnetFilter>(std::move(key_came));
  else
    endpoint.filter = std::make_shared<KeyWatch>(std::move(key_came));
  return platform::open_console_on(endpoint);
}

}  // namespace app
