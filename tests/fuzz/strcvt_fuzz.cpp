// strcvt on any string with each of the 256 flag combinations, into a buffer of exactly the
// source's size and in place. Holds: the result is no longer than the source; its non-blank
// characters are the source's that the filters keep, in order, in the case the flags ask for;
// blanks are only taken away, and only as the blank flags say; in place gives the same result;
// the source is left alone.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kit/strcvt.h"
#include "tests/fuzz/check.h"

namespace {

using fuzz::check;

bool is_blank(char c) {
  return c == ' ';
}
bool is_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

char with_case(char c, int flags) {
  if ((flags & kit::kUpperCase) && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if ((flags & kit::kLowerCase) && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return c;
}

bool kept_by_filters(char c, int flags) {
  if (is_blank(c)) return true;
  if ((flags & kit::kLettersOnly) && !is_letter(c)) return false;
  if ((flags & kit::kDigitsOnly) && !is_digit(c)) return false;
  return true;
}

// The source's characters that the filters keep, in the case the flags ask for: the result,
// before any blank is taken away.
std::string filtered(const std::string& source, int flags) {
  std::string kept;
  for (char c : source)
    if (kept_by_filters(c, flags)) kept += with_case(c, flags);
  return kept;
}

std::string without_blanks(const std::string& text) {
  std::string rest;
  for (char c : text)
    if (!is_blank(c)) rest += c;
  return rest;
}

// Whether part is what remains of whole after taking some of its blanks away.
bool is_blanks_taken_from(const std::string& part, const std::string& whole) {
  std::size_t at = 0;
  for (char c : whole) {
    if (at < part.size() && part[at] == c)
      ++at;
    else if (!is_blank(c))
      return false;
  }
  return at == part.size();
}

void check_blank_flags(const std::string& result, const std::string& kept, int flags) {
  constexpr int kBlankFlags =
      kit::kRemoveBlanks | kit::kTrimLeading | kit::kTrimTrailing | kit::kSqueezeBlanks;
  check(without_blanks(result) == without_blanks(kept),
        "the non-blank characters are the source's that the flags keep");
  check(is_blanks_taken_from(result, kept), "only blanks are taken away");
  if ((flags & kBlankFlags) == 0) check(result == kept, "without a blank flag no blank goes");
  if (flags & kit::kRemoveBlanks)
    check(result.find(' ') == std::string::npos, "flag 1 leaves no blank");
  if (flags & kit::kTrimLeading)
    check(result.empty() || !is_blank(result.front()), "flag 8 leaves no leading blank");
  if (flags & kit::kTrimTrailing)
    check(result.empty() || !is_blank(result.back()), "flag 16 leaves no trailing blank");
  if (flags & kit::kSqueezeBlanks)
    check(result.find("  ") == std::string::npos, "flag 32 leaves no two blanks together");
}

void check_flags(const std::string& source, int flags) {
  const std::vector<char> original(source.c_str(), source.c_str() + source.size() + 1);
  std::vector<char> src = original;
  // Exactly the room the source needs, so that a write past it or before it is caught.
  std::vector<char> dest(src.size(), '\x55');
  kit::strcvt(dest.data(), src.data(), flags);
  check(src == original, "the source is left alone");
  const char* end = static_cast<const char*>(std::memchr(dest.data(), '\0', dest.size()));
  check(end != nullptr, "the result is no longer than the source");
  const std::string result(dest.data(), static_cast<std::size_t>(end - dest.data()));
  check_blank_flags(result, filtered(source, flags), flags);

  kit::strcvt(src.data(), src.data(), flags);
  check(std::string(src.data()) == result, "in place gives the same result");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string source(reinterpret_cast<const char*>(data),
                           strnlen(reinterpret_cast<const char*>(data), size));
  int flags = 0;
  fuzz::run_description() = [&] {
    std::fprintf(stderr, "flags %d, source:", flags);
    for (char c : source) std::fprintf(stderr, " %02x", static_cast<unsigned char>(c));
    std::fprintf(stderr, "\n");
  };
  for (; flags <= 255; ++flags) check_flags(source, flags);
  return 0;
}
