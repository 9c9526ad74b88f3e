// Code page 437 and Unicode both ways, and the key decoder's reading of UTF-8. Holds: any bytes'
// UTF-8 is well formed, one character per byte, with no control character in it, and each
// printable byte's character maps back to the byte; a character maps only to a byte whose glyph
// it is, printable ASCII to itself, and never to a control code; the decoder reads UTF-8 as
// Unicode's well-formed sequences, giving each character's byte typed by its code and dropping
// every ill-formed part without taking the byte after it.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/charset/cp437.h"
#include "platform/terminal/key_decoder.h"
#include "tests/fuzz/check.h"
#include "tests/fuzz/pc_keystrokes.h"

namespace {

using fuzz::check;
using platform::Keystroke;
using Millis = platform::KeyDecoder::Millis;

constexpr char32_t kReplacement = U'\uFFFD';

// One unit of UTF-8 as Unicode reads it: a well-formed sequence and its character, or a maximal
// subpart of an ill-formed one (at least one byte), which is no character.
struct Unit {
  std::optional<char32_t> character;
  std::size_t length;
};

std::size_t sequence_length(std::uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Unicode's table of well-formed byte sequences: the second byte's range depends on the lead.
bool continues(std::uint8_t lead, std::size_t index, std::uint8_t byte) {
  if (index > 1) return byte >= 0x80 && byte <= 0xBF;
  switch (lead) {
    case 0xE0:
      return byte >= 0xA0 && byte <= 0xBF;
    case 0xED:
      return byte >= 0x80 && byte <= 0x9F;
    case 0xF0:
      return byte >= 0x90 && byte <= 0xBF;
    case 0xF4:
      return byte >= 0x80 && byte <= 0x8F;
    default:
      return byte >= 0x80 && byte <= 0xBF;
  }
}

Unit unit_at(std::string_view text, std::size_t at) {
  const auto lead = static_cast<std::uint8_t>(text[at]);
  const std::size_t length = sequence_length(lead);
  if (length == 0) return {std::nullopt, 1};
  constexpr std::uint8_t kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t character = lead & kLeadBits[length];
  for (std::size_t i = 1; i < length; ++i) {
    if (at + i >= text.size()) return {std::nullopt, i};
    const auto byte = static_cast<std::uint8_t>(text[at + i]);
    if (!continues(lead, i, byte)) return {std::nullopt, i};
    character = character << 6 | (byte & 0x3F);
  }
  return {character, length};
}

std::vector<Unit> units_of(std::string_view text) {
  std::vector<Unit> units;
  for (std::size_t at = 0; at < text.size(); at += units.back().length)
    units.push_back(unit_at(text, at));
  return units;
}

bool is_control(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

void check_from_unicode(char32_t c) {
  const std::optional<std::uint8_t> byte = platform::cp437_from_unicode(c);
  if (c >= 0x20 && c < 0x7F) {
    check(byte == c, "printable ASCII maps to itself");
    return;
  }
  if (!byte) return;
  if (*byte < 0x80) {
    // A Latin letter the code page lacks, typed as its base letter.
    const bool letter = (*byte >= 'A' && *byte <= 'Z') || (*byte >= 'a' && *byte <= 'z');
    check(letter && c >= 0xC0 && c <= 0x17F,
          "only a Latin letter without a byte maps to ASCII, and to a letter");
    return;
  }
  check(platform::cp437_glyph(*byte) == c, "a character maps to the byte whose glyph it is");
}

void check_to_utf8(std::string_view bytes) {
  const std::string text = platform::cp437_to_utf8(bytes);
  const std::vector<Unit> units = units_of(text);
  check(units.size() == bytes.size(), "one character for each byte");
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(bytes[i]);
    check(units[i].character.has_value(), "the UTF-8 is well formed");
    const char32_t c = *units[i].character;
    check(!is_control(c), "no control character reaches the terminal");
    check(c == platform::cp437_glyph(byte), "each byte becomes its glyph");
    check(c != kReplacement, "every byte has a glyph");
    check_from_unicode(c);
    const bool printable = (byte >= 0x20 && byte < 0x7F) || byte >= 0x80;
    if (printable) check(platform::cp437_from_unicode(c) == byte, "a printable byte comes back");
  }
}

// A C1 control that begins a control string (DCS, SOS, OSC, PM, APC in their 8-bit form) or a
// key sequence (CSI, SS3): what follows it is the string's or the sequence's, up to its end.
bool begins_string(const Unit& unit) {
  if (!unit.character) return false;
  const char32_t c = *unit.character;
  return c == 0x90 || c == 0x98 || c == 0x9D || c == 0x9E || c == 0x9F || c == 0x9B || c == 0x8F;
}

// What the decoder must give for each unit of text that holds no Esc, up to a C1 control that
// begins a string or a sequence: a printable ASCII byte typed, some key for each other ASCII byte
// (but the LF of a CR LF), a character's byte typed by its code, nothing for a character without
// one or for an ill-formed part.
void check_decoder_utf8(std::string_view bytes) {
  std::string text(bytes);
  for (char& c : text)
    if (c == '\x1b') c = 'x';
  platform::KeyDecoder decoder;
  std::vector<Keystroke> keys;
  decoder.feed(text, Millis{1000}, keys);
  decoder.idle(Millis{3000}, keys);

  std::size_t next = 0;
  std::size_t at = 0;
  bool in_string = false;
  for (const Unit& unit : units_of(text)) {
    if (begins_string(unit)) {
      in_string = true;
      break;
    }
    const auto lead = static_cast<std::uint8_t>(text[at]);
    const bool after_cr = at > 0 && text[at - 1] == '\r';
    at += unit.length;
    if (lead == '\n' && after_cr) continue;  // CR LF is one Enter
    std::optional<std::uint8_t> typed;
    if (unit.character && *unit.character >= 0x80) {
      typed = platform::cp437_from_unicode(*unit.character);
      if (!typed) continue;
    } else if (!unit.character) {
      continue;
    }
    check(next < keys.size(), "each character the code page has is a keystroke");
    const Keystroke key = keys[next++];
    check(fuzz::is_pc_keystroke(key), "an ASCII byte is a PC keystroke");
    if (typed) check(key == Keystroke{0, *typed}, "a character is its byte typed by its code");
    if (lead >= 0x20 && lead < 0x7F) check(key.chr == lead, "printable ASCII is typed as itself");
  }
  if (!in_string) check(next == keys.size(), "ill-formed UTF-8 gives no keystroke");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fuzz::run_description() = [&] {
    std::fprintf(stderr, "bytes:");
    for (char c : bytes) std::fprintf(stderr, " %02x", static_cast<unsigned char>(c));
    std::fprintf(stderr, "\n");
  };
  check_to_utf8(bytes);
  check_decoder_utf8(bytes);
  for (std::size_t i = 0; i + 4 <= size; i += 4)
    check_from_unicode(static_cast<char32_t>(data[i] | data[i + 1] << 8 | data[i + 2] << 16 |
                                             static_cast<std::uint32_t>(data[i + 3]) << 24));
  for (const Unit& unit : units_of(bytes))
    if (unit.character) check_from_unicode(*unit.character);
  return 0;
}
