// The bytes a terminal is sent for each of the screen's cells, which hold code page 437: the
// glyph's UTF-8, the byte itself for a terminal with a PC's font, or the glyph in the terminal's
// 8-bit character set. Each encoding makes the bytes of all 256 cells once, so that the frame
// writer writes what goes out as it is and prices every move and every cell written again in it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/charset/locale_charset.h"

namespace platform {

class OutputEncoding {
 public:
  // Whether a terminal with a PC's font shows the control bytes as the PC's pictures.
  enum class ControlPictures {
    // As CTerm (SyncTERM) shows them: each of the bytes 1 to 31 but those BBS terminals act on
    // (BEL, BS, HT, LF, FF, CR, ESC), which go as their ASCII stand-ins; and DEL.
    kShown,
    // Every one of them, and DEL, as its ASCII stand-in.
    kNotShown,
  };

  // The glyphs as UTF-8.
  static OutputEncoding utf8();
  // Code page 437 as the screen holds it, for a terminal with a PC's font (the BBS terminals).
  // 0xFF, a blank on the PC, goes as one: on a telnet link it would be the IAC byte.
  static OutputEncoding cp437(ControlPictures pictures);
  // The glyphs in another character set (an 8-bit one, ASCII): each as charset encodes its UTF-8,
  // one character for one cell (TerminalCharset: the set's own, a transliteration or a stand-in).
  static OutputEncoding in(const Utf8Encoder& charset);

  // What goes out for a cell: one column wide on the terminal, never a control byte it acts on.
  std::string_view bytes(std::uint8_t cell) const { return cells_[cell]; }

 private:
  OutputEncoding() = default;

  std::array<std::string, 256> cells_;
};

}  // namespace platform
