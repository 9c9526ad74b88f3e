// The console on a connection it is given rather than the process's terminal: a socket pair (or
// loopback TCP, or pipes), and a terminal device that is not the program's own. The kit and the
// form through open_console_on, the fixed window, a protocol layer's window report, replies and
// escapes, and the peer hanging up in each way, which ends the run as SIGHUP does and never by
// SIGPIPE.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "app/flow.h"
#include "kit/getcstr.h"
#include "platform/console/conio.h"
#include "platform/run/run.h"
#include "platform/terminal/console_endpoint.h"
#include "platform/terminal/filtered_port.h"
#include "platform/terminal/socket_port.h"
#include "platform/terminal/terminal_console.h"
#include "tools/pty/pty_session.h"

namespace {

using namespace std::chrono_literals;
using Millis = std::chrono::milliseconds;
using platform::ConsoleEndpoint;
using platform::TerminalSize;

constexpr Millis kPatience = ptytest::kPatience;

// Two connected ends: the console's and the peer's, the caller's terminal.
class Connection {
 public:
  Connection() {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_) != 0)
      throw std::runtime_error("no socket pair");
  }
  // Loopback TCP, whose peer can reset the connection.
  struct Tcp {};
  explicit Connection(Tcp) {
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    auto* any = reinterpret_cast<sockaddr*>(&address);
    if (listener < 0 || ::bind(listener, any, length) != 0 || ::listen(listener, 1) != 0 ||
        ::getsockname(listener, any, &length) != 0)
      throw std::runtime_error("no loopback listener");
    fds_[1] = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(fds_[1], any, length) != 0) throw std::runtime_error("no loopback connection");
    fds_[0] = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ::close(listener);
  }
  ~Connection() {
    for (int fd : fds_)
      if (fd >= 0) ::close(fd);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  int console_end() const { return fds_[0]; }
  int peer() const { return fds_[1]; }
  void send(std::string_view bytes) const {
    ASSERT_EQ(::write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // What the console sent that the peer has not read yet.
  std::string received() const {
    std::string bytes;
    char buffer[4096];
    pollfd peer{fds_[1], POLLIN, 0};
    while (::poll(&peer, 1, 0) > 0 && (peer.revents & POLLIN)) {
      ssize_t n = ::read(fds_[1], buffer, sizeof buffer);
      if (n <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
  }
  void close_peer() {
    ::close(fds_[1]);
    fds_[1] = -1;
  }
  // The peer goes with a reset rather than an end of file (TCP only).
  void reset_peer() {
    linger at_once{.l_onoff = 1, .l_linger = 0};
    ::setsockopt(fds_[1], SOL_SOCKET, SO_LINGER, &at_once, sizeof at_once);
    close_peer();
  }

 private:
  int fds_[2] = {-1, -1};
};

// The caller's terminal: libvterm at 80x25, its answers to the console's queries sent back.
class PeerTerminal {
 public:
  explicit PeerTerminal(int fd) : fd_(fd), vt_(vterm_new(25, 80)) {
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, &PeerTerminal::on_reply, this);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
  }
  ~PeerTerminal() { vterm_free(vt_); }
  PeerTerminal(const PeerTerminal&) = delete;
  PeerTerminal& operator=(const PeerTerminal&) = delete;

  bool wait_for_text(std::string_view text) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (screen_text().find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      pollfd peer{fd_, POLLIN, 0};
      if (::poll(&peer, 1, 20) <= 0) continue;
      char buffer[4096];
      ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) return false;
      vterm_input_write(vt_, buffer, static_cast<std::size_t>(n));
      vterm_screen_flush_damage(screen_);
    }
    return true;
  }
  std::string row_text(int row) const {
    std::string text;
    for (int col = 0; col < 80; ++col) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell);
      text += cell.chars[0] == 0     ? ' '
              : cell.chars[0] < 0x80 ? static_cast<char>(cell.chars[0])
                                     : '?';
    }
    return text;
  }
  std::string screen_text() const {
    std::string text;
    for (int row = 0; row < 25; ++row) text += row_text(row) + "\n";
    return text;
  }

 private:
  static void on_reply(const char* bytes, std::size_t size, void* self) {
    [[maybe_unused]] ssize_t ignored = ::write(static_cast<PeerTerminal*>(self)->fd_, bytes, size);
  }

  int fd_;
  VTerm* vt_;
  VTermScreen* screen_;
};

std::string ending_text(const platform::RunOutcome& outcome) {
  using Ending = platform::RunOutcome::Ending;
  switch (outcome.ending) {
    case Ending::finished:
      return "finished " + std::to_string(outcome.status);
    case Ending::quit_keys:
      return "quit keys";
    case Ending::signal:
      return "signal " + std::to_string(outcome.signal);
    case Ending::not_started:
      return "not started: " + outcome.problem;
  }
  return "?";
}

// A program on the kit in a child, running body on the endpoint through the run contract; the
// child reports how the run ended, and what body put in `said`, on a pipe.
class ChildRun {
 public:
  // peer: the connection's other end, which the child lets go of, so that the peer's hang-up
  // reaches it.
  ChildRun(const ConsoleEndpoint& endpoint, int peer,
           const std::function<int(std::string& said)>& body,
           const std::filesystem::path& directory = ".") {
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(report[0]);
      ::close(peer);
      std::filesystem::current_path(directory);
      std::string said;
      platform::RunOutcome outcome = platform::run(
          [&] { return platform::open_console_on(endpoint); }, [&] { return body(said); });
      std::string line = ending_text(outcome) + "|" + said;
      [[maybe_unused]] ssize_t ignored = ::write(report[1], line.data(), line.size());
      ::_exit(0);
    }
    ::close(report[1]);
    report_ = report[0];
  }
  ~ChildRun() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(report_);
  }
  ChildRun(const ChildRun&) = delete;
  ChildRun& operator=(const ChildRun&) = delete;

  // How the run ended and what the body said, once the child exited of itself; empty if it
  // did not within the patience, or was killed.
  std::string report() {
    std::string line;
    pollfd in{report_, POLLIN, 0};
    char buffer[512];
    while (::poll(&in, 1, static_cast<int>(kPatience.count())) > 0) {
      ssize_t n = ::read(report_, buffer, sizeof buffer);
      if (n <= 0) break;
      line.append(buffer, static_cast<std::size_t>(n));
    }
    int status = 0;
    if (::waitpid(pid_, &status, 0) == pid_) reaped_ = true;
    if (!WIFEXITED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    return line;
  }

 private:
  pid_t pid_ = -1;
  int report_ = -1;
  bool reaped_ = false;
};

void connection_send(int fd, std::string_view bytes) {
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

ConsoleEndpoint stream_on(int fd, std::string charset = "") {
  return {.input_fd = fd,
          .output_fd = fd,
          .kind = ConsoleEndpoint::Kind::stream,
          .term = "xterm-256color",
          .charset = std::move(charset)};
}

// ---- the kit and the form through the public entry ----

struct TypedName {
  const char* name;
  const char* charset;
  std::string typed;   // before Enter
  std::string stored;  // as the kit keeps it: code page 437
};

class KitOnASocket : public ::testing::TestWithParam<TypedName> {};

TEST_P(KitOnASocket, AFieldReadsWhatThePeerTypesInItsCharacterSet) {
  const TypedName& c = GetParam();
  Connection connection;
  ChildRun child(stream_on(connection.console_end(), c.charset), connection.peer(),
                 [](std::string& said) {
                   char name[31] = "";
                   con::clrscr();
                   con::printf("Name: ");
                   kit::getcstr(30, kit::kExitEnter, 0, 1, 0, name, 1);
                   said = name;
                   return 0;
                 });
  PeerTerminal peer(connection.peer());
  ASSERT_TRUE(peer.wait_for_text("Name:")) << peer.screen_text();
  connection.send(c.typed);
  EXPECT_TRUE(peer.wait_for_text("Name: Caf")) << peer.screen_text();
  connection.send("\r");
  EXPECT_EQ(child.report(), "finished 0|" + c.stored);
}

INSTANTIATE_TEST_SUITE_P(Charsets, KitOnASocket,
                         ::testing::Values(TypedName{"Utf8", "", "Caf\xc3\xa9", "Caf\x82"},
                                           TypedName{"CodePage437", "CP437", "Caf\x82", "Caf\x82"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A terminal device given (a serial line's kind, here a pseudo-terminal that is not the
// program's own): raw while the field is read, its modes as found once the run is over.
TEST(KitOnAGivenTerminal, TheDeviceIsTakenRawAndGivenBackAsFound) {
  int master = -1;
  int slave = -1;
  winsize size{.ws_row = 25, .ws_col = 80, .ws_xpixel = 0, .ws_ypixel = 0};
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, &size), 0);
  termios found{};
  ASSERT_EQ(::tcgetattr(slave, &found), 0);
  ConsoleEndpoint endpoint{.input_fd = slave,
                           .output_fd = slave,
                           .kind = ConsoleEndpoint::Kind::terminal,
                           .term = "xterm-256color"};
  {
    ChildRun child(endpoint, master, [](std::string& said) {
      char name[31] = "";
      con::clrscr();
      con::printf("Name: ");
      kit::getcstr(30, kit::kExitEnter, 0, 1, 0, name, 1);
      said = name;
      return 0;
    });
    PeerTerminal peer(master);
    ASSERT_TRUE(peer.wait_for_text("Name:")) << peer.screen_text();
    termios taken{};
    ASSERT_EQ(::tcgetattr(slave, &taken), 0);
    EXPECT_EQ(taken.c_lflag & (ICANON | ECHO | ISIG), 0u);
    connection_send(master, "Pat\r");
    EXPECT_EQ(child.report(), "finished 0|Pat");
  }
  termios after{};
  ASSERT_EQ(::tcgetattr(slave, &after), 0);
  EXPECT_EQ(after.c_lflag, found.c_lflag);
  EXPECT_EQ(after.c_iflag, found.c_iflag);
  ::close(slave);
  ::close(master);
}

// A caller who hangs up in the middle of a field ends the run as a hang-up: no file written.
TEST(FormOnASocket, AHangUpMidFieldEndsTheRunAsSigHupWithNoFile) {
  ptytest::ScratchDirectory dir;
  Connection connection;
  ChildRun child(
      stream_on(connection.console_end()), connection.peer(),
      [](std::string&) {
        app::Form form;
        return app::run_form(form);
      },
      dir.path());
  PeerTerminal peer(connection.peer());
  ASSERT_TRUE(peer.wait_for_text("press any key")) << peer.screen_text();
  connection.send(" ");
  ASSERT_TRUE(peer.wait_for_text("BBS Name:")) << peer.screen_text();
  connection.send("Night O");
  ASSERT_TRUE(peer.wait_for_text("Night O")) << peer.screen_text();
  connection.close_peer();
  EXPECT_EQ(child.report(), "signal " + std::to_string(SIGHUP) + "|");
  EXPECT_TRUE(dir.entries().empty());
}

// ---- the console on a socket port ----

class FakeSignals : public platform::SignalSource {
 public:
  FakeSignals() {
    if (::pipe2(wake_, O_NONBLOCK | O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
  }
  ~FakeSignals() override {
    ::close(wake_[0]);
    ::close(wake_[1]);
  }
  FakeSignals(const FakeSignals&) = delete;
  FakeSignals& operator=(const FakeSignals&) = delete;
  int wake_fd() const override { return wake_[0]; }
  platform::PendingSignals collect() override {
    char bytes[16];
    while (::read(wake_[0], bytes, sizeof bytes) > 0) {
    }
    platform::PendingSignals taken = pending_;
    pending_ = {};
    return taken;
  }
  void raise(platform::PendingSignals signals) {
    pending_ = signals;
    [[maybe_unused]] ssize_t ignored = ::write(wake_[1], "!", 1);
  }

 private:
  int wake_[2];
  platform::PendingSignals pending_;
};

platform::TerminalCapabilities capabilities() {
  platform::TerminalCapabilities caps;
  caps.clear = "<clear>";
  caps.bell_sound = "<bel>";
  caps.cursor_move = "\x1b[%i%p1%d;%p2%dH";
  return caps;
}

// A protocol of its own, as telnet is: '~' begins a command. "~S" and two bytes report the
// window's rows and columns, answered "~K"; "~~" is a '~' typed; a '~' written is doubled. It
// opens with "~W".
class TildeProtocol : public platform::ByteFilter {
 public:
  std::string opening() override { return "~W"; }
  void incoming(std::string_view bytes, platform::FilteredInput& in) override {
    held_ += bytes;
    std::size_t i = 0;
    for (; i < held_.size(); ++i) {
      if (held_[i] != '~') {
        in.data += held_[i];
      } else if (i + 1 >= held_.size()) {
        break;
      } else if (held_[i + 1] == '~') {
        in.data += '~';
        ++i;
      } else if (held_[i + 1] == 'S') {
        if (i + 3 >= held_.size()) break;
        in.rows = static_cast<unsigned char>(held_[i + 2]);
        in.cols = static_cast<unsigned char>(held_[i + 3]);
        in.replies += "~K";
        i += 3;
      }
    }
    held_.erase(0, i);
  }
  void outgoing(std::string_view data, std::string& out) const override {
    for (char c : data) out += c == '~' ? std::string("~~") : std::string(1, c);
  }

 private:
  std::string held_;
};

class SocketConsoleTest : public ::testing::Test {
 protected:
  // The console on the connection at the stream's default window, under protocol if given.
  void make_console(std::shared_ptr<platform::ByteFilter> protocol = nullptr) {
    connection_.send("\x1b[?62c");  // the answer to the start query, so nothing waits for it
    auto socket = std::make_unique<platform::SocketPort>(
        connection_.console_end(), connection_.console_end(), signals_, TerminalSize{25, 80});
    std::unique_ptr<platform::TerminalPort> port;
    if (protocol) {
      port = std::make_unique<platform::FilteredPort>(
          std::move(socket), std::move(protocol),
          [raw = socket.get()](TerminalSize size) { raw->set_size(size); });
    } else {
      port = std::move(socket);
    }
    console_ = std::make_unique<platform::TerminalConsole>(
        std::move(port), platform::WireOptions{.clock = [this] { return now_; }}, capabilities(),
        platform::KeyDecoder());
  }
  std::string frame() {
    console_->flush();
    return connection_.received();
  }

  Connection connection_;
  FakeSignals signals_;
  std::chrono::nanoseconds now_{0};
  std::unique_ptr<platform::TerminalConsole> console_;
};

// The window is the stream's: the last of 25 rows is drawn, and SIGWINCH, which tells of the
// process's own terminal, redraws nothing.
TEST_F(SocketConsoleTest, TheWindowIs80x25WhateverSigwinchSays) {
  make_console();
  console_->screen().set_cell(24, 0, {'z', 7});
  console_->screen().set_cursor(0, 0);
  const std::string first = frame();
  EXPECT_NE(first.find("\x1b[25;1Hz"), std::string::npos) << first;
  EXPECT_EQ(first.find("Enlarge"), std::string::npos) << first;
  signals_.raise({.resized = true});
  EXPECT_FALSE(console_->key_waiting());
  EXPECT_EQ(connection_.received(), "");
}

// The protocol opens first; its window report is answered, drawn for at once (the notice on a
// window too small, keys held meanwhile), and the key typed with it acts once the window fits;
// its command byte written goes out escaped.
TEST_F(SocketConsoleTest, AProtocolsWindowReportRedrawsAndItsRepliesAndEscapesGoOut) {
  make_console(std::make_shared<TildeProtocol>());
  console_->screen().set_cell(0, 0, {'~', 7});
  const std::string first = frame();
  EXPECT_EQ(first.substr(0, 2), "~W") << first;
  EXPECT_NE(first.find("~~"), std::string::npos) << first;
  connection_.send(std::string("~S") + char(24) + char(80) + "a");
  EXPECT_FALSE(console_->key_waiting()) << "a key acted on a window too small for the form";
  const std::string smaller = connection_.received();
  EXPECT_EQ(smaller.substr(0, 2), "~K") << smaller;
  EXPECT_NE(smaller.find("Enlarge the terminal to at least 80x25 (it is 80x24)."),
            std::string::npos)
      << smaller;
  connection_.send(std::string("~S") + char(25) + char(80) + "~~");
  ASSERT_TRUE(console_->key_waiting());
  EXPECT_EQ(console_->read_key().chr, 'a');
  ASSERT_TRUE(console_->key_waiting());
  EXPECT_EQ(console_->read_key().chr, '~');
}

// A peer that takes no more output still gets the quit keys heard: the write waits for room and
// for what the peer types alike.
TEST_F(SocketConsoleTest, TheQuitKeysLeaveWhileThePeerTakesNoOutput) {
  make_console();
  frame();
  connection_.send("\x1c");  // Ctrl-\ .
  bool left = false;
  int rounds = 0;
  try {
    for (; rounds < 4096; ++rounds) {
      for (int row = 0; row < 25; ++row)
        for (int col = 0; col < 80; ++col)
          console_->screen().set_cell(row, col, {static_cast<std::uint8_t>('a' + rounds % 26), 7});
      console_->flush();
    }
  } catch (const platform::QuitKeysTyped&) {
    left = true;
  }
  EXPECT_TRUE(left);
  EXPECT_GT(connection_.received().size(), 100'000u)
      << "left before output waited, after " << rounds << " frames";
}

// Ctrl-Z has no job control to stop the program on a connection: refused with the bell.
TEST_F(SocketConsoleTest, CtrlZIsRefusedWithTheBell) {
  make_console();
  frame();
  connection_.send(
      "\x1a"
      "b");
  ASSERT_TRUE(console_->key_waiting());
  EXPECT_EQ(console_->read_key().chr, 'b');
  EXPECT_EQ(connection_.received(), "<bel>");
}

struct HangUp {
  const char* name;
  bool tcp;
  std::function<void(Connection&)> hang_up;
  bool while_writing;  // found by a write (the peer reads no more) rather than a read
};

class SocketHangUp : public ::testing::TestWithParam<HangUp> {};

TEST_P(SocketHangUp, EndsTheWaitAsSigHup) {
  const HangUp& c = GetParam();
  std::unique_ptr<Connection> connection =
      c.tcp ? std::make_unique<Connection>(Connection::Tcp{}) : std::make_unique<Connection>();
  connection->send("\x1b[?62c");
  FakeSignals signals;
  platform::TerminalConsole console(
      std::make_unique<platform::SocketPort>(connection->console_end(), connection->console_end(),
                                             signals, TerminalSize{25, 80}),
      {.clock = [] { return std::chrono::nanoseconds{0}; }}, capabilities(),
      platform::KeyDecoder());
  console.flush();
  connection->received();
  c.hang_up(*connection);
  try {
    if (c.while_writing) {
      // More than any socket buffer holds, so that the write meets the peer gone.
      for (int round = 0; round < 64; ++round) {
        for (int row = 0; row < 25; ++row)
          for (int col = 0; col < 80; ++col)
            console.screen().set_cell(row, col, {static_cast<std::uint8_t>('a' + round % 26), 7});
        console.flush();
      }
    } else {
      console.read_key();
    }
    ADD_FAILURE() << "the run went on";
  } catch (const platform::TerminalSignal& signal) {
    EXPECT_EQ(signal.number, SIGHUP);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, SocketHangUp,
    ::testing::Values(HangUp{"EndOfFile", false, [](Connection& c) { c.close_peer(); }, false},
                      HangUp{"Reset", true, [](Connection& c) { c.reset_peer(); }, false},
                      HangUp{"PeerReadsNoMore", false,
                             [](Connection& c) { ::shutdown(c.peer(), SHUT_RD); }, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A write to a peer gone fails as a hang-up, and the process, whose SIGPIPE is as the system
// starts it (ending it), lives on, with no SIGPIPE left pending: on a socket and on a pipe.
TEST(SocketPortTest, AWriteToAPeerGoneRaisesNoSigpipe) {
  for (bool socket : {true, false}) {
    int fds[2];
    ASSERT_EQ(socket ? ::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) : ::pipe(fds), 0);
    const int write_end = socket ? fds[0] : fds[1];
    ::close(socket ? fds[1] : fds[0]);
    const pid_t child = ::fork();
    if (child == 0) {
      ::signal(SIGPIPE, SIG_DFL);
      FakeSignals signals;
      platform::SocketPort port(write_end, write_end, signals, {25, 80});
      port.take();
      std::string_view bytes = "x";
      const bool failed = port.write(bytes, {}) == platform::WriteEnd::kFailed;
      sigset_t pending;
      sigpending(&pending);
      ::_exit(failed && sigismember(&pending, SIGPIPE) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (socket ? "socket: " : "pipe: ") << status;
    ::close(write_end);
  }
}

// ---- what open_console_on refuses ----

struct Refusal {
  const char* name;
  std::function<ConsoleEndpoint(int socket, int pipe_end)> endpoint;
  std::string problem;  // {pipe}: the pipe's descriptor
};

class EndpointRefused : public ::testing::TestWithParam<Refusal> {};

TEST_P(EndpointRefused, SaysWhyAndWritesNothing) {
  const Refusal& c = GetParam();
  Connection connection;
  int pipe_ends[2];
  ASSERT_EQ(::pipe2(pipe_ends, O_CLOEXEC), 0);
  platform::Opened opened =
      platform::open_console_on(c.endpoint(connection.console_end(), pipe_ends[1]));
  EXPECT_EQ(opened.session, nullptr);
  std::string problem = c.problem;
  if (std::size_t at = problem.find("{pipe}"); at != std::string::npos)
    problem.replace(at, 6, std::to_string(pipe_ends[1]));
  EXPECT_EQ(opened.problem, problem);
  EXPECT_EQ(connection.received(), "");
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EndpointRefused,
    ::testing::Values(
        Refusal{"AClosedDescriptor",
                [](int socket, int) {
                  ConsoleEndpoint e = stream_on(socket);
                  e.input_fd = 1000;
                  return e;
                },
                "descriptor 1000 is not open"},
        Refusal{"APipeAsATerminal",
                [](int, int pipe_end) {
                  ConsoleEndpoint e = stream_on(pipe_end);
                  e.kind = ConsoleEndpoint::Kind::terminal;
                  return e;
                },
                "descriptor {pipe} is not a terminal"},
        Refusal{"NoTerminalType",
                [](int socket, int) {
                  ConsoleEndpoint e = stream_on(socket);
                  e.term.clear();
                  return e;
                },
                "no terminal type was given"},
        Refusal{"AnUnknownTerminalType",
                [](int socket, int) {
                  ConsoleEndpoint e = stream_on(socket);
                  e.term = "no-such-terminal";
                  return e;
                },
                "the terminal type \"no-such-terminal\" is not known to terminfo, nor is it one "
                "of the BBS terminal types (syncterm, ansi-bbs, cterm, pcansi, "
                "ansi); give its real type"},
        Refusal{"AnUnknownCharacterSet",
                [](int socket, int) { return stream_on(socket, "NO-SUCH-SET"); },
                "the character set \"NO-SUCH-SET\" (given for the connection) is not one "
                "iconv knows; name cp437, utf-8 or a set such as ISO-8859-1"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
