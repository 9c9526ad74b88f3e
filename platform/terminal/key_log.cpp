#include "platform/terminal/key_log.h"

#include <fcntl.h>
#include <signal.h>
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

// O_NOFOLLOW: a link planted where the log goes must not redirect it; O_NONBLOCK: a FIFO there
// must not hold up the start. An existing file that others may read is made the owner's alone, as
// the log records what was typed; one that cannot be (another user's) is not written at all.
KeyLog::KeyLog(const std::string& path, Report report) : path_(path), report_(std::move(report)) {
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                  kOwnerOnly);
  if (fd < 0) {
    refuse(std::string("cannot be opened: ") + std::strerror(errno));
    return;
  }
  if (std::string problem = why_not_private(fd); !problem.empty()) {
    ::close(fd);
    refuse(problem);
    return;
  }
  fd_ = fd;
  const char* term = std::getenv("TERM");
  write_line("appgen key log, " + wall_clock_now() + ", TERM=" + (term ? term : "") +
             "; times in seconds since the terminal was taken");
}

KeyLog KeyLog::from_environment(Report report) {
  const char* path = std::getenv("APPGEN_KEYLOG");
  if (path == nullptr || *path == '\0') return KeyLog();
  return KeyLog(path, std::move(report));
}

// Why the file open on fd is not the user's own regular file, readable by nobody else once its
// other permissions are taken away; empty when it is.
std::string KeyLog::why_not_private(int fd) {
  struct stat file {};
  if (::fstat(fd, &file) != 0 || !S_ISREG(file.st_mode)) return "is not a regular file";
  if (file.st_uid != ::geteuid())
    return "belongs to another user, who could read what is typed; it is not written";
  if ((file.st_mode & (S_IRWXG | S_IRWXO)) == 0) return {};
  if (::fchmod(fd, file.st_mode & S_IRWXU) != 0 || ::fstat(fd, &file) != 0)
    return std::string("cannot be made readable by its owner only: ") + std::strerror(errno) +
           "; it is not written";
  if ((file.st_mode & (S_IRWXG | S_IRWXO)) != 0)
    return "stays readable by others; it is not written";
  return {};
}

void KeyLog::refuse(const std::string& why) {
  problem_ =
      std::string(program_invocation_short_name) + ": the key log " + path_ + " " + why + "\n";
  if (report_) report_(problem_);
}

KeyLog::~KeyLog() {
  if (fd_ >= 0) ::close(fd_);
}

KeyLog::KeyLog(KeyLog&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      report_(std::move(other.report_)),
      problem_(std::move(other.problem_)) {}

KeyLog& KeyLog::operator=(KeyLog&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    report_ = std::move(other.report_);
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
// cannot be written is given up: it must not hold up the form, nor end it (SIGXFSZ, whose
// default action would, at the file size limit: ignored for the write, which then fails).
void KeyLog::write_line(std::string line) {
  line += '\n';
  struct sigaction ignore {};
  struct sigaction before {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGXFSZ, &ignore, &before);
  const ssize_t written = ::write(fd_, line.data(), line.size());
  const int error = errno;
  ::sigaction(SIGXFSZ, &before, nullptr);
  if (written == static_cast<ssize_t>(line.size())) return;
  ::close(fd_);
  fd_ = -1;
  refuse(written < 0 ? std::string("cannot be written: ") + std::strerror(error) +
                           "; the keys are no longer logged"
                     : "took part of a line only (the disk is full, or the file at its size "
                       "limit); the keys are no longer logged");
}

}  // namespace platform
