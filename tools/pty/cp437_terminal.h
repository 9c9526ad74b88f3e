// A terminal with a PC's font, as the BBS terminals are, in front of libvterm, which takes UTF-8:
// the bytes such a terminal is sent, as the UTF-8 of what it shows.
#pragma once

#include <string>
#include <string_view>

namespace ptytest {

enum class Cp437Controls {
  // As CTerm (SyncTERM) documents it: it acts on NUL, BEL, BS, HT, LF, CR and ESC, and shows every
  // other byte below 0x20, and DEL, as the PC's picture.
  kCterm,
  // It acts on every control byte, as a VT terminal does.
  kActedOn,
};

// The bytes 0x80 to 0xFF, and the controls shown as pictures, as the UTF-8 of their code page 437
// glyphs; every other byte as it is. Each byte stands alone, so bytes may come in any pieces.
std::string cp437_terminal_to_utf8(std::string_view bytes, Cp437Controls controls);

}  // namespace ptytest
