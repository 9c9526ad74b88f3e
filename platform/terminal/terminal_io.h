// Writing to the terminal without ever blocking past a limit or a wake-up: the one loop through
// which every byte for the terminal goes, also from a signal handler.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <string_view>

namespace platform {

enum class WriteEnd {
  kWritten,    // every byte was taken
  kWoken,      // wake_fd became readable first
  kInputCame,  // input_fd became readable (or hung up) first
  kTimedOut,   // the limit passed first
  kFailed,     // the terminal is gone
};

// One write(2)-like call: what it took, or -1 and errno.
using WriteCall = ssize_t (*)(int fd, const void* bytes, std::size_t count);

// Writes bytes to fd, which must be non-blocking, waiting in poll for it to take more and for
// wake_fd or input_fd (-1: none) to become readable, at most timeout_ms in all (negative: no
// limit). Removes what was written from the front of bytes. Async-signal-safe where call is.
WriteEnd write_all(int fd, std::string_view& bytes, int wake_fd, int timeout_ms, int input_fd = -1,
                   WriteCall call = ::write);

}  // namespace platform
