// A trace of what the terminal sends, for finding out what a terminal's keys are: with
// APPGEN_KEYLOG=FILE, each read from the terminal is appended to FILE as one line, with its time,
// its bytes (escaped), the keystrokes decoded from them, and the sequences swallowed (control
// strings, mouse reports, answers) or dropped (no key, cut short, stalled). Bytes that settle
// with no read (a lone Esc after its timeout) get a line too.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keys/keystroke.h"
#include "platform/terminal/key_decoder.h"

namespace platform {

class KeyLog {
 public:
  using Millis = std::chrono::milliseconds;

  // Where a line for standard error goes: why the log was refused, or given up.
  using Report = std::function<void(const std::string&)>;

  // No log: every record does nothing.
  KeyLog() = default;
  // Appends to the file at path, created readable and writable by its owner only, never through
  // a symbolic link; with no log (and problem() saying why, also to report) when it cannot be
  // opened, is not the user's own, or cannot be made readable by its owner only.
  explicit KeyLog(const std::string& path, Report report = {});
  // The log APPGEN_KEYLOG names, or none when it is unset or empty.
  static KeyLog from_environment(Report report);
  ~KeyLog();
  KeyLog(KeyLog&& other) noexcept;
  KeyLog& operator=(KeyLog&& other) noexcept;
  KeyLog(const KeyLog&) = delete;
  KeyLog& operator=(const KeyLog&) = delete;

  bool active() const { return fd_ >= 0; }
  // Why the file named is not logged to (refused, or given up when a write failed), a line for
  // standard error; empty while it is, or when none was named.
  const std::string& problem() const { return problem_; }

  // One read at time at (since the console started), what the decoder made of it, and the
  // decoder's notes since the last read.
  void record_read(Millis at, std::string_view bytes, const std::vector<Keystroke>& keys,
                   const DecoderNotes& notes);
  // What settled at time at with no byte read; nothing is written when nothing settled.
  void record_settled(Millis at, const std::vector<Keystroke>& keys, const DecoderNotes& notes);

  // Bytes as the log shows them: printable ASCII as it is, \e, \r, \n, \t, \a, \\, \" and
  // \xNN for the rest, in quotes.
  static std::string escaped(std::string_view bytes);

 private:
  static std::string why_not_private(int fd);
  void refuse(const std::string& why);
  void write_line(std::string line);

  int fd_ = -1;
  std::string path_;
  Report report_;
  std::string problem_;
};

}  // namespace platform
