/*
 * Mode and name are checked before an open; text then gets its CRs and goes to the derived class's
 * write_all, while failed_ carries a failure on to the close.
 */
#include "platform/file/file_text.h"

#include <cerrno>

#include "platform/console/console.h"
#include "platform/file/file_faults.h"
#include "platform/file/file_name.h"

namespace platform {

std::optional<std::string> name_to_write(const char* name, const char* mode) {
  if (std::string_view(mode) != "w" && std::string_view(mode) != "wx") {
    errno = EINVAL;
    return std::nullopt;
  }
  std::optional<std::string> disk_name = file_name_on_disk(name);
  if (!disk_name) {
    errno = EINVAL;
    return std::nullopt;
  }
  // Asked last, so a bad mode or name gives EINVAL and no open step is recorded.
  if (file_step_fails(FileStep::open)) return std::nullopt;
  return disk_name;
}

std::string with_pc_line_ends(std::string_view text) {
  std::string bytes;
  for (char c : text) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  return bytes;
}

std::size_t TextFile::write(const void* data, std::size_t size, std::size_t count) {
  if (size == 0 || count == 0) return 0;
  // Once failed_ is set, write_all is not called again; success returns count, not the length with
  // the added CRs.
  failed_ = failed_ || file_step_fails(FileStep::write) ||
            !write_all(with_pc_line_ends({static_cast<const char*>(data), size * count}));
  return failed_ ? 0 : count;
}

bool TextFile::written_whole() const {
  return !failed_ && !file_step_fails(FileStep::close);
}

void note_file_kept() {
  if (console_installed()) console().note_file_kept();
}

}  // namespace platform
