#include "platform/cp437.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace platform {
namespace {

constexpr char32_t kReplacement = U'\uFFFD';

// iconv turns 0x01..0x1F and 0x7F into control characters, but a PC screen shows them as
// these glyphs.
constexpr std::array<char32_t, 32> kControlGlyphs = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
};
constexpr char32_t kDeleteGlyph = U'\u2302';

// The Unicode character of one code page 437 byte, as glibc's converter knows it.
char32_t convert_high_byte(iconv_t to_utf32, std::uint8_t byte) {
  char in[1] = {static_cast<char>(byte)};
  unsigned char out[4] = {};
  char* in_ptr = in;
  char* out_ptr = reinterpret_cast<char*>(out);
  std::size_t in_left = sizeof in;
  std::size_t out_left = sizeof out;
  if (iconv(to_utf32, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1) ||
      out_left != 0)
    return kReplacement;
  return static_cast<char32_t>(out[0]) | static_cast<char32_t>(out[1]) << 8 |
         static_cast<char32_t>(out[2]) << 16 | static_cast<char32_t>(out[3]) << 24;
}

struct HighHalf {
  std::array<char32_t, 128> glyphs{};
  // (glyph, byte), sorted by glyph, for the way back.
  std::vector<std::pair<char32_t, std::uint8_t>> bytes;
};

HighHalf build_high_half() {
  HighHalf table;
  table.glyphs.fill(kReplacement);
  iconv_t to_utf32 = iconv_open("UTF-32LE", "CP437");
  if (to_utf32 == reinterpret_cast<iconv_t>(-1)) return table;
  for (int i = 0; i < 128; ++i) {
    auto byte = static_cast<std::uint8_t>(0x80 + i);
    char32_t glyph = convert_high_byte(to_utf32, byte);
    table.glyphs[i] = glyph;
    if (glyph != kReplacement) table.bytes.emplace_back(glyph, byte);
  }
  iconv_close(to_utf32);
  std::sort(table.bytes.begin(), table.bytes.end());
  return table;
}

const HighHalf& high_half() {
  static const HighHalf table = build_high_half();
  return table;
}

}  // namespace

char32_t cp437_glyph(std::uint8_t byte) {
  if (byte < kControlGlyphs.size()) return kControlGlyphs[byte];
  if (byte == 0x7F) return kDeleteGlyph;
  if (byte < 0x80) return byte;
  return high_half().glyphs[byte - 0x80];
}

// Only the glyphs of printable bytes map back: a typed ♪ or ← is a character, and must not act
// as the Enter or Esc its control code stands for.
std::optional<std::uint8_t> cp437_from_unicode(char32_t ch) {
  if (ch >= 0x20 && ch < 0x7F) return static_cast<std::uint8_t>(ch);
  const auto& bytes = high_half().bytes;
  auto it = std::lower_bound(bytes.begin(), bytes.end(), std::pair<char32_t, std::uint8_t>{ch, 0});
  if (it == bytes.end() || it->first != ch) return std::nullopt;
  return it->second;
}

std::string cp437_to_utf8(std::string_view bytes) {
  std::string text;
  for (char byte : bytes) {
    char32_t glyph = cp437_glyph(static_cast<std::uint8_t>(byte));
    if (glyph < 0x80) {
      text += static_cast<char>(glyph);
    } else if (glyph < 0x800) {
      text += static_cast<char>(0xC0 | (glyph >> 6));
      text += static_cast<char>(0x80 | (glyph & 0x3F));
    } else {
      text += static_cast<char>(0xE0 | (glyph >> 12));
      text += static_cast<char>(0x80 | ((glyph >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (glyph & 0x3F));
    }
  }
  return text;
}

}  // namespace platform
