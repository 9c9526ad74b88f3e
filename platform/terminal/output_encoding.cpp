#include "platform/terminal/output_encoding.h"

#include "platform/charset/cp437.h"
#include "platform/terminal/terminal_charset.h"

namespace platform {
namespace {

constexpr std::uint8_t kDelete = 0x7F;
constexpr std::uint8_t kLastByte = 0xFF;

std::string glyph_utf8(std::uint8_t byte) {
  std::string utf8;
  append_utf8(utf8, cp437_glyph(byte));
  return utf8;
}

// The controls a BBS terminal acts on: CTerm's (NUL, BEL, BS, HT, LF, CR, ESC), and FF, which
// CTerm shows but many a BBS terminal takes to clear the screen.
bool acted_on(std::uint8_t byte) {
  switch (byte) {
    case 0x00:
    case 0x07:
    case 0x08:
    case 0x09:
    case 0x0A:
    case 0x0C:
    case 0x0D:
    case 0x1B:
      return true;
    default:
      return false;
  }
}

// The bytes 0 to 31 and DEL, which the PC shows as pictures.
bool control_picture(std::uint8_t byte) {
  return byte < 0x20 || byte == kDelete;
}

}  // namespace

OutputEncoding OutputEncoding::utf8() {
  OutputEncoding encoding;
  for (int byte = 0; byte < 256; ++byte)
    encoding.cells_[byte] = glyph_utf8(static_cast<std::uint8_t>(byte));
  return encoding;
}

// Byte 0 is a blank on the screen, as on the terminal.
OutputEncoding OutputEncoding::cp437(ControlPictures pictures) {
  OutputEncoding encoding;
  for (int value = 0; value < 256; ++value) {
    const auto byte = static_cast<std::uint8_t>(value);
    std::string& cell = encoding.cells_[byte];
    if (byte == 0 || byte == kLastByte)
      cell = " ";
    else if (control_picture(byte) && (pictures == ControlPictures::kNotShown || acted_on(byte)))
      cell = std::string(1, ascii_stand_in(cp437_glyph(byte)));
    else
      cell = std::string(1, static_cast<char>(byte));
  }
  return encoding;
}

OutputEncoding OutputEncoding::in(const Utf8Encoder& charset) {
  OutputEncoding encoding;
  for (int byte = 0; byte < 256; ++byte)
    encoding.cells_[byte] = charset.encode(glyph_utf8(static_cast<std::uint8_t>(byte)));
  return encoding;
}

}  // namespace platform
