// The ordinary user of the tests on Windows: the user running them, as for a POSIX user other
// than root, so the body runs in this process and nothing changes owner.
#include "tests/console_fixture.h"

int run_as_ordinary_user(const std::function<int()>& body, const std::vector<unsigned>&) {
  return body() & 0xFF;
}

void give_to_ordinary_user(const std::filesystem::path&) {}
