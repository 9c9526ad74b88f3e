// What writing the application file does on every system: only a new file of a name it can have
// is opened, the text goes to disk with the PC's line ends, and once one step failed every later
// one fails too, so that the file is never kept with part of its text missing. Each system's file
// (posix_file.cpp, windows_file.cpp) derives from TextFile and gives it the write of the bytes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file/file_name.h"

namespace platform {

// For fopen: the file's name on disk (file_name_on_disk); nothing for a mode other than "w" or
// "wx", a name no file can have, or an open that is to fail.
std::optional<std::string> name_to_write(const char* name, const char* mode);

// The bytes on disk for text: each '\n' as "\r\n".
std::string with_pc_line_ends(std::string_view text);

// For fclose, once it kept an application file whole: the installed console notes it, for the
// outcome of the run (RunOutcome::file_kept).
void note_file_kept();

class TextFile {
 public:
  virtual ~TextFile() = default;

  // fwrite's count items of size bytes: count once all went to the system, 0 after a failure
  // (this one or an earlier one), which no later write undoes.
  std::size_t write(const void* data, std::size_t size, std::size_t count);
  // Whether every write went through and the close may keep the file.
  bool written_whole() const;

 protected:
  TextFile() = default;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

 private:
  // The system's write of all the bytes; false when it failed.
  virtual bool write_all(std::string_view bytes) = 0;

  bool failed_ = false;
};

}  // namespace platform
