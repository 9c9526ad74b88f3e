// The whole form as a door over a socket, with no pseudo-terminal: door_launcher starts appgen
// --door32 for each connection, as a board would, and a scripted telnet client plays the caller,
// its screen a terminal emulator with a PC's font. Telnet negotiated and not, the window size,
// 0xFF and both Enters; the caller hanging up at every screen; the limits; two callers of one
// board; --telnet with the socket on standard input.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/door/telnet.h"
#include "tools/pty/cp437_terminal.h"
#include "tools/pty/pty_session.h"

namespace {

using ptytest::Clock;
using ptytest::Millis;
namespace telnet = platform::telnet;

std::filesystem::path private_directory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "appgen-door-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

std::string contents_of(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// What a caller's terminal shows: libvterm behind a code page 437 font.
class CallerScreen {
 public:
  CallerScreen() : vt_(vterm_new(25, 80)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
  }
  ~CallerScreen() { vterm_free(vt_); }
  CallerScreen(const CallerScreen&) = delete;
  CallerScreen& operator=(const CallerScreen&) = delete;

  void show(std::string_view bytes) {
    std::string utf8 = ptytest::cp437_terminal_to_utf8(bytes, ptytest::Cp437Controls::kCterm);
    vterm_input_write(vt_, utf8.data(), utf8.size());
    vterm_screen_flush_damage(screen_);
  }
  std::string text() const {
    std::string all;
    for (int row = 0; row < 25; ++row) {
      for (int col = 0; col < 80; ++col) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell);
        char32_t c = cell.chars[0] == 0 ? U' ' : cell.chars[0];
        if (c < 0x80) {
          all += static_cast<char>(c);
        } else {
          all += '?';
        }
      }
      all += '\n';
    }
    return all;
  }

 private:
  VTerm* vt_;
  VTermScreen* screen_;
};

// How the scripted client speaks.
struct ClientWay {
  const char* name;
  bool negotiates;    // answers the server's options (and reports its window) or ignores them
  std::string enter;  // what its Enter key sends
  std::optional<std::pair<int, int>> window;  // NAWS rows, columns
};

// A telnet client on a connected socket: what the server sends is taken apart into the screen's
// bytes and its commands, which it answers as way says.
class TelnetClient {
 public:
  TelnetClient(int fd, ClientWay way) : fd_(fd), way_(std::move(way)) {}
  ~TelnetClient() { hang_up(); }

  void hang_up() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  // Types text, each 0xFF as IAC IAC, '\r' as the client's Enter.
  void type(std::string_view text) {
    std::string bytes;
    for (char c : text) {
      if (c == '\r') {
        bytes += way_.enter;
      } else {
        bytes += c;
        if (static_cast<unsigned char>(c) == telnet::kIac) bytes += c;
      }
    }
    send_raw(bytes);
  }
  void send_raw(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  // Takes in what comes until text is on the screen; false when it did not come in time or the
  // server closed first.
  bool wait_for_text(std::string_view text, Millis patience = ptytest::kPatience) {
    const auto deadline = Clock::now() + patience;
    while (screen_.text().find(text) == std::string::npos) {
      if (Clock::now() >= deadline || !pump(Millis(50))) {
        if (screen_.text().find(text) != std::string::npos) return true;
        if (closed_ || Clock::now() >= deadline) return false;
      }
    }
    return true;
  }
  // Takes in what comes within wait; false once the server has closed.
  bool pump(Millis wait) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0) return !closed_;
    char buffer[8192];
    ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) {
      closed_ = true;
      return false;
    }
    take({buffer, static_cast<std::size_t>(n)});
    return true;
  }
  // Takes in everything until the server closes.
  bool wait_closed(Millis patience = ptytest::kPatience) {
    const auto deadline = Clock::now() + patience;
    while (!closed_ && Clock::now() < deadline) pump(Millis(50));
    return closed_;
  }

  std::string screen() const { return screen_.text(); }
  const std::string& commands() const { return commands_; }
  const std::string& data() const { return data_; }

 private:
  void take(std::string_view bytes) {
    std::string shown;
    for (char ch : bytes) {
      const auto b = static_cast<unsigned char>(ch);
      if (!pending_.empty()) {
        pending_ += ch;
        if (command_done()) answer();
        continue;
      }
      if (b == telnet::kIac) {
        pending_ = ch;
        continue;
      }
      shown += ch;
    }
    data_ += shown;
    screen_.show(shown);
  }
  bool command_done() {
    const auto second = static_cast<unsigned char>(pending_[1]);
    if (second == telnet::kIac) {  // an escaped 0xFF: the screen's
      data_ += '\xff';
      screen_.show("\xff");
      pending_.clear();
      return false;
    }
    if (second >= telnet::kWill && second <= telnet::kDont) return pending_.size() == 3;
    if (second == telnet::kSb)
      return pending_.size() >= 4 && pending_.ends_with(std::string{'\xff', '\xf0'});
    return true;
  }
  void answer() {
    commands_ += pending_;
    const std::string command = std::move(pending_);
    pending_.clear();
    if (!way_.negotiates || command.size() != 3) return;
    const auto verb = static_cast<unsigned char>(command[1]);
    const auto option = static_cast<unsigned char>(command[2]);
    const char iac = '\xff';
    if (verb == telnet::kDo) {
      const bool agree =
          option == telnet::kBinary || (option == telnet::kWindowSize && way_.window);
      send_raw(std::string{iac, static_cast<char>(agree ? telnet::kWill : telnet::kWont),
                           static_cast<char>(option)});
      if (option == telnet::kWindowSize && way_.window) {
        auto [rows, cols] = *way_.window;
        send_raw(std::string{iac, static_cast<char>(telnet::kSb),
                             static_cast<char>(telnet::kWindowSize), 0, static_cast<char>(cols), 0,
                             static_cast<char>(rows), iac, static_cast<char>(telnet::kSe)});
      }
    } else if (verb == telnet::kWill) {
      const bool agree = option == telnet::kEcho || option == telnet::kSuppressGoAhead ||
                         option == telnet::kBinary;
      send_raw(std::string{iac, static_cast<char>(agree ? telnet::kDo : telnet::kDont),
                           static_cast<char>(option)});
    }
  }

  int fd_;
  ClientWay way_;
  CallerScreen screen_;
  std::string pending_;   // a command begun
  std::string commands_;  // every command the server sent
  std::string data_;      // the screen's bytes
  bool closed_ = false;
};

struct Door {
  pid_t launcher = -1;
  int port = 0;
};

class DoorSocketTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (door_.launcher > 0) {
      ::kill(door_.launcher, SIGKILL);
      ::waitpid(door_.launcher, nullptr, 0);
    }
    std::filesystem::remove_all(dir_);
  }

  // door_launcher for one caller (-1), the door's own options after the inbox and the log.
  void start(std::vector<std::string> door_options = {}, int minutes = 60, int emulation = 1) {
    std::filesystem::create_directory(inbox());
    // What the launcher says goes to a file, read while it lasts, as a board's log would be.
    const std::filesystem::path said_at = dir_ / "launcher.out";
    std::vector<std::string> words{DOOR_LAUNCHER_EXECUTABLE,
                                   "-1",
                                   "-p",
                                   "0",
                                   "-d",
                                   dir_.string(),
                                   "-m",
                                   std::to_string(minutes),
                                   "-e",
                                   std::to_string(emulation),
                                   "--",
                                   APPGEN_EXECUTABLE,
                                   "--inbox",
                                   inbox().string(),
                                   "--log",
                                   log().string()};
    words.insert(words.end(), door_options.begin(), door_options.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    door_.launcher = ::fork();
    if (door_.launcher == 0) {
      int out = ::open(said_at.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(out, STDOUT_FILENO);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    std::string said;
    const auto deadline = Clock::now() + ptytest::kPatience;
    while (!said.ends_with('\n') && Clock::now() < deadline) {
      ::usleep(5000);
      said = contents_of(said_at);
      said = said.substr(0, said.find('\n') == std::string::npos ? 0 : said.find('\n') + 1);
    }
    ASSERT_TRUE(said.starts_with("listening on 127.0.0.1 ")) << said;
    door_.port = std::stoi(said.substr(23));
  }

  int connect_to_door() const {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(door_.port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  }

  // The door's exit status (the launcher ends with it), or -1 when it did not end in patience.
  int door_status(Millis patience = ptytest::kPatience) {
    const auto deadline = Clock::now() + patience;
    int wstatus = 0;
    while (Clock::now() < deadline) {
      pid_t got = ::waitpid(door_.launcher, &wstatus, WNOHANG);
      if (got == door_.launcher) {
        door_.launcher = -1;
        return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
      }
      ::usleep(10000);
    }
    return -1;
  }

  // From the welcome screen to the listing's question: the board's name board, the other
  // answers "b" to "s", hub type 1.
  static void fill_in(TelnetClient& caller, const std::string& board = "a") {
    ASSERT_TRUE(caller.wait_for_text("press any key to continue...")) << caller.screen();
    caller.type(" ");
    ASSERT_TRUE(caller.wait_for_text("BBS Name:")) << caller.screen();
    caller.type(board + "\r");
    for (char answer = 'b'; answer < 'a' + 7; ++answer) caller.type(std::string(1, answer) + "\r");
    ASSERT_TRUE(caller.wait_for_text("press any key...")) << caller.screen();
    caller.type(" ");
    ASSERT_TRUE(caller.wait_for_text("Voice Phone Number:")) << caller.screen();
    for (char answer = 'h'; answer < 'h' + 12; ++answer) caller.type(std::string(1, answer) + "\r");
    ASSERT_TRUE(caller.wait_for_text("press any key...")) << caller.screen();
    caller.type(" ");
    ASSERT_TRUE(caller.wait_for_text("Please choose one:")) << caller.screen();
    caller.type("1\r");
    ASSERT_TRUE(caller.wait_for_text("Please check for the closest HUB")) << caller.screen();
    caller.type(" ");
    ASSERT_TRUE(caller.wait_for_text("Again, thank you")) << caller.screen();
    caller.type(" ");
    ASSERT_TRUE(caller.wait_for_text("Is everything correct (Y/N)?")) << caller.screen();
  }

  static std::string filled_in_line() {
    return "0992,a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p,q,r,s,Local HUB";
  }

  std::filesystem::path inbox() const { return dir_ / "inbox"; }
  std::filesystem::path log() const { return dir_ / "door.log"; }
  std::vector<std::string> inbox_files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(inbox()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::filesystem::path dir_ = private_directory();
  Door door_;
};

const ClientWay kWays[] = {
    {"Negotiating", true, "\r\n", std::pair{25, 80}},
    {"NegotiatingCrNul", true, std::string("\r\0", 2), std::nullopt},
    {"NotNegotiating", false, std::string("\r\0", 2), std::nullopt},
    {"NotNegotiatingCrLf", false, "\r\n", std::nullopt},
};

class WholeFormOverTelnet : public DoorSocketTest,
                            public ::testing::WithParamInterface<ClientWay> {};

// Every screen reaches the caller and every key the door; the file is the form's line, the log
// names who sent it, and the door ends with status 0.
TEST_P(WholeFormOverTelnet, WritesTheCallersApplicationAndLogsIt) {
  start();
  TelnetClient caller(connect_to_door(), GetParam());
  fill_in(caller);
  caller.type("y");
  ASSERT_TRUE(caller.wait_for_text("press any key to exit...")) << caller.screen();
  // The file is whole on disk before the last key is asked for.
  EXPECT_EQ(contents_of(inbox() / "a,.txt"), filled_in_line());
  caller.type(" ");
  EXPECT_TRUE(caller.wait_closed());
  EXPECT_EQ(door_status(), 0);
  EXPECT_EQ(inbox_files(), std::vector<std::string>{"a,.txt"});
  const std::string logged = contents_of(log());
  EXPECT_NE(logged.find(" node 1 handle \"caller1\" record 1: wrote a,.txt\n"), std::string::npos)
      << logged;
  // What the server offered and asked for, whether or not the client answered.
  const std::string& commands = caller.commands();
  for (std::string offer :
       {std::string{'\xff', '\xfb', '\x01'}, std::string{'\xff', '\xfb', '\x03'},
        std::string{'\xff', '\xfd', '\x1f'}})
    EXPECT_NE(commands.find(offer), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Clients, WholeFormOverTelnet, ::testing::ValuesIn(kWays),
                         [](const auto& info) { return std::string(info.param.name); });

// A 0xFF typed (IAC IAC) is the one byte 0xFF, code page 437's non-breaking space, which the
// answer keeps; an Enter as CR NUL is one Enter.
TEST_F(DoorSocketTest, AnEscapedIacIsOneByteOfTheAnswer) {
  start();
  TelnetClient caller(connect_to_door(), kWays[1]);
  fill_in(caller, "Z\xffZ");
  caller.type("y");
  ASSERT_TRUE(caller.wait_for_text("press any key to exit...")) << caller.screen();
  caller.type(" ");
  EXPECT_EQ(door_status(), 0);
  std::vector<std::string> files = inbox_files();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(contents_of(inbox() / files[0]),
            "0992,Z\xffZ,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p,q,r,s,Local HUB");
}

// A window of fewer than 25 rows reported by NAWS gets the notice of the room needed.
TEST_F(DoorSocketTest, AWindowTooSmallGetsTheNotice) {
  start();
  TelnetClient caller(connect_to_door(), {"Small", true, "\r\n", std::pair{24, 80}});
  EXPECT_TRUE(caller.wait_for_text("80x25")) << caller.screen();
  caller.hang_up();
  EXPECT_EQ(door_status(), 3);
}

// The caller hanging up at any screen ends the door within a second with status 3; no file but
// at the last screen, where it is already whole on disk.
TEST_F(DoorSocketTest, AHangUpAtEveryScreenEndsTheDoorWithinASecond) {
  struct Stage {
    const char* screen;
    std::function<void(TelnetClient&)> reach;
    bool file;
  };
  const Stage stages[] = {
      {"welcome", [](TelnetClient& c) { ASSERT_TRUE(c.wait_for_text("press any key")); }, false},
      {"first entry screen",
       [](TelnetClient& c) {
         ASSERT_TRUE(c.wait_for_text("press any key"));
         c.type(" ");
         ASSERT_TRUE(c.wait_for_text("BBS Name:"));
       },
       false},
      {"listing", [](TelnetClient& c) { fill_in(c); }, false},
      {"press any key to exit",
       [](TelnetClient& c) {
         fill_in(c);
         c.type("y");
         ASSERT_TRUE(c.wait_for_text("press any key to exit..."));
       },
       true},
  };
  for (const Stage& stage : stages) {
    SCOPED_TRACE(stage.screen);
    std::filesystem::remove_all(inbox());
    start();
    TelnetClient caller(connect_to_door(), kWays[0]);
    stage.reach(caller);
    caller.hang_up();
    const auto hung_up = Clock::now();
    EXPECT_EQ(door_status(Millis(3000)), 3);
    EXPECT_LT(Clock::now() - hung_up, Millis(1500));
    EXPECT_EQ(inbox_files().size(), stage.file ? 1u : 0u);
  }
  const std::string logged = contents_of(log());
  EXPECT_NE(logged.find("no file: the caller hung up"), std::string::npos) << logged;
  EXPECT_NE(logged.find("wrote a,.txt, then the caller hung up"), std::string::npos) << logged;
}

// No key for --idle, or the drop file's minutes used up, ends the session with one line to the
// caller saying why; where the file is already written, it stays.
TEST_F(DoorSocketTest, TheIdleAndTimeLimitsEndTheSessionSayingWhy) {
  start({"--idle", "0.03"});
  {
    TelnetClient caller(connect_to_door(), kWays[0]);
    EXPECT_TRUE(caller.wait_closed());
    EXPECT_NE(caller.data().find("No key came for 2 seconds"), std::string::npos) << caller.data();
  }
  EXPECT_EQ(door_status(), 4);
  start({}, 0);
  {
    TelnetClient caller(connect_to_door(), kWays[0]);
    EXPECT_TRUE(caller.wait_closed());
    EXPECT_NE(caller.data().find("Your time on the board is up"), std::string::npos)
        << caller.data();
  }
  EXPECT_EQ(door_status(), 5);
  // At "press any key to exit..." the file is written: the log says so as well.
  start({"--idle", "0.03"});
  {
    TelnetClient caller(connect_to_door(), kWays[0]);
    fill_in(caller);
    caller.type("y");
    EXPECT_TRUE(caller.wait_closed());
  }
  EXPECT_EQ(door_status(), 4);
  EXPECT_EQ(contents_of(inbox() / "a,.txt"), filled_in_line());
  const std::string logged = contents_of(log());
  EXPECT_NE(logged.find("wrote a,.txt, then no key for 2 seconds"), std::string::npos) << logged;
  EXPECT_NE(logged.find("no file: no key for 2 seconds"), std::string::npos) << logged;
  EXPECT_NE(logged.find("no file: the caller's time was up"), std::string::npos) << logged;
}

// Two callers of one board: the second's file gets the next free name, the first's stays.
TEST_F(DoorSocketTest, TwoCallersOfTheSameBoardKeepBothApplications) {
  for (int caller_number = 0; caller_number < 2; ++caller_number) {
    start();
    TelnetClient caller(connect_to_door(), kWays[0]);
    fill_in(caller);
    caller.type("y");
    ASSERT_TRUE(caller.wait_for_text("press any key to exit...")) << caller.screen();
    caller.type(" ");
    EXPECT_EQ(door_status(), 0);
  }
  EXPECT_EQ(inbox_files(), (std::vector<std::string>{"a,.txt", "a,~1.txt"}));
  EXPECT_EQ(contents_of(inbox() / "a,.txt"), filled_in_line());
  EXPECT_EQ(contents_of(inbox() / "a,~1.txt"), filled_in_line());
  EXPECT_NE(contents_of(log()).find("wrote a,~1.txt (a,.txt was taken)"), std::string::npos);
}

// --telnet: the caller's socket on standard input and output, as inetd hands it over.
TEST_F(DoorSocketTest, TelnetOnStandardInputServesTheCaller) {
  std::filesystem::create_directory(inbox());
  std::array<int, 2> pair{};
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair.data()), 0);
  const pid_t door = ::fork();
  if (door == 0) {
    ::dup2(pair[0], STDIN_FILENO);
    ::dup2(pair[0], STDOUT_FILENO);
    ::execl(APPGEN_EXECUTABLE, APPGEN_EXECUTABLE, "--telnet", "--inbox", inbox().c_str(), "--log",
            log().c_str(), nullptr);
    ::_exit(127);
  }
  ::close(pair[0]);
  {
    TelnetClient caller(pair[1], kWays[0]);
    fill_in(caller);
    caller.type("y");
    ASSERT_TRUE(caller.wait_for_text("press any key to exit...")) << caller.screen();
    caller.type(" ");
    EXPECT_TRUE(caller.wait_closed());
  }
  int wstatus = 0;
  ASSERT_EQ(::waitpid(door, &wstatus, 0), door);
  EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0);
  EXPECT_EQ(contents_of(inbox() / "a,.txt"), filled_in_line());
  EXPECT_NE(contents_of(log()).find(": wrote a,.txt\n"), std::string::npos) << contents_of(log());
}

// Through a real telnet client (inetutils telnet, which negotiates its window and terminal
// type) in tmux: the screens come, keys go, and the quit key ends the door.
TEST_F(DoorSocketTest, ARealTelnetClientInsideTmuxRunsTheForm) {
  for (const char* needed : {"/usr/bin/telnet", "/usr/bin/tmux"})
    if (::access(needed, X_OK) != 0) GTEST_SKIP() << needed << " is not installed";
  start({}, 60, 0);
  const std::string socket = (dir_ / "tmux").string();
  {
    ptytest::PtySession s({.argv = {"/usr/bin/tmux", "-S", socket, "-f", "/dev/null", "new-session",
                                    "/usr/bin/telnet", "127.0.0.1", std::to_string(door_.port)},
                           .rows = 26});
    ASSERT_TRUE(s.wait_for_text("press any key to continue...")) << s.screen_text();
    EXPECT_TRUE(s.wait_for_text("Quillmesh")) << s.screen_text();
    s.send(" ");
    ASSERT_TRUE(s.wait_for_text("BBS Name:")) << s.screen_text();
    s.send("\x1c");
    EXPECT_EQ(door_status(), 130);
  }
  std::string kill = "/usr/bin/tmux -S " + socket + " kill-server 2>/dev/null";
  [[maybe_unused]] int ignored = std::system(kill.c_str());
  EXPECT_NE(contents_of(log()).find("no file: left with the quit keys"), std::string::npos);
}

}  // namespace
