// The application file on a POSIX system. The new contents go to a hidden file beside the target
// and replace it by a rename only once they are written whole; the earlier file, if any, is left
// as it was until then. Where the directory takes no new file or refuses the rename (read-only,
// or sticky with another user's file in it) but the earlier file may be written, the contents are
// written over it in place instead, as a plain write would. No open waits (a FIFO swapped in at
// the name would hold it for good), and nothing but a regular file is written. Every failure
// leaves errno set to its cause. Mode "wx" never replaces anything: the written file takes the
// name only while nothing has it, so that callers of a door sharing one directory never lose
// each other's applications.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/console/conio.h"
#include "platform/console/console.h"
#include "platform/file/file_faults.h"
#include "platform/file/file_text.h"

namespace {

// Failures report errno; this keeps it across the clean-up after one.
class KeptErrno {
 public:
  KeptErrno() : errno_(errno) {}
  ~KeptErrno() { errno = errno_; }
  KeptErrno(const KeptErrno&) = delete;
  KeptErrno& operator=(const KeptErrno&) = delete;

 private:
  int errno_;
};

// Descriptors set aside at the start, so that the directory and the temporary file can be opened
// however many the rest of the program has taken by the end; the first open gives them back.
std::array<int, 2> reserved_descriptors = {-1, -1};

void release_reserved_descriptors() {
  for (int& fd : reserved_descriptors) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

bool write_bytes(int fd, std::string_view bytes) {
  if (platform::file_step_fails(platform::FileStep::write)) return false;
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool synced(int fd) {
  return !platform::file_step_fails(platform::FileStep::sync) && ::fsync(fd) == 0;
}

// Closes fd whatever happens, false with the close's own cause when it fails: some file systems
// (NFS) report a write that failed only here.
bool closed(int fd) {
  bool ok = ::close(fd) == 0;
  if (platform::file_step_fails(platform::FileStep::close_written)) ok = false;
  return ok;
}

// Whether fd is a regular file, the only kind the text may go to; errno says what else it is
// (EINVAL for a FIFO, a device or a socket, as a truncation of one would give: no errno names it).
bool is_regular_file(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return false;
  if (S_ISREG(status.st_mode)) return true;
  errno = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
  return false;
}

// Whether fd, opened without waiting, is a regular file, then set to wait as ordinary writes do.
bool ready_to_write(int fd) {
  if (!is_regular_file(fd)) return false;
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// A write past the file size limit fails with EFBIG instead of ending the program.
class FileSizeSignalIgnored {
 public:
  FileSizeSignalIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &earlier_);
  }
  ~FileSizeSignalIgnored() { ::sigaction(SIGXFSZ, &earlier_, nullptr); }
  FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
  FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;

 private:
  struct sigaction earlier_ {};
};

}  // namespace

namespace con {

// The text is kept until the close, which writes it whole or not at all.
struct File final : platform::TextFile {
  std::filesystem::path target;
  std::optional<struct stat> earlier;  // the file at the target, when the program may write it
  std::string temporary;               // empty when the directory takes no new file
  int fd = -1;                         // the temporary file's, or in place the target's
  bool only_new = false;               // mode "wx"
  std::string bytes;

 private:
  bool write_all(std::string_view text) override {
    bytes += text;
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
// cannot be replaced (a directory, a file the user may not write), errno telling why.
enum class Earlier { none, writable_file, in_the_way };

Earlier earlier_file(const std::filesystem::path& target, struct stat& status) {
  if (::stat(target.c_str(), &status) != 0)
    return errno == ENOENT ? Earlier::none : Earlier::in_the_way;
  if (!S_ISREG(status.st_mode)) {
    errno = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    return Earlier::in_the_way;
  }
  // Whether a plain open for writing would be allowed, by the effective user and groups.
  if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return Earlier::in_the_way;
  return Earlier::writable_file;
}

// Whether anything stands under the name, a link to nowhere too (errno EEXIST then).
bool name_taken(const std::filesystem::path& target) {
  struct stat status {};
  if (::lstat(target.c_str(), &status) != 0) return errno != ENOENT;
  errno = EEXIST;
  return true;
}

// The replacement keeps the earlier file's mode, and for root its owner and group too (the owner
// first: a change of owner clears the set-id bits). Another user keeps the group when a member of
// it; otherwise the group's bits go, as they would give them to the user's own group.
bool keep_owner_and_mode(int fd, const struct stat& earlier) {
  mode_t mode = earlier.st_mode & 07777;
  if (::geteuid() == 0) {
    if (::fchown(fd, earlier.st_uid, earlier.st_gid) != 0) return false;
  } else if (::fchown(fd, static_cast<uid_t>(-1), earlier.st_gid) != 0) {
    mode &= ~static_cast<mode_t>(S_ISGID | S_IRWXG);
  }
  return ::fchmod(fd, mode) == 0;
}

void close_file(File& file) {
  if (file.fd >= 0) ::close(file.fd);
  file.fd = -1;
}

void discard(File* file) {
  KeptErrno kept;
  close_file(*file);
  if (!file->temporary.empty()) ::unlink(file->temporary.c_str());
  delete file;
}

// A new private file beside the target, with the mode the replacement is to have.
bool make_temporary(File& file, const std::filesystem::path& dir, const std::string& disk_name) {
  std::string pattern = (dir / ("." + disk_name + ".XXXXXX")).string();
  file.fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (file.fd < 0) return false;
  file.temporary = pattern;
  if (!is_regular_file(file.fd)) return false;
  return file.earlier ? keep_owner_and_mode(file.fd, *file.earlier)
                      : ::fchmod(file.fd, ordinary_file_mode()) == 0;
}

// Never through a link: in a sticky directory another user's link could lead the write to any
// file the user may write.
bool open_in_place(File& file) {
  file.fd = ::open(file.target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  return file.fd >= 0 && ready_to_write(file.fd);
}

// The rename is on disk only once its directory is: without this a crash soon after could
// bring back the earlier file. The answers are written whole either way, so a directory that
// cannot be synced (some file systems refuse) is no failure.
void sync_directory_of(const std::filesystem::path& target) {
  KeptErrno kept;
  if (platform::file_step_fails(platform::FileStep::sync_directory)) return;
  int dir = ::open(target.parent_path().empty() ? "." : target.parent_path().c_str(),
                   O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  if (dir < 0) return;
  ::fsync(dir);
  ::close(dir);
}

// The first step that failed gives the cause; the descriptor is closed either way.
bool written_to_disk(File& file) {
  const int fd = std::exchange(file.fd, -1);
  if (write_bytes(fd, file.bytes) && synced(fd)) return closed(fd);
  KeptErrno kept;
  ::close(fd);
  return false;
}

// Whether the temporary file went to disk whole and took the target's place; refused tells
// whether it failed only for the rename.
bool replaced(File& file, bool& refused) {
  if (!written_to_disk(file)) return false;
  refused = platform::file_step_fails(platform::FileStep::rename) ||
            ::rename(file.temporary.c_str(), file.target.c_str()) != 0;
  if (refused) return false;
  file.temporary.clear();
  sync_directory_of(file.target);
  return true;
}

bool written_in_place(File& file) {
  if (file.fd < 0 && !open_in_place(file)) return false;
  return ::ftruncate(file.fd, 0) == 0 && written_to_disk(file);
}

// The temporary file under the target's name only while nothing has it; where the file system
// cannot rename that way, a hard link does the same.
bool took_free_name(File& file) {
  if (!written_to_disk(file)) return false;
  int moved = ::renameat2(AT_FDCWD, file.temporary.c_str(), AT_FDCWD, file.target.c_str(),
                          RENAME_NOREPLACE);
  if (moved != 0 && errno == EINVAL) {
    if (::link(file.temporary.c_str(), file.target.c_str()) != 0) return false;
    ::unlink(file.temporary.c_str());
  } else if (moved != 0) {
    return false;
  }
  file.temporary.clear();
  sync_directory_of(file.target);
  return true;
}

bool kept_on_disk(File& file) {
  FileSizeSignalIgnored ignored;
  if (file.only_new) return took_free_name(file);
  if (file.temporary.empty()) return written_in_place(file);
  bool refused = false;
  if (replaced(file, refused)) return true;
  if (!refused || !file.earlier) return false;
  ::unlink(file.temporary.c_str());
  file.temporary.clear();
  return written_in_place(file);
}

}  // namespace

File* fopen(const char* name, const char* mode) {
  release_reserved_descriptors();
  std::optional<std::string> disk_name = platform::name_to_write(name, mode);
  if (!disk_name) return nullptr;
  std::filesystem::path dir = platform::console().file_directory();
  auto* file = new File;
  file->target = dir / *disk_name;
  struct stat status {};
  if (std::string_view(mode) == "wx") {
    file->only_new = true;
    if (name_taken(file->target) || !make_temporary(*file, dir, *disk_name)) {
      discard(file);
      return nullptr;
    }
    return file;
  }
  switch (earlier_file(file->target, status)) {
    case Earlier::in_the_way:
      discard(file);
      return nullptr;
    case Earlier::writable_file:
      file->earlier = status;
      break;
    case Earlier::none:
      break;
  }
  if (make_temporary(*file, dir, *disk_name)) return file;
  if (file->fd < 0 && file->earlier && open_in_place(*file)) return file;
  discard(file);
  return nullptr;
}

std::size_t fwrite(const void* data, std::size_t size, std::size_t count, File* file) {
  return file == nullptr ? 0 : file->write(data, size, count);
}

int fclose(File* file) {
  if (file == nullptr) return EOF;
  const bool ok = file->written_whole() ? kept_on_disk(*file) : (errno = EIO, false);
  if (ok) platform::note_file_kept();
  discard(file);
  return ok ? 0 : EOF;
}

}  // namespace con

namespace platform {

namespace {

// A descriptor held for the file, above the standard streams: a closed one must stay closed,
// or the reserve would stand in for standard input or output when the terminal is looked for.
int reserve_descriptor() {
  int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (fd < 0 || fd > STDERR_FILENO) return fd;
  int above = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  int error = errno;
  ::close(fd);
  errno = error;
  return above;
}

}  // namespace

bool reserve_for_the_file() {
  for (int& fd : reserved_descriptors) {
    if (fd < 0) fd = reserve_descriptor();
    if (fd < 0) return false;
  }
  return true;
}

namespace {

std::filesystem::path temporary_directory() {
  const char* dir = std::getenv("TMPDIR");
  return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

}  // namespace

std::optional<std::string> keep_in_recovery_file(const std::string& disk_name,
                                                 std::string_view text) {
  const std::filesystem::path name(disk_name);
  const std::string extension = name.extension().string();
  std::string path =
      (temporary_directory() / (name.stem().string() + "-XXXXXX" + extension)).string();
  // Mode 0600, a name no file had, never through a link.
  int fd = ::mkostemps(path.data(), static_cast<int>(extension.size()), O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  FileSizeSignalIgnored ignored;
  bool ok = is_regular_file(fd) && write_bytes(fd, with_pc_line_ends(text)) && synced(fd);
  ok = closed(fd) && ok;
  // Part of the answers in a file that stays would be taken for all of them.
  if (!ok) ::unlink(path.c_str());
  return ok ? std::optional<std::string>(path) : std::nullopt;
}

}  // namespace platform
