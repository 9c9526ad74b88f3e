// The application file on a POSIX system. The new contents go to a hidden file beside the target
// and replace it by a rename only once they are closed whole; the earlier file, if any, is left
// as it was until then.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/conio.h"
#include "platform/console.h"
#include "platform/file_text.h"

namespace con {

struct File final : platform::TextFile {
  File(std::filesystem::path target, std::filesystem::path temporary, int fd)
      : target(std::move(target)), temporary(std::move(temporary)), fd(fd) {}

  std::filesystem::path target;
  std::filesystem::path temporary;
  int fd = -1;

 private:
  bool write_all(std::string_view bytes) override {
    const char* data = bytes.data();
    std::size_t size = bytes.size();
    while (size > 0) {
      ssize_t n = ::write(fd, data, size);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      data += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }
};

namespace {

// mkstemp makes the file private; a new application file gets the mode a plain create would.
mode_t ordinary_file_mode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// What stands at the target now: nothing, a file the program may write, or something that
// cannot be replaced (a directory, a file the user may not write).
enum class Earlier { none, writable_file, in_the_way };

Earlier earlier_file(const std::filesystem::path& target, struct stat& status) {
  if (::stat(target.c_str(), &status) != 0)
    return errno == ENOENT ? Earlier::none : Earlier::in_the_way;
  if (!S_ISREG(status.st_mode)) return Earlier::in_the_way;
  // Whether a plain open for writing would be allowed, by the effective user and groups.
  if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return Earlier::in_the_way;
  return Earlier::writable_file;
}

// The replacement keeps the earlier file's mode, and for root its owner and group too (the owner
// first: a change of owner clears the set-id bits). Another user keeps the group when a member of
// it; otherwise the group's bits go, as they would give them to the user's own group.
bool take_over(int fd, const struct stat& earlier) {
  mode_t mode = earlier.st_mode & 07777;
  if (::geteuid() == 0) {
    if (::fchown(fd, earlier.st_uid, earlier.st_gid) != 0) return false;
  } else if (::fchown(fd, static_cast<uid_t>(-1), earlier.st_gid) != 0) {
    mode &= ~static_cast<mode_t>(S_ISGID | S_IRWXG);
  }
  return ::fchmod(fd, mode) == 0;
}

void discard(File* file) {
  if (file->fd >= 0) ::close(file->fd);
  std::error_code ignored;
  std::filesystem::remove(file->temporary, ignored);
  delete file;
}

// The rename is on disk only once its directory is: without this a crash soon after could
// bring back the earlier file. The answers are written whole either way, so a directory that
// cannot be synced (some file systems refuse) is no failure.
void sync_directory_of(const std::filesystem::path& target) {
  int dir = ::open(target.parent_path().empty() ? "." : target.parent_path().c_str(),
                   O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  ::fsync(dir);
  ::close(dir);
}

}  // namespace

File* fopen(const char* name, const char* mode) {
  std::optional<std::string> disk_name = platform::name_to_write(name, mode);
  if (!disk_name) return nullptr;
  std::filesystem::path dir = platform::console().file_directory();
  std::filesystem::path target = dir / *disk_name;
  struct stat status {};
  const Earlier earlier = earlier_file(target, status);
  if (earlier == Earlier::in_the_way) return nullptr;
  std::string pattern = (dir / ("." + *disk_name + ".XXXXXX")).string();
  int fd = ::mkstemp(pattern.data());
  if (fd < 0) return nullptr;
  File* file = new File{target, pattern, fd};
  const bool mode_set = earlier == Earlier::writable_file ? take_over(fd, status)
                                                          : ::fchmod(fd, ordinary_file_mode()) == 0;
  if (!mode_set) {
    discard(file);
    return nullptr;
  }
  return file;
}

std::size_t fwrite(const void* data, std::size_t size, std::size_t count, File* file) {
  return file == nullptr ? 0 : file->write(data, size, count);
}

int fclose(File* file) {
  if (file == nullptr) return EOF;
  bool ok = file->written_whole() && ::fsync(file->fd) == 0;
  ok = ::close(file->fd) == 0 && ok;
  file->fd = -1;
  std::error_code ec;
  if (ok) {
    std::filesystem::rename(file->temporary, file->target, ec);
    ok = !ec;
  }
  if (ok) {
    sync_directory_of(file->target);
    platform::note_file_kept();
  }
  discard(file);
  return ok ? 0 : EOF;
}

}  // namespace con
