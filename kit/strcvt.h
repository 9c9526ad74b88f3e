// String clean-up conversions on a copy of a string.
#pragma once

namespace kit {

enum StrcvtFlags {
  kRemoveBlanks = 1,
  kLettersOnly = 2,
  kDigitsOnly = 4,
  kTrimLeading = 8,
  kTrimTrailing = 16,
  kSqueezeBlanks = 32,
  kUpperCase = 64,
  kLowerCase = 128,
};

// Copies src into dest (which may be src itself) and applies the conversions set in flags, in
// ascending order of their values. dest needs room for src and its terminator.
void strcvt(char* dest, const char* src, int flags);

}  // namespace kit
