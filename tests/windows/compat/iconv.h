// The one conversion the tests ask iconv for, code page 437 to UTF-32LE, made from Windows' own
// code page 437 table: the C runtime there has no iconv. Any other conversion is refused as
// iconv_open refuses an unknown one.
#pragma once

#include <windows.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

using iconv_t = void*;

inline iconv_t iconv_open(const char* to, const char* from) {
  if (std::strcmp(to, "UTF-32LE") != 0 || std::strcmp(from, "CP437") != 0) {
    errno = EINVAL;
    return reinterpret_cast<iconv_t>(-1);
  }
  static char cp437_to_utf32;
  return &cp437_to_utf32;
}

inline int iconv_close(iconv_t) {
  return 0;
}

// Byte by byte: every code page 437 byte is one character of the basic plane.
inline std::size_t iconv(iconv_t, char** in, std::size_t* in_left, char** out,
                         std::size_t* out_left) {
  while (*in_left > 0) {
    if (*out_left < 4) {
      errno = E2BIG;
      return static_cast<std::size_t>(-1);
    }
    wchar_t wide = 0;
    if (MultiByteToWideChar(437, MB_ERR_INVALID_CHARS, *in, 1, &wide, 1) != 1) {
      errno = EILSEQ;
      return static_cast<std::size_t>(-1);
    }
    auto code = static_cast<unsigned>(wide);
    for (int i = 0; i < 4; ++i) (*out)[i] = static_cast<char>((code >> (8 * i)) & 0xFF);
    *out += 4;
    *out_left -= 4;
    ++*in;
    --*in_left;
  }
  return 0;
}
