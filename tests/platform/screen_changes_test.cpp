// The columns of each row the screen records as changed since the last frame, which a backend
// redraws and nothing else.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "platform/console/screen.h"

namespace {

using platform::RowSpan;
using platform::Screen;

struct ChangeCase {
  const char* name;
  std::function<void(Screen&)> change;
  // Spans are half open: first is the first changed column, last the one after the final changed
  // column. One cell at column 10 is {10, 11}.
  std::map<int, RowSpan> changed;  // every other row: nothing
};

const ChangeCase kCases[] = {
    {"nothing but the cursor", [](Screen& s) { s.set_cursor(4, 4); }, {}},
    {"one cell",
     [](Screen& s) {
       s.set_cell(3, 10, {'a', 7});
     },
     {{3, {10, 11}}}},
    {"two cells of a row: the columns between them too",
     [](Screen& s) {
       s.set_cell(3, 20, {'a', 7});
       s.set_cell(3, 10, {'b', 7});
     },
     {{3, {10, 21}}}},
    {"characters over the end of a row",
     [](Screen& s) {
       // Four characters from column 78 of an 80-column row fill 78 and 79, then go on at columns
       // 0 and 1 of row 6, so one call changes two rows.
       s.set_cursor(5, 78);
       s.fill_chars('-', 4);
     },
     {{5, {78, 80}}, {6, {0, 2}}}},
    {"teletype output: a character, a new line, a character",
     [](Screen& s) {
       s.set_cursor(2, 5);
       // The new line moves to column 0 of row 3 without counting as a change: row 2 records only
       // the x.
       for (char c : {'x', '\n', 'y'}) s.put_char(static_cast<std::uint8_t>(c));
     },
     {{2, {5, 6}}, {3, {0, 1}}}},
};

// Rows with an empty span are left out, so the size of the map is the number of changed rows.
std::map<int, RowSpan> changed_rows(const Screen& s) {
  std::map<int, RowSpan> rows;
  for (int r = 0; r < Screen::kRows; ++r)
    if (!s.changed(r).empty()) rows[r] = s.changed(r);
  return rows;
}

TEST(ScreenChangesTest, EachChangeRecordsTheColumnsItWrote) {
  for (const ChangeCase& c : kCases) {
    Screen s;
    // Starts the record afresh, so that only what the case itself writes is counted.
    s.forget_changes();
    c.change(s);
    std::map<int, RowSpan> rows = changed_rows(s);
    // Comparing sizes first catches a row changed beyond those listed, which the loop below would
    // not visit.
    ASSERT_EQ(rows.size(), c.changed.size()) << c.name;
    for (const auto& [row, span] : c.changed) {
      EXPECT_EQ(rows[row].first, span.first) << c.name << ", row " << row;
      EXPECT_EQ(rows[row].last, span.last) << c.name << ", row " << row;
    }
  }
}

TEST(ScreenChangesTest, ClearingAndScrollingChangeEveryRowAndForgettingNone) {
  // The unary plus turns each lambda into a plain function pointer; two lambdas have different
  // types and could not share one initializer list.
  for (auto whole : {+[](Screen& s) { s.clear(); }, +[](Screen& s) { s.scroll_up(); }}) {
    Screen s;
    s.forget_changes();
    whole(s);
    for (int r = 0; r < Screen::kRows; ++r) {
      EXPECT_EQ(s.changed(r).first, 0) << r;
      EXPECT_EQ(s.changed(r).last, Screen::kCols) << r;
    }
    s.forget_changes();
    EXPECT_TRUE(changed_rows(s).empty());
  }
}

}  // namespace
