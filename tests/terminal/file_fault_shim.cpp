// Preloaded into appgen by the pseudo-terminal tests (LD_PRELOAD) to make the real program's file
// writing fail as a disk does, with a signal at a chosen moment, which nothing else can time
// exactly: the first fsync of a regular file fails with EIO, and APPGEN_TEST_SIGNAL (a signal
// number) is raised in that fsync ("at=fsync": during the failing write) or in the first unlink
// ("at=unlink": the temporary file removed, once the write has failed). Every other call is the
// C library's.
#include <dlfcn.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

bool regular_file(int fd) {
  struct stat status {};
  return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

// The signal to raise at the call named, once; 0 for none.
int signal_at(const char* call) {
  static bool raised = false;
  const char* number = std::getenv("APPGEN_TEST_SIGNAL");
  const char* at = std::getenv("APPGEN_TEST_SIGNAL_AT");
  if (raised || number == nullptr || at == nullptr || std::strcmp(at, call) != 0) return 0;
  raised = true;
  return std::atoi(number);
}

template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
  static bool failed = false;
  if (failed || !regular_file(fd)) return next<int (*)(int)>("fsync")(fd);
  failed = true;
  if (int number = signal_at("fsync")) ::raise(number);
  errno = EIO;
  return -1;
}

extern "C" int unlink(const char* path) {
  const int result = next<int (*)(const char*)>("unlink")(path);
  const int error = errno;
  if (int number = signal_at("unlink")) ::raise(number);
  errno = error;
  return result;
}
