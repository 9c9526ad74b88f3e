#include "platform/terminal/frame_writer.h"

#include <algorithm>
#include <utility>

namespace platform {
namespace {

constexpr std::uint8_t kBlank = ' ';
// A move by repeating a one-step string is tried up to this many bytes.
constexpr std::size_t kLongestRepeat = 8;

// Byte 0 shows as a blank: both are the same to the terminal.
std::uint8_t shown_byte(Cell cell) {
  return cell.ch == 0 ? kBlank : cell.ch;
}

std::size_t wire_length(std::string_view bytes, bool newline_returns) {
  return bytes.size() + (newline_returns ? std::count(bytes.begin(), bytes.end(), '\n') : 0);
}

std::string repeated(const std::string& text, int times) {
  std::string made;
  for (int i = 0; i < times; ++i) made += text;
  return made;
}

// Keeps the shorter on the wire, where a terminal whose output modes return at each newline
// is sent two bytes for it.
void keep_shorter(std::optional<std::string>& best, std::string candidate,
                  bool newline_returns = false) {
  if (!best || wire_length(candidate, newline_returns) < wire_length(*best, newline_returns))
    best = std::move(candidate);
}

bool row_blank(const Cell* row, int cols) {
  for (int c = 0; c < cols; ++c)
    if (shown_byte(row[c]) != kBlank) return false;
  return true;
}

// The first column from which the row wants only blanks.
int blank_tail(const Cell* row, int cols) {
  int tail = cols;
  while (tail > 0 && shown_byte(row[tail - 1]) == kBlank) --tail;
  return tail;
}

bool same_row(const ShownScreen& s, int shown_row, const Cell* want) {
  for (int c = 0; c < s.cols; ++c)
    if (s.at(shown_row, c) != shown_byte(want[c])) return false;
  return true;
}

}  // namespace

void ShownScreen::forget(int term_rows, int term_cols, int drawn_rows, int drawn_cols) {
  terminal_rows = term_rows;
  terminal_cols = term_cols;
  rows = drawn_rows;
  cols = drawn_cols;
  cells.assign(static_cast<std::size_t>(rows * cols), kUnknown);
  cursor_row = kNowhere;
  cursor_col = kNowhere;
  wrap_pending = false;
  redraw = true;
}

FrameWriter::FrameWriter(TerminalCapabilities caps, OutputEncoding encoding)
    : caps_(std::move(caps)),
      encoding_(std::move(encoding)),
      cr_(caps_.row_start),
      left_(caps_.left_one),
      right_(caps_.right_one),
      up_(caps_.up_one),
      down_(caps_.down_one),
      home_(caps_.to_home),
      erase_line_(caps_.erase_line),
      erase_below_(caps_.erase_below),
      clear_(caps_.clear),
      scroll_forward_(caps_.scroll_up_one) {}

// ---- whole frames ----

// A frame that changes many cells is drawn in each of the ways that may pay (as it is, cleared
// first, scrolled first) and the fewest bytes go out; a small one, as it is.
void FrameWriter::write(ShownScreen& s, const NextFrame& next, std::string& out) const {
  if (s.rows <= 0 || s.cols <= 0) return;
  // Nothing known: every cell would be written or erased, which clearing does at once.
  if (s.redraw && !clear_.empty()) {
    clear_then_draw(s, next, out);
    s.redraw = false;
    return;
  }
  if (!big(s, next)) {
    draw(s, next, false, out);
    return;
  }
  ShownScreen best = s;
  std::string best_bytes;
  draw(best, next, s.redraw, best_bytes);
  auto consider = [&](ShownScreen tried, std::string bytes) {
    if (wire_length(bytes, s.newline_returns) < wire_length(best_bytes, s.newline_returns)) {
      best = std::move(tried);
      best_bytes = std::move(bytes);
    }
  };
  if (!clear_.empty()) {
    ShownScreen cleared = s;
    std::string bytes;
    clear_then_draw(cleared, next, bytes);
    consider(std::move(cleared), std::move(bytes));
  }
  for (Scroll scroll : scrolls(s, next)) {
    ShownScreen scrolled = s;
    std::string bytes;
    scroll_then_draw(scrolled, next, scroll, bytes);
    consider(std::move(scrolled), std::move(bytes));
  }
  s = std::move(best);
  s.redraw = false;
  out += best_bytes;
}

// Changes on more than a few rows.
bool FrameWriter::big(const ShownScreen& s, const NextFrame& next) const {
  constexpr int kFewRows = 3;
  if (s.redraw) return true;
  int changed = 0;
  for (int r = 0; r < s.rows && changed <= kFewRows; ++r)
    if (!next.changed[r].empty() && next.changed[r].first < s.cols) ++changed;
  return changed > kFewRows;
}

void FrameWriter::draw(ShownScreen& s, const NextFrame& next, bool every_cell,
                       std::string& out) const {
  const int blank_from = big(s, next) ? first_blank_row_of_the_rest(s, next) : s.rows;
  for (int r = 0; r < s.rows; ++r) {
    if (r >= blank_from && erase_below(s, r, out)) break;
    RowSpan span = every_cell ? RowSpan{0, s.cols} : next.changed[r];
    span.last = std::min(span.last, s.cols);
    if (!span.empty()) draw_row(s, next.rows[r], r, span, out);
  }
  go(s, next.rows[next.cursor_row], next.cursor_row, next.cursor_col, out);
}

void FrameWriter::clear_then_draw(ShownScreen& s, const NextFrame& next, std::string& out) const {
  out += clear_;
  std::fill(s.cells.begin(), s.cells.end(), kBlank);
  s.cursor_row = 0;
  s.cursor_col = 0;
  s.wrap_pending = false;
  draw(s, next, true, out);
}

// The rows of the region move up, blank rows come in at its bottom; with a region set, the cursor
// is nowhere known afterwards.
void FrameWriter::scroll_then_draw(ShownScreen& s, const NextFrame& next, Scroll scroll,
                                   std::string& out) const {
  const bool region = scroll.top != 0 || scroll.bottom != s.terminal_rows - 1;
  if (region) {
    out += caps_.expand(caps_.scroll_region, scroll.top, scroll.bottom);
    step(s, ShownScreen::kNowhere, ShownScreen::kNowhere);
  }
  go(s, nullptr, scroll.bottom, 0, out);
  std::optional<std::string> up;
  if (!scroll_forward_.empty()) up = repeated(scroll_forward_, scroll.by);
  if (!caps_.scroll_up_by.empty())
    keep_shorter(up, caps_.expand(caps_.scroll_up_by, scroll.by), s.newline_returns);
  out += up.value_or(std::string{});
  for (int r = scroll.top; r <= scroll.bottom; ++r)
    for (int c = 0; c < s.cols; ++c)
      s.at(r, c) = r + scroll.by <= scroll.bottom ? s.at(r + scroll.by, c) : kBlank;
  if (region) {
    out += caps_.expand(caps_.scroll_region, 0, s.terminal_rows - 1);
    step(s, ShownScreen::kNowhere, ShownScreen::kNowhere);
  }
  draw(s, next, true, out);
}

// The longest run of rows wanted that the terminal shows already, further down by the same
// distance: those rows and the ones they move over form the region scrolled, or the whole screen
// is; a terminal without a scrolling region can scroll only the whole screen.
std::vector<FrameWriter::Scroll> FrameWriter::scrolls(const ShownScreen& s,
                                                      const NextFrame& next) const {
  const bool regions = !caps_.scroll_region.empty();
  const bool whole = s.rows == s.terminal_rows;
  const bool scrolls_up = !scroll_forward_.empty() || !caps_.scroll_up_by.empty();
  if (!scrolls_up || (!regions && !whole)) return {};
  std::optional<Scroll> best;
  int best_rows = 0;
  for (int by = 1; by < s.rows; ++by) {
    int run = 0;
    for (int r = 0; r + by < s.rows; ++r) {
      bool moved = !row_blank(next.rows[r], s.cols) && same_row(s, r + by, next.rows[r]);
      run = moved ? run + 1 : 0;
      if (run > best_rows) {
        best_rows = run;
        best = Scroll{r - run + 1, r + by, by};
      }
    }
  }
  std::vector<Scroll> found;
  if (!best) return found;
  const Scroll screen{0, s.rows - 1, best->by};
  if (regions) found.push_back(*best);
  if (whole && (!regions || best->top != screen.top || best->bottom != screen.bottom))
    found.push_back(screen);
  return found;
}

// The first row from which the frame wants only blank rows.
int FrameWriter::first_blank_row_of_the_rest(const ShownScreen& s, const NextFrame& next) const {
  int row = s.rows;
  while (row > 0 && row_blank(next.rows[row - 1], s.cols)) --row;
  return row;
}

// Erases from the first cell that is not blank, on this row or below; false when that does not
// pay (or the terminal cannot), and the rows are drawn one by one.
bool FrameWriter::erase_below(ShownScreen& s, int from_row, std::string& out) const {
  if (erase_below_.empty()) return false;
  int first = -1;
  int showing = 0;
  for (int i = from_row * s.cols; i < s.rows * s.cols; ++i) {
    if (s.cells[static_cast<std::size_t>(i)] == kBlank) continue;
    if (first < 0) first = i;
    ++showing;
  }
  if (first < 0) return true;
  if (showing < static_cast<int>(erase_below_.size())) return false;
  go(s, nullptr, first / s.cols, first % s.cols, out);
  out += erase_below_;
  std::fill(s.cells.begin() + first, s.cells.end(), kBlank);
  return true;
}

// ---- rows ----

void FrameWriter::draw_row(ShownScreen& s, const Cell* want, int row, RowSpan span,
                           std::string& out) const {
  const int tail = blank_tail(want, s.cols);
  for (int c = span.first; c < span.last; ++c) {
    if (s.at(row, c) == shown_byte(want[c])) continue;
    if (c >= tail && erase_to_end_of_row(s, row, c, tail, span.last, out)) return;
    if (shown_byte(want[c]) == kBlank) {
      if (int erased = erase_run(s, want, row, c, span.last, out); erased > 0) {
        c += erased - 1;
        continue;
      }
    }
    go(s, want, row, c, out);
    put(s, want, row, c, out);
  }
}

// From col on the row wants blanks only (from tail on, in fact): el, when it costs no more than
// writing blanks up to the last cell that shows something. It starts wherever in the blanks the
// cursor gets to most cheaply.
bool FrameWriter::erase_to_end_of_row(ShownScreen& s, int row, int col, int tail, int last,
                                      std::string& out) const {
  if (erase_line_.empty()) return false;
  int last_showing = col;
  for (int c = col; c < last; ++c)
    if (s.at(row, c) != kBlank) last_showing = c;
  if (static_cast<int>(erase_line_.size()) > last_showing - col + 1) return false;
  int from = col;
  if (s.cursor_row == row && !s.wrap_pending && s.cursor_col >= tail && s.cursor_col < col) {
    from = s.cursor_col;
  } else if (tail < col) {
    std::string to_tail = move(s, row, tail);
    if (wire_length(to_tail, s.newline_returns) < wire_length(move(s, row, col), s.newline_returns))
      from = tail;
  }
  go(s, nullptr, row, from, out);
  out += erase_line_;
  for (int c = from; c < s.cols; ++c) s.at(row, c) = kBlank;
  return true;
}

// Blanks wanted from col on: ech over them when it and the move past them cost fewer bytes than
// the blanks. How many cells it erased; 0 when it does not pay.
int FrameWriter::erase_run(ShownScreen& s, const Cell* want, int row, int col, int last,
                           std::string& out) const {
  if (caps_.blank_chars.empty()) return 0;
  int end = col;
  int last_showing = col;
  for (; end < last && shown_byte(want[end]) == kBlank; ++end)
    if (s.at(row, end) != kBlank) last_showing = end;
  const int count = last_showing - col + 1;
  std::string erase = caps_.expand(caps_.blank_chars, count);
  std::optional<std::string> past = horizontal_move(col, col + count);
  if (!past || erase.size() + past->size() >= static_cast<std::size_t>(count)) return 0;
  go(s, want, row, col, out);
  out += erase;
  for (int c = col; c < col + count; ++c) s.at(row, c) = kBlank;
  return count;
}

// Writes the wanted cell at the cursor, which stands there.
void FrameWriter::put(ShownScreen& s, const Cell* want, int row, int col, std::string& out) const {
  const bool corner = row == s.terminal_rows - 1 && col == s.terminal_cols - 1;
  if (corner && caps_.bottom_right_scrolls) {
    put_corner(s, want, row, col, out);
    return;
  }
  const std::uint8_t byte = shown_byte(want[col]);
  append_cell(out, byte);
  s.at(row, col) = byte;
  if (col + 1 < s.terminal_cols)
    step(s, row, col + 1);
  else if (caps_.last_column_waits)
    s.wrap_pending = true;
  else
    step(s, ShownScreen::kNowhere, ShownScreen::kNowhere);
}

// Writing the bottom-right cell would scroll the screen: it is written one cell to the left and
// pushed into the corner by inserting a blank before it, which the cell to its left then fills.
// A terminal that cannot insert keeps what the corner shows.
void FrameWriter::put_corner(ShownScreen& s, const Cell* want, int row, int col,
                             std::string& out) const {
  if (caps_.insert_blanks.empty() || col == 0) return;
  go(s, want, row, col - 1, out);
  append_cell(out, shown_byte(want[col]));
  step(s, row, col);
  s.at(row, col - 1) = ShownScreen::kUnknown;
  go(s, nullptr, row, col - 1, out);
  out += caps_.expand(caps_.insert_blanks, 1);
  append_cell(out, shown_byte(want[col - 1]));
  s.at(row, col - 1) = shown_byte(want[col - 1]);
  s.at(row, col) = shown_byte(want[col]);
  step(s, row, col);
}

// ---- the cursor ----

// To the cell, by the shortest move, or by writing again the cells on the way there from where
// the cursor is or from the row's start, when that is shorter still (want: the row's cells
// wanted; nullptr where they may not be written).
void FrameWriter::go(ShownScreen& s, const Cell* want, int row, int col, std::string& out) const {
  if (s.cursor_row == row && s.cursor_col == col && !s.wrap_pending) return;
  std::string best = move(s, row, col);
  std::size_t best_length = wire_length(best, s.newline_returns);
  int rewrite_from = -1;
  if (want != nullptr) {
    const int from = s.cursor_col;
    if (s.cursor_row == row && !s.wrap_pending && from >= 0 && from < col) {
      std::string again = written_again(want, from, col, best_length);
      if (again.size() <= best_length) {
        best = std::move(again);
        best_length = best.size();
        rewrite_from = from;
      }
    }
    if (col > 0 && static_cast<std::size_t>(col) < best_length) {
      std::string again = move(s, row, 0);
      again += written_again(want, 0, col, best_length);
      if (wire_length(again, s.newline_returns) < best_length) {
        best = std::move(again);
        rewrite_from = 0;
      }
    }
  }
  out += best;
  for (int c = std::max(rewrite_from, 0); rewrite_from >= 0 && c < col; ++c)
    s.at(row, c) = shown_byte(want[c]);
  step(s, row, col);
}

// The cells [from, to) as they go out, or as many as make it longer than limit.
std::string FrameWriter::written_again(const Cell* want, int from, int to,
                                       std::size_t limit) const {
  std::string again;
  for (int c = from; c < to && again.size() <= limit; ++c) append_cell(again, shown_byte(want[c]));
  return again;
}

void FrameWriter::append_cell(std::string& out, std::uint8_t byte) const {
  out += encoding_.bytes(byte);
}

// The shortest of: the absolute move; from where the cursor is, a move along the row (or back to
// its start) and then up or down. A cursor waiting in the last column, or in a column not known,
// is moved along the row only absolutely.
std::string FrameWriter::move(const ShownScreen& s, int row, int col) const {
  std::optional<std::string> best;
  if (!caps_.cursor_move.empty())
    keep_shorter(best, caps_.expand(caps_.cursor_move, row, col), s.newline_returns);
  if (row == 0 && col == 0 && !home_.empty()) keep_shorter(best, home_, s.newline_returns);
  if (s.cursor_row != ShownScreen::kNowhere) {
    std::optional<std::string> along;
    if (s.cursor_col != ShownScreen::kNowhere && !s.wrap_pending)
      if (auto moved = horizontal_move(s.cursor_col, col)) keep_shorter(along, *moved);
    if (!cr_.empty())
      if (auto moved = horizontal_move(0, col)) keep_shorter(along, cr_ + *moved);
    if (!caps_.to_column.empty()) keep_shorter(along, caps_.expand(caps_.to_column, col));
    std::optional<std::string> down_or_up =
        vertical_move(s.cursor_row, row, col, s.newline_returns);
    if (along && down_or_up) keep_shorter(best, *along + *down_or_up, s.newline_returns);
    // Where the terminal returns at each newline, newlines go down to the start of a row.
    if (s.newline_returns && down_ == "\n" && row > s.cursor_row)
      if (auto moved = horizontal_move(0, col))
        keep_shorter(best, repeated(down_, row - s.cursor_row) + *moved, true);
  }
  return best.value_or(std::string{});
}

// Within a row, from a known column; nothing when the terminal has no such move.
std::optional<std::string> FrameWriter::horizontal_move(int from, int to) const {
  if (from == to) return std::string{};
  std::optional<std::string> best;
  const int distance = to > from ? to - from : from - to;
  const std::string& one = to > from ? right_ : left_;
  const std::string& by = to > from ? caps_.right_by : caps_.left_by;
  if (!one.empty() && distance * one.size() <= kLongestRepeat)
    keep_shorter(best, repeated(one, distance));
  if (!by.empty()) keep_shorter(best, caps_.expand(by, distance));
  if (!caps_.to_column.empty()) keep_shorter(best, caps_.expand(caps_.to_column, to));
  return best;
}

// Up or down a known number of rows, the column already where it goes. A newline may move the
// cursor to the start of the row too (the terminal's output modes may add a carriage return), so
// it is taken only for a move to column 0.
std::optional<std::string> FrameWriter::vertical_move(int from, int to, int col,
                                                      bool newline_returns) const {
  if (from == to) return std::string{};
  std::optional<std::string> best;
  const int distance = to > from ? to - from : from - to;
  const std::string& one = to > from ? down_ : up_;
  const std::string& by = to > from ? caps_.down_by : caps_.up_by;
  const bool one_fits = !one.empty() && (to < from || col == 0 || one != "\n");
  if (one_fits && distance * one.size() <= kLongestRepeat)
    keep_shorter(best, repeated(one, distance), newline_returns);
  if (!by.empty()) keep_shorter(best, caps_.expand(by, distance), newline_returns);
  if (!caps_.to_row.empty()) keep_shorter(best, caps_.expand(caps_.to_row, to), newline_returns);
  return best;
}

void FrameWriter::step(ShownScreen& s, int row, int col) {
  s.cursor_row = row;
  s.cursor_col = col;
  s.wrap_pending = false;
}

}  // namespace platform
