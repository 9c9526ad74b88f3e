#include "platform/charset/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <fstream>
#include <set>
#include <string>

namespace platform {
namespace {

struct GlyphCase {
  std::uint8_t byte;
  char32_t glyph;
};

const GlyphCase kGlyphs[] = {
    {0x00, U' '},      {0x01, U'\u263A'}, {0x02, U'\u263B'}, {0x03, U'\u2665'}, {0x07, U'\u2022'},
    {0x08, U'\u25D8'}, {0x09, U'\u25CB'}, {0x0A, U'\u25D9'}, {0x0D, U'\u266A'}, {0x1A, U'\u2192'},
    {0x1B, U'\u2190'}, {0x1F, U'\u25BC'}, {0x20, U' '},      {0x41, U'A'},      {0x7E, U'~'},
    {0x7F, U'\u2302'}, {0x80, U'\u00C7'}, {0x81, U'\u00FC'}, {0x82, U'\u00E9'}, {0x9C, U'\u00A3'},
    {0xA4, U'\u00F1'}, {0xB0, U'\u2591'}, {0xC9, U'\u2554'}, {0xDB, U'\u2588'}, {0xE1, U'\u00DF'},
    {0xE3, U'\u03C0'}, {0xE6, U'\u00B5'}, {0xF9, U'\u2219'}, {0xFA, U'\u00B7'}, {0xFE, U'\u25A0'},
    {0xFF, U'\u00A0'},
};

// glibc's converter, the reference for the upper half of the table.
class Iconv {
 public:
  Iconv() : handle_(iconv_open("UTF-32LE", "CP437")) {}
  ~Iconv() {
    if (valid()) iconv_close(handle_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  bool valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

  std::optional<char32_t> convert(std::uint8_t byte) {
    char in[1] = {static_cast<char>(byte)};
    unsigned char out[4] = {};
    char* in_ptr = in;
    char* out_ptr = reinterpret_cast<char*>(out);
    std::size_t in_left = sizeof in;
    std::size_t out_left = sizeof out;
    if (iconv(handle_, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1) ||
        out_left != 0)
      return std::nullopt;
    return static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
  }

 private:
  iconv_t handle_;
};

TEST(Cp437, UpperHalfIsIconvsCp437BothWays) {
  Iconv iconv;
  ASSERT_TRUE(iconv.valid()) << "iconv has no CP437 here";
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    auto expected = iconv.convert(static_cast<std::uint8_t>(byte));
    ASSERT_TRUE(expected) << "byte " << byte;
    EXPECT_EQ(cp437_glyph(static_cast<std::uint8_t>(byte)), *expected) << "byte " << byte;
    EXPECT_EQ(cp437_from_unicode(*expected), byte) << "byte " << byte;
  }
}

TEST(Cp437, GlyphsOfControlCodesAndHighBytes) {
  for (const auto& [byte, glyph] : kGlyphs)
    EXPECT_EQ(cp437_glyph(byte), glyph) << "byte " << int{byte};
}

// Every byte but 0 has a glyph of its own, and none is a control character, so no byte in a
// cell can reach the terminal as one.
TEST(Cp437, EveryByteShowsAsADistinctPrintableGlyph) {
  std::set<char32_t> seen;
  for (int byte = 1; byte <= 0xFF; ++byte) {
    char32_t glyph = cp437_glyph(static_cast<std::uint8_t>(byte));
    EXPECT_GE(glyph, U' ') << "byte " << byte;
    EXPECT_FALSE(glyph >= 0x7F && glyph <= 0x9F) << "byte " << byte;
    EXPECT_NE(glyph, U'\uFFFD') << "byte " << byte;
    EXPECT_TRUE(seen.insert(glyph).second) << "byte " << byte << " repeats a glyph";
  }
}

TEST(Cp437, PrintableBytesComeBackFromTheirGlyphs) {
  for (int byte = 0x20; byte <= 0xFF; ++byte) {
    if (byte == 0x7F) continue;
    auto back = cp437_from_unicode(cp437_glyph(static_cast<std::uint8_t>(byte)));
    ASSERT_TRUE(back.has_value()) << "byte " << byte;
    EXPECT_EQ(*back, byte);
  }
}

// Neither in the code page nor a letter with a base letter in it: the euro, CJK, an emoji, a
// ligature, a letter of its own, controls.
TEST(Cp437, CharactersOutsideTheCodePageHaveNoByte) {
  for (char32_t ch : {U'\u20AC', U'\u4E2D', U'\U0001F600', U'\u0152', U'\u00DE', U'\u0085', U'\t',
                      U'\0', U'\x7F'})
    EXPECT_FALSE(cp437_from_unicode(ch).has_value()) << "U+" << std::hex << int(ch);
}

// Each code point up to the end of Latin Extended-A gives the byte that Unicode's decompositions
// call for: its own byte, else its base letter's, else none. The build writes the expected bytes
// with tools/cp437_base_letters.py (where python3 is installed).
TEST(Cp437, LatinLettersGiveTheirByteOrTheirBaseLetterAsUnicodeDecomposesThem) {
  const std::string expected_file = APPGEN_CP437_EXPECTED;
  if (expected_file.empty()) GTEST_SKIP() << "python3 is not installed: no expected bytes";
  std::ifstream expected(expected_file);
  ASSERT_TRUE(expected) << "cannot read " << expected_file;
  std::string code, byte;
  int lines = 0;
  while (expected >> code >> byte) {
    ++lines;
    auto ch = static_cast<char32_t>(std::stoul(code, nullptr, 16));
    std::optional<std::uint8_t> want;
    if (byte != "-") want = static_cast<std::uint8_t>(std::stoul(byte, nullptr, 16));
    EXPECT_EQ(cp437_from_unicode(ch), want) << "U+" << code;
  }
  EXPECT_EQ(lines, 0x180 - 0x80) << "the expected bytes end early";
}

// Names typed letter by letter: each letter kept, the missing ones as their base letters.
TEST(Cp437, NamesKeepEveryLetter) {
  struct NameCase {
    std::u32string typed;
    std::string stored;
  };
  const NameCase cases[] = {
      {U"\u0141ukasz", "Lukasz"},                               // Łukasz
      {U"Dvo\u0159\u00E1k", "Dvor\xA0k"},                       // Dvořák: á is in the code page
      {U"\u0130stanbul \u0131\u015F\u0131k", "Istanbul isik"},  // İstanbul ışık
      {U"\u0150z Zo\u00EB", "Oz Zo\x89"},                       // Őz Zoë
  };
  for (const auto& [typed, stored] : cases) {
    std::string bytes;
    for (char32_t ch : typed) bytes += static_cast<char>(cp437_from_unicode(ch).value_or('?'));
    EXPECT_EQ(bytes, stored);
  }
}

// A typed ♪ or ← is a character, not the Enter or Esc whose code its glyph stands for.
TEST(Cp437, GlyphsOfControlCodesDoNotTurnBackIntoControlCodes) {
  for (int byte = 1; byte < 0x20; ++byte)
    EXPECT_FALSE(cp437_from_unicode(cp437_glyph(static_cast<std::uint8_t>(byte))).has_value())
        << "byte " << byte;
  EXPECT_FALSE(cp437_from_unicode(cp437_glyph(0x7F)).has_value());
}

struct Utf8Case {
  char32_t codepoint;
  std::string utf8;
};

// The first and last code point of each length.
const Utf8Case kUtf8[] = {
    {U'\0', std::string(1, '\0')},
    {U'\x7F', "\x7F"},
    {U'\u0080', "\xC2\x80"},
    {U'\u07FF', "\xDF\xBF"},
    {U'\u0800', "\xE0\xA0\x80"},
    {U'\uFFFF', "\xEF\xBF\xBF"},
    {U'\U00010000', "\xF0\x90\x80\x80"},
    {U'\U0010FFFF', "\xF4\x8F\xBF\xBF"},
};

TEST(Utf8, EachLengthIsEncoded) {
  for (const auto& [codepoint, utf8] : kUtf8) {
    std::string text = "x";
    append_utf8(text, codepoint);
    EXPECT_EQ(text, "x" + utf8) << "U+" << std::hex << static_cast<unsigned>(codepoint);
  }
}

// One, two and three bytes of UTF-8, and control codes as their pictures.
TEST(Cp437, TextBecomesTheUtf8OfItsGlyphs) {
  EXPECT_EQ(cp437_to_utf8("Ab,.txt"), "Ab,.txt");
  EXPECT_EQ(cp437_to_utf8("\x82t\xe9"), "\u00e9t\u0398");  // é, t, Θ
  EXPECT_EQ(cp437_to_utf8("a\tb\x1b\x7f"), "a\u25cbb\u2190\u2302");
  EXPECT_EQ(cp437_to_utf8(""), "");
}

}  // namespace
}  // namespace platform
