/*
 * Copies a string and then edits the copy in place, one pass per flag. No pass lengthens the text,
 * so the room needed for src and its terminator is enough throughout.
 */
#include "kit/strcvt.h"

#include <cstring>

#include "kit/char_class.h"

namespace kit {
namespace {

bool is_blank(char c) {
  return c == ' ';
}

template <typename Keep>
void keep_only(char* s, Keep keep) {
  // out never gets ahead of in, so no unread character is overwritten.
  char* out = s;
  for (char* in = s; *in != '\0'; ++in)
    if (keep(*in)) *out++ = *in;
  *out = '\0';
}

void trim_leading(char* s) {
  char* first = s;
  while (is_blank(*first)) ++first;
  if (first != s) std::memmove(s, first, std::strlen(first) + 1);
}

void trim_trailing(char* s) {
  // The end > s test stops the scan at the start of an empty or all-blank string.
  char* end = s + std::strlen(s);
  while (end > s && is_blank(end[-1])) --end;
  *end = '\0';
}

void squeeze_blanks(char* s) {
  char* out = s;
  for (char* in = s; *in != '\0';) {
    char c = *in++;
    *out++ = c;
    if (is_blank(c))
      while (is_blank(*in)) ++in;
  }
  *out = '\0';
}

void shift_case(char* s, int (*shift)(int)) {
  for (; *s != '\0'; ++s) *s = static_cast<char>(shift(*s));
}

}  // namespace

void strcvt(char* dest, const char* src, int flags) {
  if (dest != src) std::memmove(dest, src, std::strlen(src) + 1);
  // Each pass sees the result of the one before: letters-only then digits-only turns "A1 b2" into
  // "A b" and then " ". With both case flags set, lower case wins.
  if (flags & kRemoveBlanks) keep_only(dest, [](char c) { return !is_blank(c); });
  if (flags & kLettersOnly) keep_only(dest, [](char c) { return is_letter(c) || is_blank(c); });
  if (flags & kDigitsOnly) keep_only(dest, [](char c) { return is_digit(c) || is_blank(c); });
  if (flags & kTrimLeading) trim_leading(dest);
  if (flags & kTrimTrailing) trim_trailing(dest);
  if (flags & kSqueezeBlanks) squeeze_blanks(dest);
  if (flags & kUpperCase) shift_case(dest, to_upper);
  if (flags & kLowerCase) shift_case(dest, to_lower);
}

}  // namespace kit
