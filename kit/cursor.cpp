/*
 * Moves and reads the cursor and writes characters through the BIOS video interrupt. Each routine
 * loads a function number into AH and the active page into BH, then raises the interrupt. No
 * position is kept between calls: curfwd and curback ask for the cursor afresh and place it
 * through curlocat.
 */
#include "kit/cursor.h"

#include "platform/console/bios.h"

namespace kit {
namespace {

namespace bios = platform::bios;

constexpr std::int16_t kLastRow = 24;

std::uint8_t active_page() {
  return bios::peek_byte(0x40, 0x62);
}

bios::Registers video_call(std::uint8_t function) {
  bios::Registers r;
  r.ax = bios::word(function, 0);
  r.bx = bios::word(active_page(), 0);
  return r;
}

}  // namespace

void curget(std::int16_t* row, std::int16_t* col) {
  bios::Registers r = video_call(0x03);
  bios::interrupt(bios::kVideo, r);
  *row = bios::high(r.dx);
  *col = bios::low(r.dx);
}

void curlocat(std::int16_t row, std::int16_t col) {
  bios::Registers r = video_call(0x02);
  r.dx = bios::word(static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(col));
  bios::interrupt(bios::kVideo, r);
}

void getscmod(std::int16_t* vmode, std::int16_t* cols, std::int16_t* page) {
  bios::Registers r = video_call(0x0F);
  bios::interrupt(bios::kVideo, r);
  *vmode = bios::low(r.ax);
  *cols = bios::high(r.ax);
  *page = bios::high(r.bx);
}

int curfwd() {
  std::int16_t vmode, cols, page, row, col;
  getscmod(&vmode, &cols, &page);
  curget(&row, &col);
  if (col < cols - 1) {
    curlocat(row, static_cast<std::int16_t>(col + 1));
    return 0;
  }
  // In 80 columns, (3, 79) goes on to (4, 0), while at (24, 79) the cursor stays put.
  if (row < kLastRow) {
    curlocat(static_cast<std::int16_t>(row + 1), 0);
    return 0;
  }
  return -1;
}

int curback() {
  std::int16_t row, col;
  curget(&row, &col);
  if (col == 0) return -1;
  curlocat(row, static_cast<std::int16_t>(col - 1));
  return 0;
}

void wrtch(std::int16_t count, std::int16_t ch) {
  bios::Registers r = video_call(0x0A);
  r.ax = bios::word(0x0A, static_cast<std::uint8_t>(ch));
  // A negative count is taken as 0; cast straight to 16 bits, -1 would ask for 65535 cells.
  r.cx = static_cast<std::uint16_t>(count < 0 ? 0 : count);
  bios::interrupt(bios::kVideo, r);
}

}  // namespace kit
