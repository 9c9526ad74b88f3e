// The application file on Windows. The new contents go to a temporary file beside the target
// and replace it with one move, written through, once they are closed whole; the earlier file,
// if any, is left as it was until then. Where the folder takes no new file or the move is
// refused but the earlier file may be written, the contents are written over it in place. Every
// failure leaves errno set to its cause.
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <tuple>
#include <utility>

#include "platform/console/conio.h"
#include "platform/console/console.h"
#include "platform/file/file_text.h"

namespace con {

struct File final : platform::TextFile {
  File(std::filesystem::path target, bool earlier_writable)
      : target(std::move(target)), earlier_writable(earlier_writable) {}

  std::filesystem::path target;
  bool earlier_writable = false;    // a file stands at the target, and it may be written
  std::filesystem::path temporary;  // empty when writing in place
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::string text;  // what was written, for the earlier file should the move be refused

 private:
  bool write_all(std::string_view bytes) override {
    const char* data = bytes.data();
    std::size_t size = bytes.size();
    while (size > 0) {
      DWORD written = 0;
      if (!WriteFile(handle, data, static_cast<DWORD>(size), &written, nullptr) || written == 0)
        return false;
      data += written;
      size -= written;
    }
    return true;
  }
};

namespace {

// errno for the system's last error.
void set_errno_from_last_error() {
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      errno = ENOENT;
      break;
    case ERROR_ACCESS_DENIED:
      errno = EACCES;
      break;
    case ERROR_WRITE_PROTECT:
      errno = EROFS;
      break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      errno = ENOSPC;
      break;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      errno = EBUSY;
      break;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      errno = ENOMEM;
      break;
    default:
      errno = EIO;
  }
}

// The name in UTF-8 as a path, which Windows then names in UTF-16, and back.
std::filesystem::path utf8_path(const std::string& name) {
  return std::filesystem::path(std::u8string(name.begin(), name.end()));
}
std::string utf8_name(const std::filesystem::path& path) {
  std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

enum class Earlier { none, writable_file, in_the_way };

// What stands at the target: nothing, a file that may be written, or something that cannot be
// replaced (a folder, a read-only file).
Earlier earlier_file(const std::filesystem::path& target) {
  DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return Earlier::none;
    set_errno_from_last_error();
    return Earlier::in_the_way;
  }
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
    errno = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EISDIR : EACCES;
    return Earlier::in_the_way;
  }
  return Earlier::writable_file;
}

// A new file of a name that no other has, in dir, named from prefix and suffix.
std::optional<std::pair<std::filesystem::path, HANDLE>> create_new(const std::filesystem::path& dir,
                                                                   const std::string& prefix,
                                                                   const std::string& suffix) {
  static std::mt19937 random{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = prefix + std::to_string(random() % 1000000) + suffix;
    std::filesystem::path path = dir / utf8_path(name);
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) return std::pair{path, handle};
    if (GetLastError() != ERROR_FILE_EXISTS) break;
  }
  set_errno_from_last_error();
  return std::nullopt;
}

bool open_in_place(File& file) {
  file.handle = CreateFileW(file.target.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file.handle != INVALID_HANDLE_VALUE) return true;
  set_errno_from_last_error();
  return false;
}

bool close_flushed(HANDLE& handle) {
  bool ok = FlushFileBuffers(handle) != 0;
  if (!ok) set_errno_from_last_error();
  if (CloseHandle(handle) == 0 && ok) {
    set_errno_from_last_error();
    ok = false;
  }
  handle = INVALID_HANDLE_VALUE;
  return ok;
}

void discard(File* file) {
  const int kept = errno;
  if (file->handle != INVALID_HANDLE_VALUE) CloseHandle(file->handle);
  if (!file->temporary.empty()) DeleteFileW(file->temporary.c_str());
  delete file;
  errno = kept;
}

// The temporary file takes the target's place; where the move is refused, the text is written
// over the earlier file instead, when it may be.
bool replaced(File& file, const std::string& text) {
  if (MoveFileExW(file.temporary.c_str(), file.target.c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) {
    file.temporary.clear();
    return true;
  }
  set_errno_from_last_error();
  if (!file.earlier_writable) return false;
  DeleteFileW(file.temporary.c_str());
  file.temporary.clear();
  return open_in_place(file) && file.write(text.data(), text.size(), 1) == 1 &&
         close_flushed(file.handle);
}

}  // namespace

File* fopen(const char* name, const char* mode) {
  if (std::string_view(mode) == "wx") {  // no door runs on Windows
    errno = EINVAL;
    return nullptr;
  }
  std::optional<std::string> disk_name = platform::name_to_write(name, mode);
  if (!disk_name) return nullptr;
  std::filesystem::path dir = platform::console().file_directory();
  std::filesystem::path target = dir / utf8_path(*disk_name);
  const Earlier earlier = earlier_file(target);
  if (earlier == Earlier::in_the_way) return nullptr;
  auto* file = new File{target, earlier == Earlier::writable_file};
  if (auto created = create_new(dir, "." + *disk_name + ".", ".tmp")) {
    std::tie(file->temporary, file->handle) = *created;
    return file;
  }
  if (file->earlier_writable && open_in_place(*file)) return file;
  discard(file);
  return nullptr;
}

std::size_t fwrite(const void* data, std::size_t size, std::size_t count, File* file) {
  if (file == nullptr) return 0;
  file->text.append(static_cast<const char*>(data), size * count);
  return file->write(data, size, count);
}

int fclose(File* file) {
  if (file == nullptr) return EOF;
  bool ok = file->written_whole();
  if (!ok) errno = EIO;
  ok = close_flushed(file->handle) && ok;
  if (ok && !file->temporary.empty()) ok = replaced(*file, file->text);
  if (ok) platform::note_file_kept();
  discard(file);
  return ok ? 0 : EOF;
}

}  // namespace con

namespace platform {

bool reserve_for_the_file() {
  return true;  // a Windows process has no limit of handles that the file could meet
}

std::optional<std::string> keep_in_recovery_file(const std::string& disk_name,
                                                 std::string_view text) {
  wchar_t dir[MAX_PATH + 1];
  DWORD length = GetTempPathW(MAX_PATH + 1, dir);
  if (length == 0 || length > MAX_PATH) return std::nullopt;
  const std::filesystem::path name = con::utf8_path(disk_name);
  auto created =
      con::create_new(dir, con::utf8_name(name.stem()) + "-", con::utf8_name(name.extension()));
  if (!created) return std::nullopt;
  auto [path, handle] = *created;
  const std::string bytes = with_pc_line_ends(text);
  DWORD written = 0;
  bool ok = WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
            written == bytes.size();
  ok = con::close_flushed(handle) && ok;
  if (!ok) {
    DeleteFileW(path.c_str());
    return std::nullopt;
  }
  return con::utf8_name(path);
}

}  // namespace platform
