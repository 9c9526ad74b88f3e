// The bytes that turn what a terminal shows into the next frame. A pure part: what the terminal
// shows, the frame wanted, the terminal's capabilities and the encoding of its cells in, the bytes
// that go out to it as they are, so that it is tested byte for byte and against a terminal
// emulator without a terminal.
//
// It draws in the terminal's normal attributes (the console sets them when it takes the screen)
// and leaves the terminal in them; a scrolling region it sets is reset before the frame ends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/console/screen.h"
#include "platform/terminal/output_encoding.h"
#include "platform/terminal/terminfo.h"

namespace platform {

// What the terminal shows as far as it is known: the first rows x cols cells of a terminal of
// terminal_rows x terminal_cols, each a code page 437 byte or kUnknown, and where its cursor is.
struct ShownScreen {
  static constexpr std::int16_t kUnknown = -1;
  static constexpr int kNowhere = -1;  // the cursor's row or column is not known

  int rows = 0;
  int cols = 0;
  int terminal_rows = 0;
  int terminal_cols = 0;
  std::vector<std::int16_t> cells;
  int cursor_row = kNowhere;
  int cursor_col = kNowhere;
  bool wrap_pending = false;  // the cursor waits in the last column for the next character
  bool redraw = true;         // the next frame compares every cell, whatever changed on it
  // The output modes send a carriage return before each newline (ONLCR): a newline goes to the
  // start of the next row, and costs two bytes.
  bool newline_returns = false;

  // Nothing known of a terminal of that size, of which the first rows x cols are drawn.
  void forget(int terminal_rows, int terminal_cols, int rows, int cols);
  std::int16_t at(int row, int col) const {
    return cells[static_cast<std::size_t>(row * cols + col)];
  }
  std::int16_t& at(int row, int col) { return cells[static_cast<std::size_t>(row * cols + col)]; }
};

// The frame wanted: each row's cells (at least ShownScreen::cols of them), the columns of each row
// that may differ from what the terminal shows (outside them it shows the frame already, unless
// ShownScreen::redraw), and the cursor, within the rows and columns drawn: ShownScreen::rows of
// each, which on a terminal too small to show the form may be more than the screen's rows.
struct NextFrame {
  std::vector<const Cell*> rows;
  std::vector<RowSpan> changed;
  int cursor_row = 0;
  int cursor_col = 0;
};

class FrameWriter {
 public:
  // Each cell goes out as encoding has it, every move and every cell written again priced in
  // those bytes.
  explicit FrameWriter(TerminalCapabilities caps, OutputEncoding encoding = OutputEncoding::utf8());

  // Appends to out the bytes that make the terminal show next, and records in shown what it
  // shows then.
  void write(ShownScreen& shown, const NextFrame& next, std::string& out) const;

 private:
  struct Scroll {
    int top;
    int bottom;
    int by;
  };

  // ---- whole frames ----
  bool big(const ShownScreen& s, const NextFrame& next) const;
  void draw(ShownScreen& s, const NextFrame& next, bool every_cell, std::string& out) const;
  void clear_then_draw(ShownScreen& s, const NextFrame& next, std::string& out) const;
  void scroll_then_draw(ShownScreen& s, const NextFrame& next, Scroll scroll,
                        std::string& out) const;
  std::vector<Scroll> scrolls(const ShownScreen& s, const NextFrame& next) const;
  bool erase_below(ShownScreen& s, int from_row, std::string& out) const;
  int first_blank_row_of_the_rest(const ShownScreen& s, const NextFrame& next) const;

  // ---- rows ----
  void draw_row(ShownScreen& s, const Cell* want, int row, RowSpan span, std::string& out) const;
  bool erase_to_end_of_row(ShownScreen& s, int row, int col, int tail, int last,
                           std::string& out) const;
  int erase_run(ShownScreen& s, const Cell* want, int row, int col, int last,
                std::string& out) const;
  void put(ShownScreen& s, const Cell* want, int row, int col, std::string& out) const;
  void put_corner(ShownScreen& s, const Cell* want, int row, int col, std::string& out) const;

  // ---- the cursor ----
  void go(ShownScreen& s, const Cell* want, int row, int col, std::string& out) const;
  std::string written_again(const Cell* want, int from, int to, std::size_t limit) const;
  void append_cell(std::string& out, std::uint8_t byte) const;
  std::string move(const ShownScreen& s, int row, int col) const;
  std::optional<std::string> horizontal_move(int from, int to) const;
  std::optional<std::string> vertical_move(int from, int to, int col, bool newline_returns) const;
  static void step(ShownScreen& s, int row, int col);

  TerminalCapabilities caps_;
  OutputEncoding encoding_;
  // The strings without parameters, expanded once.
  std::string cr_;
  std::string left_;
  std::string right_;
  std::string up_;
  std::string down_;
  std::string home_;
  std::string erase_line_;
  std::string erase_below_;
  std::string clear_;
  std::string scroll_forward_;
};

}  // namespace platform
