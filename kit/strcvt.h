// String clean-up conversions on a copy of a string.
//
// Part of appgen's field-entry kit, included as <appgen/kit/strcvt.h>. For example, a name
// without blanks at either end, in upper case:
//   kit::strcvt(name, name, kit::kTrimLeading | kit::kTrimTrailing | kit::kUpperCase);
#pragma once

#include "platform/api.h"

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
APPGEN_API void strcvt(char* dest, const char* src, int flags);

}  // namespace kit
