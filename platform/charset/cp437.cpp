#include "platform/charset/cp437.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

namespace platform {
namespace {

// What a PC screen shows for 0x00..0x1F: pictures, not control codes (0 is a blank).
constexpr char32_t kControlGlyphs[32] = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
};
constexpr char32_t kDeleteGlyph = U'\u2302';

// 0x80..0xFF: accented letters, currency, box drawing, Greek and mathematics.
constexpr char32_t kHighGlyphs[128] = {
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',  // 80
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',  // 88
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',  // 90
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',  // 98
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',  // A0
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',  // A8
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',  // B0
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',  // B8
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',  // C0
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',  // C8
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',  // D0
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',  // D8
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',  // E0
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',  // E8
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',  // F0
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',  // F8
};

// The glyph of every byte.
constexpr std::array<char32_t, 256> kGlyphs = [] {
  std::array<char32_t, 256> glyphs{};
  for (int byte = 0; byte < 256; ++byte) {
    if (byte < 0x20)
      glyphs[byte] = kControlGlyphs[byte];
    else if (byte < 0x7F)
      glyphs[byte] = static_cast<char32_t>(byte);
    else if (byte == 0x7F)
      glyphs[byte] = kDeleteGlyph;
    else
      glyphs[byte] = kHighGlyphs[byte - 0x80];
  }
  return glyphs;
}();

using GlyphByte = std::pair<char32_t, std::uint8_t>;

// The way back: every (glyph, byte), sorted by glyph.
constexpr std::array<GlyphByte, 256> kBytesByGlyph = [] {
  std::array<GlyphByte, 256> pairs{};
  for (int byte = 0; byte < 256; ++byte)
    pairs[byte] = {kGlyphs[byte], static_cast<std::uint8_t>(byte)};
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}();

// Each glyph stands for one byte, but for the blank that 0 shows as well as 0x20.
constexpr bool glyphs_distinct() {
  for (std::size_t i = 1; i < kBytesByGlyph.size(); ++i)
    if (kBytesByGlyph[i].first == kBytesByGlyph[i - 1].first && kBytesByGlyph[i].first != U' ')
      return false;
  return true;
}
static_assert(glyphs_distinct(), "a glyph stands for two bytes");

// A Latin letter the code page lacks is typed as its plain base letter (Ł as L, ř as r), so that
// a name keeps every letter; the table is generated from Unicode's decompositions.
constexpr std::pair<char32_t, char> kBaseLetters[] = {
#include "platform/charset/cp437_base_letters.inc"
};
static_assert(std::is_sorted(std::begin(kBaseLetters), std::end(kBaseLetters)),
              "the base letters are looked up by binary search");

std::optional<std::uint8_t> base_letter(char32_t ch) {
  auto it = std::lower_bound(std::begin(kBaseLetters), std::end(kBaseLetters), ch,
                             [](const auto& entry, char32_t key) { return entry.first < key; });
  if (it == std::end(kBaseLetters) || it->first != ch) return std::nullopt;
  return static_cast<std::uint8_t>(it->second);
}

}  // namespace

char32_t cp437_glyph(std::uint8_t byte) {
  return kGlyphs[byte];
}

// Only the glyphs of printable bytes map back: a typed ♪ or ← is a character, and must not act
// as the Enter or Esc its control code stands for.
std::optional<std::uint8_t> cp437_from_unicode(char32_t ch) {
  if (ch >= 0x20 && ch < 0x7F) return static_cast<std::uint8_t>(ch);
  auto it = std::lower_bound(kBytesByGlyph.begin(), kBytesByGlyph.end(), GlyphByte{ch, 0});
  if (it == kBytesByGlyph.end() || it->first != ch || it->second < 0x80) return base_letter(ch);
  return it->second;
}

void append_utf8(std::string& text, char32_t codepoint) {
  if (codepoint < 0x80) {
    text += static_cast<char>(codepoint);
  } else if (codepoint < 0x800) {
    text += static_cast<char>(0xC0 | (codepoint >> 6));
    text += static_cast<char>(0x80 | (codepoint & 0x3F));
  } else if (codepoint < 0x10000) {
    text += static_cast<char>(0xE0 | (codepoint >> 12));
    text += static_cast<char>(0x80 | ((codepoint >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (codepoint & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | (codepoint >> 18));
    text += static_cast<char>(0x80 | ((codepoint >> 12) & 0x3F));
    text += static_cast<char>(0x80 | ((codepoint >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (codepoint & 0x3F));
  }
}

std::string shown_as_ascii(std::string_view text) {
  std::string shown;
  for (char c : text) shown += (c >= 0x20 && c < 0x7F) ? c : '?';
  return shown;
}

std::string cp437_to_utf8(std::string_view bytes) {
  std::string text;
  for (char byte : bytes) append_utf8(text, cp437_glyph(static_cast<std::uint8_t>(byte)));
  return text;
}

}  // namespace platform
