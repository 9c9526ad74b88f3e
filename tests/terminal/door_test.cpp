// appgen as a door: what it is handed (the drop file, the connection, the inbox, the log) checked
// before anything is drawn, each problem said on standard error with status 2, nothing sent to
// the caller and nothing on standard output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tools/pty/pty_session.h"

namespace {

std::filesystem::path private_directory() {
  // mkdtemp puts the chosen name in place of the XXXXXX inside this very string, so the string
  // must be writable and is itself the path to return. An empty path means that no directory was
  // made.
  std::string pattern = (std::filesystem::temp_directory_path() / "appgen-door-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

// The descriptor number the door gets its connection at, as a board's child inherits it.
constexpr int kHandle = 10;

struct Ended {
  int status = -1;  // -1: it did not end by exit() in time
  std::string out;
  std::string err;
};

class DoorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Close-on-exec on both ends keeps the door from inheriting them by their own numbers. It gets
    // only the copy that run() makes with dup2, which does not carry the flag.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, caller_.data()), 0);
  }
  void TearDown() override {
    for (int fd : caller_) ::close(fd);
    std::filesystem::remove_all(dir_);
  }

  std::filesystem::path write_file(const std::string& name, const std::string& contents) {
    std::filesystem::path path = dir_ / name;
    // The unnamed stream closes at the end of this statement, so the contents are written out
    // before a door is started on the path. A file of the same name is replaced, which lets a loop
    // reuse one name.
    std::ofstream(path, std::ios::binary) << contents;
    return path;
  }

  // A drop file for a telnet caller at kHandle with these lines changed.
  static std::string drop_file(std::vector<std::pair<int, std::string>> changed = {}) {
    std::array<std::string, 11> lines = {"2",     std::to_string(kHandle),
                                         "38400", "Board 1.0",
                                         "12",    "Jo Caller",
                                         "Zed",   "20",
                                         "30",    "1",
                                         "3"};
    // Lines are numbered from 1, as in the door's messages: {9, "-1"} replaces lines[8], the "30".
    // The number must be 1 to 11, as nothing checks it here.
    for (auto& [line, text] : changed) lines[static_cast<std::size_t>(line - 1)] = text;
    std::string contents;
    for (const std::string& line : lines) contents += line + "\r\n";
    return contents;
  }

  // appgen with args, given handle_fd at kHandle (none: -1) and stdin_fd as standard input.
  Ended run(const std::vector<std::string>& args, int handle_fd, int stdin_fd = -1) {
    std::array<int, 2> out{}, err{};
    // The flag closes the child's original pipe ends at exec, leaving it just the copies on
    // standard output and error. Those go when the door exits, and the reads below then see the
    // end of the stream.
    if (::pipe2(out.data(), O_CLOEXEC) != 0 || ::pipe2(err.data(), O_CLOEXEC) != 0) return {};
    std::vector<std::string> words{APPGEN_EXECUTABLE};
    words.insert(words.end(), args.begin(), args.end());
    // These pointers lead into the strings of words, which must not change or move until execv has
    // used them. The list is built before the fork, and execv needs the null at its end.
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      int in = stdin_fd >= 0 ? stdin_fd : ::open("/dev/null", O_RDONLY);
      ::dup2(in, STDIN_FILENO);
      ::dup2(out[1], STDOUT_FILENO);
      ::dup2(err[1], STDERR_FILENO);
      // With -1 nothing is put at kHandle, as for a --telnet run, whose connection is standard
      // input.
      if (handle_fd >= 0) ::dup2(handle_fd, kHandle);
      ::execv(APPGEN_EXECUTABLE, argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    Ended ended;
    // Both streams are watched at once, so a door that fills one pipe is not left blocked while
    // the test waits on the other. into[i] collects what fds[i] delivers.
    std::array<pollfd, 2> fds{{{out[0], POLLIN, 0}, {err[0], POLLIN, 0}}};
    std::array<std::string*, 2> into{&ended.out, &ended.err};
    const auto deadline = ptytest::Clock::now() + ptytest::kPatience;
    int open_streams = 2;
    while (open_streams > 0 && ptytest::Clock::now() < deadline) {
      // The short timeout brings the loop back to its deadline check even when the door says
      // nothing.
      if (::poll(fds.data(), fds.size(), 100) <= 0) continue;
      for (std::size_t i = 0; i < fds.size(); ++i) {
        // Any event counts, not just POLLIN: a stream closed with nothing left in it may report
        // POLLHUP alone, and the read then returns 0.
        if (fds[i].fd < 0 || fds[i].revents == 0) continue;
        char buffer[4096];
        ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
        if (n > 0) {
          into[i]->append(buffer, static_cast<std::size_t>(n));
          continue;
        }
        ::close(fds[i].fd);
        // poll skips a negative descriptor, and the cleanup after the loop does not close it a
        // second time.
        fds[i].fd = -1;
        --open_streams;
      }
    }
    for (pollfd& f : fds)
      if (f.fd >= 0) ::close(f.fd);
    // A stream still open here means the deadline passed. Without the kill the waitpid below could
    // block for good; with it the door ends by a signal, WIFEXITED is false and status stays -1.
    if (open_streams > 0) ::kill(pid, SIGKILL);
    int wstatus = 0;
    if (::waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus))
      ended.status = WEXITSTATUS(wstatus);
    return ended;
  }

  // What the door sent the caller so far.
  std::string sent_to_caller() {
    std::string bytes;
    char buffer[4096];
    ssize_t n;
    // The test holds the door's end open too, so a blocking recv would never see the end of the
    // stream. MSG_DONTWAIT ends the loop once the buffer is empty; run() has already waited for
    // the door, so nothing more is on its way.
    while ((n = ::recv(caller_[1], buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
      bytes.append(buffer, static_cast<std::size_t>(n));
    return bytes;
  }

  std::filesystem::path dir_ = private_directory();
  std::array<int, 2> caller_{-1, -1};  // the door's end, the caller's end
};

struct RefusedCase {
  const char* name;
  std::string drop_file;
  std::string says;  // in the line on standard error
};

TEST_F(DoorTest, AMalformedDropFileIsRefusedBeforeAnythingIsDrawn) {
  // Each case spoils one thing in an otherwise good file or breaks its overall shape. The last
  // keeps handle 10 but calls it serial, and the socket there is no terminal.
  const RefusedCase cases[] = {
      {"empty", "", "the file is empty"},
      {"too few lines", "2\r\n10\r\n", "line 3"},
      {"comm type 3", drop_file({{1, "3"}}), "line 1 (the comm type)"},
      {"handle not a number", drop_file({{2, "ten"}}), "line 2"},
      {"minutes negative", drop_file({{9, "-1"}}), "line 9"},
      {"emulation 9", drop_file({{10, "9"}}), "line 10"},
      {"a twelfth line", drop_file() + "more\r\n", "line 12"},
      {"larger than any drop file", std::string(8192, '1'), "drop file"},
      {"handle not open", drop_file({{2, "99"}}), "comm handle 99 is not an open descriptor"},
      {"serial handle not a terminal", drop_file({{1, "1"}}),
       "(comm type 1, serial) is not a terminal"},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    Ended ended = run({"--door32", write_file("DOOR32.SYS", c.drop_file).string()}, caller_[0]);
    EXPECT_EQ(ended.status, 2);
    EXPECT_EQ(ended.out, "");
    EXPECT_TRUE(ended.err.starts_with("appgen: ")) << ended.err;
    EXPECT_NE(ended.err.find(c.says), std::string::npos) << ended.err;
    // Exactly one newline: the whole complaint is a single line.
    EXPECT_EQ(std::count(ended.err.begin(), ended.err.end(), '\n'), 1) << ended.err;
    EXPECT_EQ(sent_to_caller(), "");
  }
}

TEST_F(DoorTest, WhatIsNoCallersConnectionIsRefused) {
  std::array<int, 2> pipe_ends{};
  ASSERT_EQ(::pipe2(pipe_ends.data(), O_CLOEXEC), 0);
  Ended on_pipe = run({"--door32", write_file("DOOR32.SYS", drop_file()).string()}, pipe_ends[0]);
  EXPECT_EQ(on_pipe.status, 2);
  EXPECT_NE(on_pipe.err.find("(comm type 2, telnet) cannot be served: it is not a socket"),
            std::string::npos)
      << on_pipe.err;
  Ended telnet_on_pipe = run({"--telnet"}, -1, pipe_ends[0]);
  EXPECT_EQ(telnet_on_pipe.status, 2);
  EXPECT_NE(telnet_on_pipe.err.find("--telnet serves a caller on standard input"),
            std::string::npos)
      << telnet_on_pipe.err;
  for (int fd : pipe_ends) ::close(fd);
  // This is a socket, unlike the pipe above, so the refusal has to come from its having no peer.
  int unconnected = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  Ended not_connected = run({"--telnet"}, -1, unconnected);
  ::close(unconnected);
  EXPECT_EQ(not_connected.status, 2);
  EXPECT_NE(not_connected.err.find("it is not connected"), std::string::npos) << not_connected.err;
}

TEST_F(DoorTest, AnInboxOrLogThatCannotBeUsedIsRefused) {
  // The drop file and the connection are good in every case, so the refusal can come only from the
  // added option.
  const std::string door32 = write_file("DOOR32.SYS", drop_file()).string();
  // The link's target does not exist. Opening the log through the link would create it, which the
  // last check of this test rules out.
  std::filesystem::create_symlink(dir_ / "elsewhere.log", dir_ / "link.log");
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--inbox", (dir_ / "missing").string()}, "cannot use the inbox"},
      {{"--log", dir_.string()}, "cannot write the log"},
      {{"--log", (dir_ / "link.log").string()}, "cannot write the log"},
  };
  for (const auto& [extra, says] : cases) {
    SCOPED_TRACE(extra.back());
    std::vector<std::string> args{"--door32", door32};
    args.insert(args.end(), extra.begin(), extra.end());
    Ended ended = run(args, caller_[0]);
    EXPECT_EQ(ended.status, 2);
    EXPECT_EQ(ended.out, "");
    EXPECT_NE(ended.err.find(says), std::string::npos) << ended.err;
    EXPECT_EQ(sent_to_caller(), "");
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ / "elsewhere.log"));
}

// Comm type 1: the serial line's handle a terminal device (here the pseudo-terminal on standard
// input), its modes set raw for the form and given back as found; the screen in code page 437
// as the drop file's ANSI emulation says.
TEST_F(DoorTest, ASerialLineRunsTheFormAndGetsItsModesBack) {
  // Handle 0 is standard input, which the session makes its pseudo-terminal.
  const std::string door32 = write_file("DOOR32.SYS", drop_file({{1, "1"}, {2, "0"}})).string();
  ptytest::PtySession s(
      {.argv = {APPGEN_EXECUTABLE, "--door32", door32, "--inbox", dir_.string()}, .term = "dumb"});
  ASSERT_TRUE(s.wait_for_text("press any key to continue...")) << s.screen_text();
  s.send(" ");
  ASSERT_TRUE(s.wait_for_text("BBS Name:")) << s.screen_text();
  // 0x1c is Ctrl-\, which a terminal in its usual modes turns into SIGQUIT. An ordinary exit with
  // 130 shows that it reached the form as a key.
  s.send("\x1c");
  std::optional<ptytest::ExitStatus> status = s.wait_exit();
  ASSERT_TRUE(status && status->exited);
  EXPECT_EQ(status->code, 130);
  // Compared after the door has exited, since its modes are in force while the form runs.
  EXPECT_TRUE(ptytest::same_modes(s.modes(), s.modes_at_start()));
}

}  // namespace
