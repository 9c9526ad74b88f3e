/*
 * Rewrites a byte string one byte at a time: shown_as_glyph decides whether a byte becomes the
 * UTF-8 of its code page 437 glyph or passes unchanged for the emulator to print or act on.
 */
#include "tools/pty/cp437_terminal.h"

#include <cstdint>

#include "platform/charset/cp437.h"

namespace ptytest {
namespace {

bool cterm_acts_on(std::uint8_t byte) {
  switch (byte) {
    case 0x00:
    case 0x07:
    case 0x08:
    case 0x09:
    case 0x0A:
    case 0x0D:
    case 0x1B:
      return true;
    default:
      return false;
  }
}

bool shown_as_glyph(std::uint8_t byte, Cp437Controls controls) {
  if (byte >= 0x80) return true;
  if (byte >= 0x20 && byte < 0x7F) return false;  // ASCII is its own glyph
  // DEL, 0x7F, falls outside both ranges above, so it is a picture under kCterm and stays a
  // control under kActedOn.
  return controls == Cp437Controls::kCterm && !cterm_acts_on(byte);
}

}  // namespace

std::string cp437_terminal_to_utf8(std::string_view bytes, Cp437Controls controls) {
  std::string utf8;
  utf8.reserve(bytes.size());
  for (char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (shown_as_glyph(byte, controls))
      platform::append_utf8(utf8, platform::cp437_glyph(byte));
    else
      utf8 += c;
  }
  return utf8;
}

}  // namespace ptytest
