#include "platform/terminal/terminal_charset.h"

#include <poll.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "platform/terminal/terminal_io.h"
#include "platform/terminal/utf8.h"

namespace platform {
namespace {

using Millis = std::chrono::milliseconds;

// é, then where is the cursor; afterwards its two columns blanked.
constexpr std::string_view kAskUtf8 = "\r\xc3\xa9\033[6n";
// Two spaces, because a terminal that is not UTF-8 drew two characters; the last \r leaves the
// cursor at the start of the row.
constexpr std::string_view kBlankAsked = "\r  \r";
constexpr std::string_view kReplacement = "\xef\xbf\xbd";  // U+FFFD

iconv_t open_iconv(const std::string& to, const std::string& from) {
  iconv_t cd = ::iconv_open(to.c_str(), from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1))
    throw std::system_error(errno, std::generic_category(),
                            "cannot convert between " + from + " and " + to);
  return cd;
}

// The conversion of one whole input; nothing when it fails.
bool convert(iconv_t cd, std::string_view in, std::string& out) {
  ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
  // Room for one character only: a longer result fails with E2BIG and counts as not convertible.
  char buffer[16];
  char* from = const_cast<char*>(in.data());
  std::size_t from_left = in.size();
  char* to = buffer;
  std::size_t to_left = sizeof buffer;
  if (::iconv(cd, &from, &from_left, &to, &to_left) == static_cast<std::size_t>(-1)) return false;
  // With no input, iconv writes what returns a stateful set to its initial state, so the bytes of
  // each character stand on their own.
  if (::iconv(cd, nullptr, nullptr, &to, &to_left) == static_cast<std::size_t>(-1)) return false;
  out.append(buffer, sizeof buffer - to_left);
  return true;
}

// The first cursor position report ESC [ row ; col R in bytes: its column, and where it begins
// and ends; column 0 while there is none.
struct PositionReport {
  // Terminals count columns from 1, which leaves 0 free to mean no report.
  int column = 0;
  std::size_t begin = 0;
  std::size_t end = 0;
};

PositionReport find_position_report(const std::string& bytes) {
  for (std::size_t at = bytes.find("\033["); at != std::string::npos;
       at = bytes.find("\033[", at + 1)) {
    int row = 0;
    int col = 0;
    char final = 0;
    int length = 0;
    // %n is not counted in the result, hence 3. "ab\033[5;2R" gives column 2, begin 2 and end 8; a
    // key such as "\033[1;5C" fails on its final letter, and a report cut short matches fewer than
    // 3 fields until more bytes are read.
    if (std::sscanf(bytes.c_str() + at, "\033[%d;%d%c%n", &row, &col, &final, &length) == 3 &&
        final == 'R')
      return {col, at, at + static_cast<std::size_t>(length)};
  }
  return {};
}

Millis since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<Millis>(std::chrono::steady_clock::now() - start);
}

// The name folded to lower case without its dashes and underscores, as iconv matches names.
std::string folded_name(std::string_view name) {
  std::string folded;
  // The cast matters: tolower is undefined for a negative char, which a byte above 127 can be.
  for (char c : name)
    if (c != '-' && c != '_')
      folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return folded;
}

bool iconv_knows(const std::string& codeset) {
  iconv_t cd = ::iconv_open(codeset.c_str(), "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  ::iconv_close(cd);
  return true;
}

}  // namespace

std::optional<CharsetChoice> choose_charset(const char* named, bool bbs_terminal_type) {
  using Set = CharsetChoice::Set;
  if (named == nullptr || *named == '\0')
    return CharsetChoice{
        .set = bbs_terminal_type ? Set::kCp437 : Set::kFromLocale, .codeset = {}, .said = false};
  const std::string folded = folded_name(named);
  if (folded == "cp437" || folded == "437" || folded == "ibm437")
    return CharsetChoice{.set = Set::kCp437, .codeset = {}, .said = true};
  if (folded == "utf8") return CharsetChoice{.set = Set::kUtf8, .codeset = {}, .said = true};
  // iconv gets the name as it was given; the folded form serves only the comparisons above.
  if (!iconv_knows(named)) return std::nullopt;
  return CharsetChoice{.set = Set::kNamed, .codeset = named, .said = true};
}

Utf8Answer ask_whether_utf8(int input_fd, int output_fd, Millis limit, std::string& typed) {
  // Taken before the query is written, so a slow write shortens the wait for the answer.
  const auto start = std::chrono::steady_clock::now();
  std::string_view ask = kAskUtf8;
  if (write_all(output_fd, ask, -1, static_cast<int>(limit.count())) != WriteEnd::kWritten)
    return Utf8Answer::kNoAnswer;
  // Bounded: a terminal that sends on and on without answering is read no further than this.
  constexpr std::size_t kMostRead = 4096;
  std::string reply;
  PositionReport report;
  // The size is tested before a read of up to 256 bytes, so reply can reach 4095 + 256 = 4351
  // bytes.
  while (report.column == 0 && since(start) < limit && reply.size() < kMostRead) {
    pollfd input{input_fd, POLLIN, 0};
    if (::poll(&input, 1, static_cast<int>((limit - since(start)).count())) <= 0) break;
    char bytes[256];
    ssize_t n = ::read(input_fd, bytes, sizeof bytes);
    if (n <= 0) break;
    reply.append(bytes, static_cast<std::size_t>(n));
    // The whole reply is searched again, since a report may be split between reads.
    report = find_position_report(reply);
  }
  // Blanked without an answer too, as the character may have been drawn all the same.
  std::string_view blank = kBlankAsked;
  write_all(output_fd, blank, -1, static_cast<int>(limit.count()));
  if (report.column == 0) {
    typed += reply;
    return Utf8Answer::kNoAnswer;
  }
  // Only the report is cut out: "a", report, "b" leaves "ab" in typed.
  typed.append(reply, 0, report.begin);
  typed.append(reply, report.end);
  // The \r put the cursor in column 1, so one character drawn leaves it in column 2 and two leave
  // it in column 3.
  return report.column == 2 ? Utf8Answer::kUtf8 : Utf8Answer::kNotUtf8;
}

char ascii_stand_in(char32_t glyph) {
  switch (glyph) {
    case U'─':
    case U'═':
    case U'▬':
    case U'↔':
      return '-';
    case U'│':
    case U'║':
    case U'↕':
    case U'↨':
      return '|';
    case U'←':
    case U'◄':
      return '<';
    case U'→':
    case U'►':
      return '>';
    case U'↑':
    case U'▲':
    case U'⌂':
      return '^';
    case U'↓':
    case U'▼':
      return 'v';
    case U'○':
    case U'◘':
    case U'◙':
    case U'☺':
    case U'☻':
      return 'o';
    default:
      break;
  }
  // The ranges overlap the cases above and each other, so order decides: ─ (U+2500) has already
  // returned '-', └ (U+2514) gives '+', █ (U+2588) gives '#', and ♥ (U+2665) falls through to '*'.
  if (glyph >= 0x2500 && glyph <= 0x257F) return '+';  // the other box lines: corners, crossings
  if (glyph >= 0x2580 && glyph <= 0x25A0) return '#';  // blocks, shades, the square
  if (glyph >= 0x2000 && glyph <= 0x26FF) return '*';  // bullets, suits, notes, the sun
  return '?';
}

// The plain descriptor refuses a character the set lacks, which is how encode_character knows to
// try the transliterating one.
TerminalCharset::TerminalCharset(const std::string& codeset)
    : to_terminal_(open_iconv(codeset, "UTF-8")),
      to_terminal_transliterated_(open_iconv(codeset + "//TRANSLIT", "UTF-8")),
      from_terminal_(open_iconv("UTF-8", codeset)) {}

TerminalCharset::~TerminalCharset() {
  ::iconv_close(to_terminal_);
  ::iconv_close(to_terminal_transliterated_);
  ::iconv_close(from_terminal_);
}

std::string TerminalCharset::encode(std::string_view utf8) const {
  std::string out;
  out.reserve(utf8.size());
  while (!utf8.empty()) {
    char32_t glyph = 0;
    std::size_t length =
        static_cast<unsigned char>(utf8[0]) < 0x80 ? 0 : utf8_character(utf8, glyph);
    // Length 0 stands for a byte passed on unchanged; dropping exactly one byte keeps the loop
    // moving through malformed input.
    if (length == 0) {
      out += utf8[0];
      utf8.remove_prefix(1);
      continue;
    }
    out += encode_character(utf8.substr(0, length), glyph);
    utf8.remove_prefix(length);
  }
  return out;
}

// One cell, one character: a transliteration of more (← as "<-") would push the rest of the
// row along, and one that gives only '?' says no more than the stand-in.
std::string TerminalCharset::encode_character(std::string_view utf8, char32_t glyph) const {
  std::string out;
  if (convert(to_terminal_, utf8, out)) return out;
  out.clear();
  // The one-byte limit applies to transliterations alone; an exact conversion above may take
  // several bytes.
  if (convert(to_terminal_transliterated_, utf8, out) && out.size() == 1 && out != "?") return out;
  return std::string(1, ascii_stand_in(glyph));
}

// Unlike convert, this does not reset the descriptor, so a stateful set's shift state carries over
// from one read to the next.
std::string TerminalCharset::decode(std::string_view bytes) {
  std::string in = held_ + std::string(bytes);
  held_.clear();
  std::string out;
  char* from = in.data();
  std::size_t from_left = in.size();
  while (from_left > 0) {
    char buffer[1024];
    char* to = buffer;
    std::size_t to_left = sizeof buffer;
    const std::size_t done = ::iconv(from_terminal_, &from, &from_left, &to, &to_left);
    // Saved at once, because the append may allocate and change errno.
    const int error = errno;
    out.append(buffer, sizeof buffer - to_left);
    if (done != static_cast<std::size_t>(-1)) break;
    if (error == EINVAL) {  // cut off: the rest comes with the next read
      // iconv has moved from past all it converted, so just the incomplete tail is kept and put in
      // front of the next read.
      held_.assign(from, from_left);
      break;
    }
    if (error == EILSEQ) {
      out += kReplacement;
      // Skips a single byte, so that a valid character right after the bad one is still decoded. A
      // full buffer (E2BIG) skips nothing and goes round again.
      ++from;
      --from_left;
    } else if (error != E2BIG) {
      break;
    }
  }
  return out;
}

}  // namespace platform
