// The PC text screen: 80x25 cells of (code page 437 byte, colour attribute) and one cursor.
#pragma once

#include <cstdint>
#include <string>

#include "platform/api.h"

namespace platform {

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

// Columns [first, last) of one row; empty when last <= first.
struct RowSpan {
  int first = 0;
  int last = 0;
  bool empty() const { return last <= first; }
};

class APPGEN_API Screen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;

  void clear();
  void set_cursor(int row, int col);
  int cursor_row() const { return row_; }
  int cursor_col() const { return col_; }
  bool cursor_on_screen() const;

  Cell cell(int row, int col) const;
  // Sets one cell, colour included (nothing in the form or the kit sets colours; tests do).
  void set_cell(int row, int col, Cell cell);
  // Text of one row, every cell's byte as it stands.
  std::string row_text(int row) const;
  // The kCols cells of a row (0 <= row < kRows), for a reader that walks many of them.
  const Cell* row_cells(int row) const { return cells_[row]; }

  // Writes ch into count cells from the cursor on, keeping their attributes; the cursor stays.
  // Cells past the bottom-right corner are not written.
  void fill_chars(std::uint8_t ch, int count);

  // Teletype output of one byte: "\n" to column 0 of the next row, "\r" to column 0, "\b" one
  // column back within the row, "\t" on to the next multiple of 8; any other byte is stored in the
  // cell and the cursor moves on, wrapping at the end of a row and scrolling below the last row.
  // "\a" is not handled here: the console sounds it.
  void put_char(std::uint8_t ch);
  // Stores any byte, control characters included, as its glyph in the cell and moves on as
  // put_char does for a printable one.
  void put_glyph(std::uint8_t ch);
  void scroll_up();

  // Counts every change to cells or cursor, so a backend can tell whether to redraw.
  std::uint64_t version() const { return version_; }
  // The columns of a row written since the last forget_changes, so that a backend redraws only
  // those: a cell outside them holds what it held then.
  RowSpan changed(int row) const { return changed_[row]; }
  void forget_changes();

 private:
  void new_line();
  void touch() { ++version_; }
  void mark(int row, int first, int last);
  void mark_all();

  Cell cells_[kRows][kCols];
  int row_ = 0;
  int col_ = 0;
  std::uint64_t version_ = 0;
  RowSpan changed_[kRows];
};

// A console's size as the program's sentences give it, columns x rows: "80x25".
APPGEN_API std::string size_text(int cols, int rows);

}  // namespace platform
