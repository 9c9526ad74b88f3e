/*
 * Trims console rows for comparison and runs test code in a forked child without root's rights,
 * handing its result back as the exit status.
 */
#include "tests/console_fixture.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

std::string ConsoleTest::trimmed_row(int r) const {
  std::string row = vc.row(r);
  // In a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so everything is erased.
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

int run_as_ordinary_user(const std::function<int()>& body) {
  // Output still buffered would be copied into the child by fork and could appear twice.
  std::fflush(nullptr);
  pid_t child = ::fork();
  if (child == 0) {
    // The user changes last, since without root the group calls would fail.
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kOrdinaryId) != 0 || ::setuid(kOrdinaryId) != 0))
      ::_exit(255);
    ::_exit(body() & 0xFF);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status) == 255 ? -1 : WEXITSTATUS(status);
}

void give_to_ordinary_user(const std::filesystem::path& path) {
  if (::geteuid() == 0 && ::chown(path.c_str(), kOrdinaryId, kOrdinaryId) != 0)
    throw std::runtime_error("cannot give " + path.string() + " to nobody");
}
