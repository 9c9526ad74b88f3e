// The ordinary user of the tests on a POSIX system: nobody when the tests run as root.
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include "tests/console_fixture.h"

int run_as_ordinary_user(const std::function<int()>& body,
                         const std::vector<unsigned>& supplementary_groups) {
  const std::vector<gid_t> groups(supplementary_groups.begin(), supplementary_groups.end());
  // Output still buffered at the fork would exist in both processes and could be written twice.
  std::fflush(nullptr);
  pid_t child = ::fork();
  if (child == 0) {
    // Groups change before the user, because after setuid the process no longer has root's right
    // to change them. Without root, the body runs as the current user.
    if (::geteuid() == 0 && (::setgroups(groups.size(), groups.data()) != 0 ||
                             ::setgid(kOrdinaryId) != 0 || ::setuid(kOrdinaryId) != 0))
      ::_exit(255);
    ::_exit(body() & 0xFF);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  // Status 255 stands for a failed switch of user, which leaves 0 to 254 for the body's own
  // results.
  return WEXITSTATUS(status) == 255 ? -1 : WEXITSTATUS(status);
}

void give_to_ordinary_user(const std::filesystem::path& path) {
  if (::geteuid() == 0 && ::chown(path.c_str(), kOrdinaryId, kOrdinaryId) != 0)
    throw std::runtime_error("cannot give " + path.string() + " to nobody");
}
