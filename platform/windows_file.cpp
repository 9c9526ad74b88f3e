// The application file on Windows. The new contents go to a temporary file beside the target
// and replace it with one move, written through, once they are closed whole; the earlier file,
// if any, is left as it was until then.
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/conio.h"
#include "platform/console.h"
#include "platform/file_text.h"

namespace con {

struct File final : platform::TextFile {
  File(std::filesystem::path target, std::filesystem::path temporary, HANDLE handle)
      : target(std::move(target)), temporary(std::move(temporary)), handle(handle) {}

  std::filesystem::path target;
  std::filesystem::path temporary;
  HANDLE handle = INVALID_HANDLE_VALUE;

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

// The name in UTF-8 as a path, which Windows then names in UTF-16.
std::filesystem::path utf8_path(const std::string& name) {
  return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

// Something that cannot be replaced stands at the target: a folder, or a read-only file.
bool in_the_way(const std::filesystem::path& target) {
  DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
  }
  return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0;
}

// A new file of a name that no other has, beside the target.
File* create_temporary(const std::filesystem::path& dir, const std::string& disk_name,
                       const std::filesystem::path& target) {
  static std::mt19937 random{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = "." + disk_name + "." + std::to_string(random() % 1000000) + ".tmp";
    std::filesystem::path temporary = dir / utf8_path(name);
    HANDLE handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) return new File{target, temporary, handle};
    if (GetLastError() != ERROR_FILE_EXISTS) return nullptr;
  }
  return nullptr;
}

void discard(File* file) {
  if (file->handle != INVALID_HANDLE_VALUE) CloseHandle(file->handle);
  DeleteFileW(file->temporary.c_str());
  delete file;
}

}  // namespace

File* fopen(const char* name, const char* mode) {
  std::optional<std::string> disk_name = platform::name_to_write(name, mode);
  if (!disk_name) return nullptr;
  std::filesystem::path dir = platform::console().file_directory();
  std::filesystem::path target = dir / utf8_path(*disk_name);
  if (in_the_way(target)) return nullptr;
  return create_temporary(dir, *disk_name, target);
}

std::size_t fwrite(const void* data, std::size_t size, std::size_t count, File* file) {
  return file == nullptr ? 0 : file->write(data, size, count);
}

int fclose(File* file) {
  if (file == nullptr) return EOF;
  bool ok = file->written_whole() && FlushFileBuffers(file->handle) != 0;
  ok = CloseHandle(file->handle) != 0 && ok;
  file->handle = INVALID_HANDLE_VALUE;
  if (ok)
    ok = MoveFileExW(file->temporary.c_str(), file->target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  if (ok) platform::note_file_kept();
  discard(file);
  return ok ? 0 : EOF;
}

}  // namespace con
