// The door's first frame over loopback telnet against the local program's in a pseudo-terminal,
// and many callers at once against one: each caller's time to the first frame and the memory of
// its process. Prints figures; run by hand in a release build:
//   build/bench/bench/door_bench [callers]
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tools/pty/pty_session.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kFirstFrameText = "press any key to continue...";
constexpr int kRuns = 15;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The figure's verdict against its target ratio.
const char* verdict(double ratio, double target) {
  return ratio <= target ? "PASS" : "MISS";
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::optional<double> local_first_frame_ms() {
  ptytest::PtySession s({.argv = {APPGEN_EXECUTABLE}, .term = "ansi"});
  if (!s.wait_for_text(kFirstFrameText)) return std::nullopt;
  const double ms =
      std::chrono::duration<double, std::milli>(s.last_output_at() - s.started()).count();
  s.send("\x1c");
  s.wait_exit();
  return ms;
}

struct Launcher {
  pid_t pid = -1;
  int port = 0;
};

Launcher start_launcher(const std::filesystem::path& dir) {
  std::array<int, 2> out{};
  if (::pipe(out.data()) != 0) std::exit(1);
  Launcher launcher;
  launcher.pid = ::fork();
  if (launcher.pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::execl(DOOR_LAUNCHER_EXECUTABLE, DOOR_LAUNCHER_EXECUTABLE, "-p", "0", "-d", dir.c_str(), "--",
            APPGEN_EXECUTABLE, "--inbox", dir.c_str(), nullptr);
    ::_exit(127);
  }
  ::close(out[1]);
  std::string said;
  char c;
  while (!said.ends_with('\n') && ::read(out[0], &c, 1) == 1) said += c;
  launcher.port = std::stoi(said.substr(23));
  // The launcher's lines for each caller are not read again: they go nowhere.
  ::close(out[0]);
  return launcher;
}

int connect_to(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return -1;
  return fd;
}

// A caller that negotiates nothing: the screen's bytes, IAC commands left out.
struct Caller {
  int fd = -1;
  Clock::time_point connected;
  std::string data;
  std::optional<double> first_frame_ms;
  int iac_left = 0;

  void take(const char* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      if (iac_left > 0) {
        --iac_left;
        continue;
      }
      if (b == 0xFF) {
        iac_left = 2;
        continue;
      }
      data += bytes[i];
    }
    if (!first_frame_ms && data.find(kFirstFrameText) != std::string::npos)
      first_frame_ms = ms_since(connected);
  }
};

// One door started as a board starts it, timed as the local program is: from its exec (held
// until the caller is connected and the drop file written) to the first frame on the caller's
// side of a loopback telnet connection.
std::optional<double> door_first_frame_ms(const std::filesystem::path& dir) {
  int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listener, 1) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return std::nullopt;
  Caller caller;
  caller.fd = connect_to(ntohs(address.sin_port));
  const int connection = ::accept4(listener, nullptr, nullptr, 0);
  ::close(listener);
  const std::filesystem::path drop_file = dir / "DOOR32.SYS";
  {
    std::ofstream file(drop_file, std::ios::binary | std::ios::trunc);
    file << "2\r\n"
         << connection << "\r\n38400\r\nbench\r\n1\r\nBench\r\nbench\r\n20\r\n60\r\n1\r\n1\r\n";
  }
  std::array<int, 2> go{};
  if (::pipe(go.data()) != 0) return std::nullopt;
  const pid_t door = ::fork();
  if (door == 0) {
    char c;
    ::close(go[1]);
    if (::read(go[0], &c, 1) != 1) ::_exit(127);
    const std::string option = "--door32=" + drop_file.string();
    ::execl(APPGEN_EXECUTABLE, APPGEN_EXECUTABLE, option.c_str(), "--inbox", dir.c_str(), nullptr);
    ::_exit(127);
  }
  ::close(connection);
  ::close(go[0]);
  caller.connected = Clock::now();
  [[maybe_unused]] ssize_t sent = ::write(go[1], "g", 1);
  ::close(go[1]);
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (!caller.first_frame_ms && Clock::now() < deadline) {
    pollfd p{caller.fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buffer[8192];
    ssize_t n = ::read(caller.fd, buffer, sizeof buffer);
    if (n <= 0) break;
    caller.take(buffer, static_cast<std::size_t>(n));
  }
  ::close(caller.fd);
  ::waitpid(door, nullptr, 0);
  return caller.first_frame_ms;
}

// callers connect at once; each one's time to the first frame.
std::vector<Caller> call_at_once(int port, int callers) {
  std::vector<Caller> all(static_cast<std::size_t>(callers));
  for (Caller& c : all) {
    c.connected = Clock::now();
    c.fd = connect_to(port);
  }
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (Clock::now() < deadline &&
         std::any_of(all.begin(), all.end(), [](const Caller& c) { return !c.first_frame_ms; })) {
    std::vector<pollfd> fds;
    for (Caller& c : all) fds.push_back({c.fd, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), 100) <= 0) continue;
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (!(fds[i].revents & POLLIN)) continue;
      char buffer[8192];
      ssize_t n = ::read(all[i].fd, buffer, sizeof buffer);
      if (n > 0) all[i].take(buffer, static_cast<std::size_t>(n));
    }
  }
  return all;
}

// The resident memory of each door the launcher runs now, in KiB.
std::vector<double> doors_memory_kib(pid_t launcher) {
  std::vector<double> kib;
  std::ifstream children("/proc/" + std::to_string(launcher) + "/task/" + std::to_string(launcher) +
                         "/children");
  pid_t door;
  while (children >> door) {
    std::ifstream status("/proc/" + std::to_string(door) + "/status");
    std::string line;
    while (std::getline(status, line))
      if (line.starts_with("VmRSS:")) kib.push_back(std::atof(line.c_str() + 6));
  }
  return kib;
}

void hang_up(std::vector<Caller>& callers);

// The peak resident memory of each door the launcher runs now, in KiB.
std::vector<double> doors_peak_kib(pid_t launcher) {
  std::vector<double> kib;
  std::ifstream children("/proc/" + std::to_string(launcher) + "/task/" + std::to_string(launcher) +
                         "/children");
  pid_t door;
  while (children >> door) {
    std::ifstream status("/proc/" + std::to_string(door) + "/status");
    std::string line;
    while (std::getline(status, line))
      if (line.starts_with("VmHWM:")) kib.push_back(std::atof(line.c_str() + 6));
  }
  return kib;
}

// A caller that floods the door: typed bytes, then a subnegotiation that never ends, as fast as
// the door takes them, for the seconds given. The door's peak memory then.
std::optional<double> flooded_peak_kib(int port, pid_t launcher, int seconds) {
  std::vector<Caller> flood = call_at_once(port, 1);
  const std::string typed(64 * 1024, 'x');
  std::string endless = {'\xff', '\xfa', '\x1f'};
  endless += std::string(64 * 1024, '\x01');
  const auto until = Clock::now() + std::chrono::seconds(seconds);
  while (Clock::now() < until) {
    const std::string& bytes =
        Clock::now() < until - std::chrono::seconds(seconds) / 2 ? typed : endless;
    if (::send(flood[0].fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0) {
      pollfd p{flood[0].fd, POLLIN | POLLOUT, 0};
      ::poll(&p, 1, 10);
      char sink[65536];
      while (::recv(flood[0].fd, sink, sizeof sink, MSG_DONTWAIT) > 0) {
      }
    }
  }
  std::vector<double> peak = doors_peak_kib(launcher);
  hang_up(flood);
  if (peak.empty()) return std::nullopt;
  return peak[0];
}

void hang_up(std::vector<Caller>& callers) {
  for (Caller& c : callers) ::close(c.fd);
  ::usleep(300000);
}

}  // namespace

int main(int argc, char** argv) {
  const int many = argc > 1 ? std::atoi(argv[1]) : 20;
  ::signal(SIGPIPE, SIG_IGN);
  std::string pattern = (std::filesystem::temp_directory_path() / "door-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  const std::filesystem::path dir = pattern;

  std::vector<double> local;
  for (int i = 0; i < kRuns; ++i)
    if (std::optional<double> ms = local_first_frame_ms()) local.push_back(*ms);

  std::vector<double> door;
  for (int i = 0; i < kRuns; ++i)
    if (std::optional<double> ms = door_first_frame_ms(dir)) door.push_back(*ms);

  Launcher launcher = start_launcher(dir);
  std::vector<double> one_frame, one_memory;
  for (int i = 0; i < kRuns; ++i) {
    std::vector<Caller> one = call_at_once(launcher.port, 1);
    if (one[0].first_frame_ms) one_frame.push_back(*one[0].first_frame_ms);
    for (double kib : doors_memory_kib(launcher.pid)) one_memory.push_back(kib);
    hang_up(one);
  }
  std::vector<Caller> crowd = call_at_once(launcher.port, many);
  std::vector<double> crowd_frame;
  for (const Caller& c : crowd)
    if (c.first_frame_ms) crowd_frame.push_back(*c.first_frame_ms);
  std::vector<double> crowd_memory = doors_memory_kib(launcher.pid);
  hang_up(crowd);
  std::optional<double> flooded = flooded_peak_kib(launcher.port, launcher.pid, 4);
  ::kill(launcher.pid, SIGTERM);
  ::waitpid(launcher.pid, nullptr, 0);
  std::filesystem::remove_all(dir);

  constexpr double kTarget = 1.2;
  const double door_ratio = median(door) / std::max(median(local), 1e-9);
  const double crowd_ratio = median(crowd_frame) / std::max(median(one_frame), 1e-9);
  const double memory_ratio = median(crowd_memory) / std::max(median(one_memory), 1.0);
  std::printf("first frame, median of %d (ms)\n", kRuns);
  std::printf("  local program in a pseudo-terminal            %8.2f\n", median(local));
  std::printf(
      "  door over loopback telnet, from its exec      %8.2f  %.2fx the local, target %.1fx %s\n",
      median(door), door_ratio, kTarget, verdict(door_ratio, kTarget));
  std::printf("  door through door_launcher, one caller        %8.2f  (from the connect)\n",
              median(one_frame));
  std::printf(
      "  %3d callers at once through it (median)       %8.2f  %.2fx one caller, target %.1fx %s "
      "(%zu drawn)\n",
      many, median(crowd_frame), crowd_ratio, kTarget, verdict(crowd_ratio, kTarget),
      crowd_frame.size());
  if (!crowd_frame.empty())
    std::printf("  %3d callers at once (slowest)                 %8.2f\n", many,
                *std::max_element(crowd_frame.begin(), crowd_frame.end()));
  std::printf("memory per caller, resident (KiB)\n");
  std::printf("  one caller                                    %8.0f\n", median(one_memory));
  std::printf(
      "  %3d callers at once (median)                  %8.0f  %.2fx one caller, target %.1fx %s "
      "(%zu processes)\n",
      many, median(crowd_memory), memory_ratio, kTarget, verdict(memory_ratio, kTarget),
      crowd_memory.size());
  std::printf(
      "  a caller flooding for 4 s, its door's peak    %8.0f  %.2fx one caller's resident\n",
      flooded.value_or(0), flooded.value_or(0) / std::max(median(one_memory), 1.0));
  return 0;
}
