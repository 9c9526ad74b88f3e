// The DOOR32.SYS reader on any file. Holds: a file is read or refused with a fault, never
// both; a fault is one line of printable ASCII that names the line at fault; a file over the
// largest size is refused; what is read keeps every number in its range and every text within
// its length and on one line, and written out again reads back the same; LF alone for CR LF
// changes nothing; the heap used is bounded by the file; escaped_for_log gives printable ASCII
// that reads back as the text it shows.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/door/door32.h"
#include "tests/fuzz/check.h"
#include "tests/fuzz/heap_count.h"

namespace {

using fuzz::check;
using platform::Door32;
using platform::Door32Reading;

// A byte from 0x80 up fails either way: as a signed char it is negative and below 0x20, as an
// unsigned one it is above 0x7E.
bool printable_ascii(std::string_view text) {
  for (char c : text)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

// Takes lower-case digits only, so b gives 11 while B breaks the invariant.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  check(c >= 'a' && c <= 'f', "an escape is \\x and two hex digits");
  return c - 'a' + 10;
}

// What escaped_for_log shows, read back.
std::string unescaped(std::string_view shown) {
  std::string text;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (shown[i] != '\\') {
      check(shown[i] != '"', "a quote is escaped");
      text += shown[i];
      continue;
    }
    check(i + 1 < shown.size(), "an escape is whole");
    // Steps onto the character after the backslash, which decides the kind of escape.
    const char next = shown[++i];
    if (next == '\\' || next == '"') {
      text += next;
      continue;
    }
    // Both digits must be there before they are read. For \x1b they give 1 * 16 + 11 = 27, and i
    // then rests on the last digit for the loop to step past.
    check(next == 'x' && i + 2 < shown.size(), "an escape is \\x and two hex digits");
    text += static_cast<char>(hex_digit(shown[i + 1]) * 16 + hex_digit(shown[i + 2]));
    i += 2;
  }
  return text;
}

// Checks the escaped form of the first most bytes of text by reading it back.
void check_escaped(std::string_view text, std::size_t most) {
  const std::string shown = platform::escaped_for_log(text, most);
  check(printable_ascii(shown), "an escaped text is printable ASCII");
  // A byte takes at most four characters, as \x and two digits, and a cut adds three dots: with
  // most at 16 the bound is 67.
  check(shown.size() <= 4 * most + 3, "an escaped text is bounded");
  // Whether a cut is expected follows from the input's length, so a short text that itself ends in
  // three dots keeps them.
  const bool cut = text.size() > most;
  std::string_view body = shown;
  if (cut) {
    check(body.size() >= 3 && body.substr(body.size() - 3) == "...", "a cut text ends in ...");
    body.remove_suffix(3);
  }
  check(unescaped(body) == text.substr(0, most), "an escaped text reads back as its text");
}

// Writes the eleven fields one to a line, in the order read_door32 expects them; a change of order
// here would break the round trip in check_read.
std::string written(const Door32& file) {
  std::string text;
  for (const std::string& line :
       {std::to_string(static_cast<int>(file.comm_type)), std::to_string(file.comm_handle),
        std::to_string(file.baud_rate), file.bbs_software, std::to_string(file.user_record),
        file.real_name, file.handle, std::to_string(file.security_level),
        std::to_string(file.minutes_left), std::to_string(static_cast<int>(file.emulation)),
        std::to_string(file.node)})
    text += line + "\r\n";
  return text;
}

// Compares field by field, so a field added to Door32 goes unchecked until it is added here and in
// written.
bool same(const Door32& a, const Door32& b) {
  return a.comm_type == b.comm_type && a.comm_handle == b.comm_handle &&
         a.baud_rate == b.baud_rate && a.bbs_software == b.bbs_software &&
         a.user_record == b.user_record && a.real_name == b.real_name && a.handle == b.handle &&
         a.security_level == b.security_level && a.minutes_left == b.minutes_left &&
         a.emulation == b.emulation && a.node == b.node;
}

void check_text(const std::string& text) {
  check(text.size() <= platform::kLongestDoor32Text, "a text is within its length");
  check(text.find('\n') == std::string::npos, "a text is on one line");
  // The test for empty comes first because back() on an empty string is undefined.
  check(text.empty() || (text.back() != ' ' && text.back() != '\t' && text.back() != '\r'),
        "a text has no blank at its end");
}

void check_read(const Door32& file) {
  check(static_cast<int>(file.comm_type) <= 2, "the comm type is 0, 1 or 2");
  check(static_cast<int>(file.emulation) <= 4, "the emulation is 0 to 4");
  for (std::int32_t number : {file.comm_handle, file.baud_rate, file.user_record,
                              file.security_level, file.minutes_left, file.node})
    check(number >= 0, "a number has no sign");
  for (const std::string* text : {&file.bbs_software, &file.real_name, &file.handle}) {
    check_text(*text);
    check_escaped(*text, platform::kLongestDoor32Text);
  }
  const Door32Reading again = platform::read_door32(written(file));
  check(again.drop_file && same(*again.drop_file, file), "written out again it reads the same");
}

void check_fault(const Door32Reading& reading) {
  check(!reading.fault.empty(), "a refused file has its fault");
  check(printable_ascii(reading.fault), "a fault is one line of printable ASCII");
  check(reading.fault_line >= 0 && reading.fault_line <= 4097, "the line at fault is in the file");
  if (reading.fault_line > 0)
    check(reading.fault.rfind("line " + std::to_string(reading.fault_line) + " ", 0) == 0,
          "a fault names the line at fault");
}

// Drops a CR only when an LF follows directly; a lone CR stays, and of CR CR LF the first CR is
// kept.
std::string with_lf_alone(std::string_view contents) {
  std::string text;
  for (std::size_t i = 0; i < contents.size(); ++i)
    if (!(contents[i] == '\r' && i + 1 < contents.size() && contents[i + 1] == '\n'))
      text += contents[i];
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view contents(reinterpret_cast<const char*>(data), size);
  // The lambda holds references to this call's locals, so it is valid for this run only; each run
  // replaces it before the first check could call it.
  fuzz::run_description() = [&] {
    std::fprintf(stderr, "file:");
    for (char c : contents) std::fprintf(stderr, " %02x", static_cast<unsigned char>(c));
    std::fprintf(stderr, "\n");
  };
  fuzz::describe_when_asked();

  // The result is declared outside the block so that it outlives the counting, which ends before
  // the checks below build strings of their own.
  fuzz::HeapCount heap;
  std::optional<Door32Reading> reading;
  {
    fuzz::Counting counting(heap);
    reading = platform::read_door32(contents);
  }
  // A file of 100 bytes may use 64 * 100 + 1024 = 7424 bytes. Past the largest accepted size the
  // bound stops growing, so a huge file must be refused without being copied.
  check(heap.peak <=
            64 * static_cast<std::ptrdiff_t>(std::min(size, platform::kLargestDoor32File)) + 1024,
        "the heap used is bounded by the file");
  check(reading->drop_file.has_value() == reading->fault.empty(), "read or refused, never both");
  if (size > platform::kLargestDoor32File)
    check(!reading->drop_file && reading->fault_line == 0, "a file over the size is refused");
  if (reading->drop_file)
    check_read(*reading->drop_file);
  else
    check_fault(*reading);

  // Files over the size are left out because dropping their CRs could bring them under the limit
  // and change the outcome.
  if (size <= platform::kLargestDoor32File) {
    const Door32Reading lf = platform::read_door32(with_lf_alone(contents));
    check(lf.drop_file.has_value() == reading->drop_file.has_value() &&
              lf.fault_line == reading->fault_line,
          "LF alone for CR LF changes nothing");
    // Both readings are known to agree on having a file by now, so each may be dereferenced.
    if (lf.drop_file) check(same(*lf.drop_file, *reading->drop_file), "LF alone reads the same");
  }
  // With 16, longer inputs go through the cut form and inputs of up to 16 bytes through the whole
  // one, over raw bytes that the reader might refuse.
  check_escaped(contents, 16);
  return 0;
}
