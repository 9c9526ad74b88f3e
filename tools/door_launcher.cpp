// door_launcher: what BBS software does for a door, for a sysop's test without a BBS. It listens
// on a loopback port and, for each connection, writes a DOOR32.SYS naming the connection's
// descriptor (comm type 2, telnet) in a directory of the node's own and starts the door with
// --door32 on it, as many at once as callers come.
//
//   door_launcher [-p PORT] [-m MINUTES] [-e EMULATION] [-d DIR] [-1] -- DOOR [ARGS...]
//
// -p the port (2323; 0: any free one), -m the minutes the caller has left (60), -e the
// emulation (1, ANSI), -d where each node's directory goes (the current one), -1 serves one
// connection and ends with the door's exit status. It says "listening on 127.0.0.1 PORT" once it
// listens, and for each caller which node and drop file it gave them.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Settings {
  int port = 2323;
  int minutes = 60;
  int emulation = 1;
  std::filesystem::path dir = ".";
  bool once = false;
  std::vector<char*> door;  // the door's command, null-ended
};

[[noreturn]] void usage() {
  std::fprintf(stderr,
               "usage: door_launcher [-p PORT] [-m MINUTES] [-e EMULATION] [-d DIR] [-1] -- "
               "DOOR [ARGS...]\n");
  std::exit(2);
}

Settings read_settings(int argc, char** argv) {
  Settings settings;
  int option;
  while ((option = ::getopt(argc, argv, "p:m:e:d:1")) != -1) {
    switch (option) {
      case 'p':
        settings.port = std::atoi(optarg);
        break;
      case 'm':
        settings.minutes = std::atoi(optarg);
        break;
      case 'e':
        settings.emulation = std::atoi(optarg);
        break;
      case 'd':
        settings.dir = optarg;
        break;
      case '1':
        settings.once = true;
        break;
      default:
        usage();
    }
  }
  if (optind >= argc) usage();
  settings.door.assign(argv + optind, argv + argc);
  settings.door.push_back(nullptr);
  return settings;
}

int listen_on_loopback(int& port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  socklen_t length = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(fd, 64) != 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length)) {
    std::perror("door_launcher: cannot listen");
    std::exit(1);
  }
  port = ntohs(address.sin_port);
  return fd;
}

// The drop file for node, its connection at handle, as a board writes it: CR LF ended.
std::filesystem::path write_drop_file(const Settings& settings, int node, int handle) {
  std::filesystem::path dir = settings.dir / ("node" + std::to_string(node));
  std::filesystem::create_directories(dir);
  std::filesystem::path path = dir / "DOOR32.SYS";
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  for (const std::string& line :
       {std::string("2"), std::to_string(handle), std::string("38400"),
        std::string("door_launcher 1.0"), std::to_string(node), std::string("Test Caller"),
        "caller" + std::to_string(node), std::string("20"), std::to_string(settings.minutes),
        std::to_string(settings.emulation), std::to_string(node)})
    file << line << "\r\n";
  return path;
}

// The door for one caller, its connection kept open across the exec (the board's children
// inherit it so).
pid_t start_door(const Settings& settings, int node, int connection) {
  const std::filesystem::path drop_file = write_drop_file(settings, node, connection);
  std::printf("node %d: %s\n", node, drop_file.c_str());
  std::fflush(stdout);
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  ::fcntl(connection, F_SETFD, 0);
  ::signal(SIGPIPE, SIG_DFL);
  std::vector<char*> argv;
  argv.push_back(settings.door[0]);
  std::string option = "--door32=" + drop_file.string();
  argv.push_back(option.data());
  argv.insert(argv.end(), settings.door.begin() + 1, settings.door.end());
  ::execvp(argv[0], argv.data());
  std::perror("door_launcher: cannot start the door");
  ::_exit(127);
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings = read_settings(argc, argv);
  // Whoever reads what it says may stop reading; the doors must not stop with it.
  ::signal(SIGPIPE, SIG_IGN);
  int port = settings.port;
  const int listener = listen_on_loopback(port);
  std::printf("listening on 127.0.0.1 %d\n", port);
  std::fflush(stdout);
  if (!settings.once) {
    struct sigaction reap {};
    reap.sa_handler = SIG_DFL;
    reap.sa_flags = SA_NOCLDWAIT;
    ::sigaction(SIGCHLD, &reap, nullptr);
  }
  for (int node = 1;; ++node) {
    int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      std::perror("door_launcher: accept");
      return 1;
    }
    const pid_t door = start_door(settings, node, connection);
    ::close(connection);
    if (!settings.once) continue;
    int status = 0;
    if (door < 0 || ::waitpid(door, &status, 0) != door) return 1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
}
