/*
 * Keeps the cell grid, the cursor and, for each row, one span of changed columns. Writers store
 * into the cells, widen the row's span through mark and raise the version through touch, so a
 * backend can compare versions and then redraw only the spans until forget_changes empties them.
 * The cursor may stand off the screen, so fill_chars and put_glyph check it before indexing.
 */
#include "platform/console/screen.h"

#include <algorithm>

namespace platform {

void Screen::clear() {
  // Colours survive a clear, whereas scroll_up gives the new bottom row the default attribute.
  for (auto& row : cells_)
    for (auto& c : row) c.ch = ' ';
  mark_all();
  row_ = col_ = 0;
  touch();
}

void Screen::set_cursor(int row, int col) {
  row_ = row;
  col_ = col;
  touch();
}

bool Screen::cursor_on_screen() const {
  return row_ >= 0 && row_ < kRows && col_ >= 0 && col_ < kCols;
}

Cell Screen::cell(int row, int col) const {
  if (row < 0 || row >= kRows || col < 0 || col >= kCols) return {};
  return cells_[row][col];
}

void Screen::set_cell(int row, int col, Cell c) {
  if (row < 0 || row >= kRows || col < 0 || col >= kCols) return;
  cells_[row][col] = c;
  mark(row, col, col + 1);
  touch();
}

std::string Screen::row_text(int row) const {
  std::string text;
  for (int c = 0; c < kCols; ++c) text += static_cast<char>(cell(row, c).ch);
  return text;
}

void Screen::fill_chars(std::uint8_t ch, int count) {
  if (!cursor_on_screen()) return;
  int offset = row_ * kCols + col_;
  for (int i = 0; i < count && offset < kRows * kCols; ++i, ++offset) {
    cells_[offset / kCols][offset % kCols].ch = ch;
    mark(offset / kCols, offset % kCols, offset % kCols + 1);
  }
  touch();
}

void Screen::scroll_up() {
  for (int r = 1; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) cells_[r - 1][c] = cells_[r][c];
  for (auto& c : cells_[kRows - 1]) c = Cell{};
  mark_all();
  touch();
}

void Screen::forget_changes() {
  for (RowSpan& span : changed_) span = {};
}

void Screen::mark(int row, int first, int last) {
  // One span covers all writes to a row: columns 2 and 70 give [2, 71), the untouched cells
  // between included.
  RowSpan& span = changed_[row];
  if (span.empty()) {
    span = {first, last};
  } else {
    span.first = std::min(span.first, first);
    span.last = std::max(span.last, last);
  }
}

void Screen::mark_all() {
  for (RowSpan& span : changed_) span = {0, kCols};
}

void Screen::new_line() {
  col_ = 0;
  // A cursor set below the last row is pulled back to it, and the screen scrolls once.
  if (row_ >= kRows - 1) {
    row_ = kRows - 1;
    scroll_up();
  } else {
    ++row_;
  }
}

void Screen::put_char(std::uint8_t ch) {
  switch (ch) {
    case '\n':
      new_line();
      break;
    case '\r':
      col_ = 0;
      break;
    case '\b':
      if (col_ > 0) --col_;
      break;
    case '\t':
      // Column 8 goes to 16; column 72 gives 80, which wraps.
      col_ = (col_ / 8 + 1) * 8;
      if (col_ >= kCols) new_line();
      break;
    default:
      put_glyph(ch);
      break;
  }
  touch();
}

void Screen::put_glyph(std::uint8_t ch) {
  if (row_ >= 0 && row_ < kRows && col_ >= 0) {
    if (col_ >= kCols) new_line();
    cells_[row_][col_].ch = ch;
    mark(row_, col_, col_ + 1);
    // Filling the bottom-right cell scrolls at once, so that glyph ends up on row 23.
    if (++col_ >= kCols) new_line();
  }
  touch();
}

std::string size_text(int cols, int rows) {
  return std::to_string(cols) + "x" + std::to_string(rows);
}

}  // namespace platform
