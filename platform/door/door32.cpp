/*
 * Parses a drop file held in memory and escapes text for a log line. read_door32 refuses oversized
 * contents, cuts the rest into lines and hands them to a Reader, whose checks run in line order.
 * Each check either passes, storing the value it read, or records the fault's line and sentence;
 * the drop file is handed over only when they all pass. The lines are views into the caller's
 * buffer, which must stay alive during the call, while the result holds its own copies.
 */
#include "platform/door/door32.h"

#include <array>
#include <cstdio>
#include <limits>
#include <utility>
#include <vector>

namespace platform {
namespace {

constexpr int kLines = 11;
constexpr std::array<const char*, kLines> kLineNames = {
    "the comm type",     "the comm or socket handle", "the baud rate",
    "the BBS software",  "the user's record number",  "the user's real name",
    "the user's handle", "the security level",        "the minutes left",
    "the emulation",     "the node number",
};
// How much of a line a fault shows.
constexpr std::size_t kShownInFault = 24;

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

// The line without its line end and the blanks before it.
std::string_view trimmed_end(std::string_view line) {
  while (!line.empty() && (is_blank(line.back()) || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

// Used for numbers and for the blank-line test; text lines go through trimmed_end alone and keep
// their leading blanks.
std::string_view trimmed(std::string_view line) {
  line = trimmed_end(line);
  while (!line.empty() && is_blank(line.front())) line.remove_prefix(1);
  return line;
}

// A final line feed adds no line, so "a" and "b" give two lines with or without one after "b".
// Blank lines in between are kept, since a line's position decides its meaning.
std::vector<std::string_view> lines_of(std::string_view contents) {
  std::vector<std::string_view> lines;
  while (!contents.empty()) {
    const std::size_t end = contents.find('\n');
    lines.push_back(contents.substr(0, end));
    if (end == std::string_view::npos) break;
    contents.remove_prefix(end + 1);
  }
  return lines;
}

std::optional<std::int32_t> number_of(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Tested after each digit, so value never exceeds 2147483647 * 10 + 9 and a long run of digits
    // cannot overflow 64 bits.
    if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

// Lets number tell a text that is not a number from one that is too large, as number_of gives
// nothing for both.
bool all_digits(std::string_view text) {
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return !text.empty();
}

// Reads the lines one by one into a drop file, stopping at the first fault.
class Reader {
 public:
  explicit Reader(std::vector<std::string_view> lines) : lines_(std::move(lines)) {}

  Door32Reading read() {
    Door32 file;
    std::int32_t comm_type = 0;
    std::int32_t emulation = 0;
    // The && chain stops at the first failing check, so no later check overwrites its fault.
    const bool whole =
        choice(1, comm_type, 2, "0 (local), 1 (serial) or 2 (telnet)") &&
        number(2, file.comm_handle) && number(3, file.baud_rate) && text(4, file.bbs_software) &&
        number(5, file.user_record) && text(6, file.real_name) && text(7, file.handle) &&
        number(8, file.security_level) && number(9, file.minutes_left) &&
        choice(10, emulation, 4, "0 (ASCII), 1 (ANSI), 2 (Avatar), 3 (RIP) or 4 (max graphics)") &&
        number(11, file.node) && nothing_after();
    if (whole) {
      // Both casts give a declared enumerator because choice has limited the values to 0 to 2 and
      // 0 to 4.
      file.comm_type = static_cast<CommType>(comm_type);
      file.emulation = static_cast<Emulation>(emulation);
      reading_.drop_file = std::move(file);
    }
    // This empties reading_, so a Reader serves for one read only.
    return std::move(reading_);
  }

 private:
  // Line n's text, or nothing when the file ends before it (a fault).
  std::optional<std::string_view> line(int n) {
    if (n <= static_cast<int>(lines_.size())) return lines_[n - 1];
    if (lines_.empty())
      fail(0, "the file is empty");
    else
      fail(n, named(n) + " is missing: the file has only " + std::to_string(lines_.size()) +
                  (lines_.size() == 1 ? " line" : " lines"));
    return std::nullopt;
  }

  bool number(int n, std::int32_t& value) {
    const std::optional<std::string_view> text = line(n);
    if (!text) return false;
    const std::string_view digits = trimmed(*text);
    if (digits.empty()) return fail(n, named(n) + " is empty");
    if (!all_digits(digits)) return fail(n, named(n) + ": " + shown(digits) + " is not a number");
    const std::optional<std::int32_t> parsed = number_of(digits);
    if (!parsed) return fail(n, named(n) + ": " + shown(digits) + " is more than 2147483647");
    value = *parsed;
    return true;
  }

  bool choice(int n, std::int32_t& value, std::int32_t last, const char* values) {
    const std::optional<std::string_view> text = line(n);
    if (!text) return false;
    const std::string_view digits = trimmed(*text);
    const std::optional<std::int32_t> parsed = number_of(digits);
    // An empty text, a non-number and a number out of range all get the same sentence, which lists
    // the accepted values.
    if (!parsed || *parsed > last)
      return fail(n, named(n) + ": " + shown(digits) + " is not " + values);
    value = *parsed;
    return true;
  }

  bool text(int n, std::string& value) {
    const std::optional<std::string_view> text = line(n);
    if (!text) return false;
    const std::string_view kept = trimmed_end(*text);
    // Measured after the end is trimmed: 80 bytes pass, 81 are refused rather than cut.
    if (kept.size() > kLongestDoor32Text)
      return fail(n, named(n) + " is longer than " + std::to_string(kLongestDoor32Text) + " bytes");
    value = kept;
    return true;
  }

  bool nothing_after() {
    for (std::size_t i = kLines; i < lines_.size(); ++i)
      if (!trimmed(lines_[i]).empty())
        return fail(static_cast<int>(i) + 1,
                    "line " + std::to_string(i + 1) + " is one too many: DOOR32.SYS has 11 lines");
    return true;
  }

  // n must be 1 to 11, as it indexes kLineNames; nothing_after therefore words its own line label.
  static std::string named(int n) {
    return "line " + std::to_string(n) + " (" + kLineNames[n - 1] + ")";
  }

  static std::string shown(std::string_view text) {
    return '"' + escaped_for_log(text, kShownInFault) + '"';
  }

  // Returns false so that a check can record its fault and fail in one statement.
  bool fail(int n, std::string why) {
    reading_.fault_line = n;
    reading_.fault = std::move(why);
    return false;
  }

  std::vector<std::string_view> lines_;
  Door32Reading reading_;
};

}  // namespace

Door32Reading read_door32(std::string_view contents) {
  if (contents.size() > kLargestDoor32File) {
    Door32Reading refused;
    // fault_line stays 0, which marks the file as a whole.
    refused.fault = "the file is larger than " + std::to_string(kLargestDoor32File) +
                    " bytes, which no DOOR32.SYS is";
    return refused;
  }
  return Reader(lines_of(contents)).read();
}

std::string escaped_for_log(std::string_view text, std::size_t most) {
  std::string shown;
  for (std::size_t i = 0; i < text.size() && i < most; ++i) {
    // Without the unsigned cast, a byte such as 0xE9 could be negative where char is signed and
    // would not print as \xe9.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\\' || c == '"') {
      shown += '\\';
      shown += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      shown += static_cast<char>(c);
    } else {
      // Room for the four characters of \xHH and the terminating null.
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      shown += hex;
    }
  }
  // most counts bytes of the input, not of the result: 24 control characters give 96 characters
  // before the dots.
  if (text.size() > most) shown += "...";
  return shown;
}

}  // namespace platform
