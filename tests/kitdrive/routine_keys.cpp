#include <stdexcept>

#include "platform/console/bios.h"
#include "platform/console/console.h"
#include "tests/kitdrive/routines.h"

namespace kitdrive {
namespace {

using platform::Keystroke;
using platform::Screen;

Keystroke read_keyboard_service() {
  platform::bios::Registers regs;
  regs.ax = 0;  // function 00h: wait for a keystroke and remove it
  platform::bios::interrupt(platform::bios::kKeyboard, regs);
  return {platform::bios::high(regs.ax), platform::bios::low(regs.ax)};
}

std::string describe(Keystroke key) {
  return "scan=" + std::to_string(key.scan) + " char=" + std::to_string(key.chr);
}

// Each keystroke is also shown as it comes, "N: scan=S char=C" and the character's own cell, on
// the cursor's row, and the cursor goes one row down: a test can follow the keys on the screen
// while the routine runs.
void show(int number, Keystroke key) {
  Screen& screen = platform::console().screen();
  int row = screen.cursor_row();
  int col = screen.cursor_col();
  std::string text = std::to_string(number) + ": " + describe(key) + " ";
  for (char c : text) screen.set_cell(row, col++, {static_cast<std::uint8_t>(c)});
  screen.set_cell(row, col++, {key.chr == 0 ? std::uint8_t{' '} : key.chr});
  while (col < Screen::kCols) screen.set_cell(row, col++, {' '});
  screen.set_cursor((row + 1) % Screen::kRows, screen.cursor_col());
}

}  // namespace

Lines run_keys(const Args& args) {
  int count = int_arg(args, 0, "COUNT");
  if (count < 0) throw std::invalid_argument("COUNT must not be negative");
  Lines lines;
  for (int i = 1; i <= count; ++i) {
    Keystroke key = read_keyboard_service();
    lines.push_back(describe(key));
    show(i, key);
  }
  return lines;
}

}  // namespace kitdrive
