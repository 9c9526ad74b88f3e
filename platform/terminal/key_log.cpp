/*
 * Appends a text trace of terminal input to a file that an environment variable names. The record
 * functions build a line from the bytes, the keystrokes and the decoder's notes, and the header
 * and every record go out through write_line. The descriptor is the state they share: while it is
 * -1 there is no log, and both record functions return before they format anything. It becomes
 * valid only once the file has passed the constructor's checks, and goes back to -1 when a write
 * fails or the log is moved from.
 */
#include "platform/terminal/key_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

namespace platform {
namespace {

constexpr mode_t kOwnerOnly = S_IRUSR | S_IWUSR;

// Both numbers are decimal: scan 28 with chr 13 reads 28/13.
std::string keystrokes_text(const std::vector<Keystroke>& keys) {
  std::string text;
  for (const Keystroke& key : keys) {
    if (!text.empty()) text += ' ';
    text += std::to_string(key.scan) + "/" + std::to_string(key.chr);
  }
  return text;
}

// Spaces can separate the sequences because each one is quoted and a quote inside it is escaped.
std::string sequences_text(const std::vector<std::string>& sequences) {
  std::string text;
  for (const std::string& sequence : sequences) {
    if (!text.empty()) text += ' ';
    text += KeyLog::escaped(sequence);
  }
  return text;
}

// The fields of a line that say what the decoder made of the bytes; empty when it made nothing.
std::string outcome_text(const std::vector<Keystroke>& keys, const DecoderNotes& notes) {
  // Each field brings its own leading space, so the result can follow the bytes or the word
  // settled directly, and an empty one adds nothing.
  std::string text;
  if (!keys.empty()) text += " keys " + keystrokes_text(keys);
  if (!notes.swallowed.empty()) text += " swallowed " + sequences_text(notes.swallowed);
  if (!notes.dropped.empty()) text += " dropped " + sequences_text(notes.dropped);
  if (notes.refused_characters > 0)
    text += " refused " + std::to_string(notes.refused_characters) + " characters";
  return text;
}

std::string time_text(KeyLog::Millis at) {
  char text[32];
  // The remainder is padded to three digits: 61007 ms gives 61.007, where unpadded it would read
  // 61.7.
  std::snprintf(text, sizeof text, "%lld.%03lld", static_cast<long long>(at.count() / 1000),
                static_cast<long long>(at.count() % 1000));
  return text;
}

std::string wall_clock_now() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  char text[32] = "";
  if (gmtime_r(&now, &utc) != nullptr)
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &utc);
  return text;
}

}  // namespace

// O_NOFOLLOW: a link planted where the log goes must not redirect it; an existing file that
// others may read is made the owner's alone, as the log records what was typed.
KeyLog::KeyLog(const std::string& path) {
  // O_NONBLOCK keeps the open from waiting for a reader when the path is a FIFO.
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                  kOwnerOnly);
  const std::string named = std::string(program_invocation_short_name) + ": the key log " + path;
  if (fd < 0) {
    problem_ = named + " cannot be opened: " + std::strerror(errno) + "\n";
    return;
  }
  struct stat file {};
  // The check is made on the open descriptor, not the path, so the file checked is the one written
  // to.
  if (::fstat(fd, &file) != 0 || !S_ISREG(file.st_mode)) {
    problem_ = named + " is not a regular file\n";
    ::close(fd);
    return;
  }
  // The mode given to open applies only to a file it creates; an existing 0644 becomes 0600 here.
  if ((file.st_mode & (S_IRWXG | S_IRWXO)) != 0) ::fchmod(fd, file.st_mode & S_IRWXU);
  fd_ = fd;
  const char* term = std::getenv("TERM");
  write_line("appgen key log, " + wall_clock_now() + ", TERM=" + (term ? term : "") +
             "; times in seconds since the terminal was taken");
}

KeyLog KeyLog::from_environment() {
  const char* path = std::getenv("APPGEN_KEYLOG");
  if (path == nullptr || *path == '\0') return KeyLog();
  return KeyLog(path);
}

KeyLog::~KeyLog() {
  if (fd_ >= 0) ::close(fd_);
}

// The source is left with -1, so its destructor does not close the descriptor taken over.
KeyLog::KeyLog(KeyLog&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), problem_(std::move(other.problem_)) {}

KeyLog& KeyLog::operator=(KeyLog&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    problem_ = std::move(other.problem_);
  }
  return *this;
}

void KeyLog::record_read(Millis at, std::string_view bytes, const std::vector<Keystroke>& keys,
                         const DecoderNotes& notes) {
  if (!active()) return;
  write_line(time_text(at) + " read " + std::to_string(bytes.size()) + " " + escaped(bytes) +
             outcome_text(keys, notes));
}

void KeyLog::record_settled(Millis at, const std::vector<Keystroke>& keys,
                            const DecoderNotes& notes) {
  if (!active()) return;
  std::string outcome = outcome_text(keys, notes);
  if (!outcome.empty()) write_line(time_text(at) + " settled" + outcome);
}

std::string KeyLog::escaped(std::string_view bytes) {
  std::string text = "\"";
  // Unsigned, so that a byte from 0x80 up is not sign-extended: 0xC3 gives \xc3.
  for (unsigned char c : bytes) {
    switch (c) {
      case 0x1B:
        text += "\\e";
        break;
      case '\r':
        text += "\\r";
        break;
      case '\n':
        text += "\\n";
        break;
      case '\t':
        text += "\\t";
        break;
      case '\a':
        text += "\\a";
        break;
      case '\\':
        text += "\\\\";
        break;
      case '"':
        text += "\\\"";
        break;
      default:
        if (c >= 0x20 && c < 0x7F) {
          text += static_cast<char>(c);
        } else {
          // Backslash, x, two digits and the terminating null.
          char hex[5];
          std::snprintf(hex, sizeof hex, "\\x%02x", c);
          text += hex;
        }
    }
  }
  return text + "\"";
}

// One write per line, so that lines of two programs logging to one file do not mix. A log that
// cannot be written is given up: it must not hold up the form.
void KeyLog::write_line(std::string line) {
  // Added before the write, so that line and newline go out in one call.
  line += '\n';
  // A short write counts as a failure too.
  if (::write(fd_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
    ::close(fd_);
    fd_ = -1;
  }
}

}  // namespace platform
