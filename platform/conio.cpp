#include "platform/conio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/bios.h"
#include "platform/console.h"
#include "platform/file_faults.h"

namespace con {
namespace {

using platform::console;

// Scan code of an extended key whose first read (0) getch has already given.
platform::PerInstall<std::optional<std::uint8_t>> pending_scan;

std::string vformat(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  int size = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (size <= 0) return {};
  std::string text(static_cast<std::size_t>(size) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.resize(static_cast<std::size_t>(size));
  return text;
}

void show(std::string_view text) {
  for (char c : text) {
    if (c == '\a')
      console().bell();
    else
      console().screen().put_char(static_cast<std::uint8_t>(c));
  }
}

}  // namespace

void clrscr() {
  console().screen().clear();
}

void gotoxy(int x, int y) {
  console().screen().set_cursor(y - 1, x - 1);
}

void printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = vformat(format, args);
  va_end(args);
  show(text);
}

void fprintf(Stream, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = vformat(format, args);
  va_end(args);
  show(text);
  console().write_error(text);
}

int getch() {
  auto& pending = pending_scan.get();
  if (pending) {
    int scan = *pending;
    pending.reset();
    return scan;
  }
  platform::Keystroke key = console().read_key();
  if (key.chr == 0) {
    pending = key.scan;
    return 0;
  }
  return key.chr;
}

int getche() {
  int c = getch();
  // The first read of an extended key has no character to show. A control character shows as
  // its glyph: echoing a line feed on the last row must not scroll the screen.
  if (c != 0) console().screen().put_glyph(static_cast<std::uint8_t>(c));
  return c;
}

// ---- the application file ----

struct File {
  std::filesystem::path target;
  std::filesystem::path temporary;
  int fd = -1;
  bool failed = false;
};

namespace {

bool name_refused(std::string_view name) {
  return name.empty() || name.find('/') != std::string_view::npos || name == "." || name == "..";
}

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// mkstemp makes the file private; the application file gets the mode a plain create would.
mode_t ordinary_file_mode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

void discard(File* file) {
  if (file->fd >= 0) ::close(file->fd);
  std::error_code ignored;
  std::filesystem::remove(file->temporary, ignored);
  delete file;
}

}  // namespace

File* fopen(const char* name, const char* mode) {
  if (std::string_view(mode) != "w" || name_refused(name)) return nullptr;
  if (platform::file_step_fails(platform::FileStep::open)) return nullptr;
  std::filesystem::path dir = console().file_directory();
  std::filesystem::path target = dir / name;
  std::error_code ec;
  // A directory or other non-file in the way cannot be replaced by the file.
  if (std::filesystem::exists(target, ec) && !std::filesystem::is_regular_file(target, ec))
    return nullptr;
  // The new contents go to a hidden file beside the target until the close renames it over.
  std::string hidden_name = ".";
  hidden_name.append(name).append(".XXXXXX");
  std::string pattern = (dir / hidden_name).string();
  int fd = ::mkstemp(pattern.data());
  if (fd < 0) return nullptr;
  ::fchmod(fd, ordinary_file_mode());
  return new File{target, pattern, fd};
}

std::size_t fwrite(const void* data, std::size_t size, std::size_t count, File* file) {
  if (file == nullptr || size == 0 || count == 0) return 0;
  if (file->failed || platform::file_step_fails(platform::FileStep::write)) {
    file->failed = true;
    return 0;
  }
  std::string text;
  for (char c : std::string_view(static_cast<const char*>(data), size * count)) {
    if (c == '\n') text += '\r';
    text += c;
  }
  if (!write_all(file->fd, text.data(), text.size())) {
    file->failed = true;
    return 0;
  }
  return count;
}

int fclose(File* file) {
  if (file == nullptr) return EOF;
  bool ok = !file->failed && !platform::file_step_fails(platform::FileStep::close) &&
            ::fsync(file->fd) == 0;
  ok = ::close(file->fd) == 0 && ok;
  file->fd = -1;
  std::error_code ec;
  if (ok) {
    std::filesystem::rename(file->temporary, file->target, ec);
    ok = !ec;
  }
  discard(file);
  return ok ? 0 : EOF;
}

}  // namespace con
