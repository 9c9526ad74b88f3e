/*
 * Runs single cursor steps and the video mode query against the fixture's console. A table row
 * sets the width and the starting cell, takes one step, then checks the returned code and the
 * position read back.
 */
#include "kit/cursor.h"

#include <gtest/gtest.h>

#include "tests/console_fixture.h"

namespace {

struct Step {
  int cols;
  bool forward;
  std::int16_t row, col;
  int result;
  std::int16_t new_row, new_col;
  friend void PrintTo(const Step& s, std::ostream* os) {
    *os << (s.forward ? "curfwd" : "curback") << " at (" << s.row << ", " << s.col << ") on "
        << s.cols << " columns";
  }
};

// Forward from the last column goes to column 0 of the next row, but at row 24 it returns -1 and
// stays. Back never climbs a row: from (6, 0) it returns -1 and stays there.
const Step kSteps[] = {
    {80, true, 5, 78, 0, 5, 79},    {80, true, 5, 79, 0, 6, 0},     {80, true, 23, 79, 0, 24, 0},
    {80, true, 24, 78, 0, 24, 79},  {80, true, 24, 79, -1, 24, 79}, {80, false, 6, 1, 0, 6, 0},
    {80, false, 6, 0, -1, 6, 0},    {40, true, 3, 38, 0, 3, 39},    {40, true, 3, 39, 0, 4, 0},
    {40, true, 24, 39, -1, 24, 39},
};

class CursorStepTest : public ConsoleTest, public ::testing::WithParamInterface<Step> {};

TEST_P(CursorStepTest, MovesWithinTheRowRules) {
  const Step& s = GetParam();
  vc.set_columns(s.cols);
  kit::curlocat(s.row, s.col);
  EXPECT_EQ(s.forward ? kit::curfwd() : kit::curback(), s.result);
  // No row of the table expects -1 here, so a curget that stored nothing would show.
  std::int16_t row = -1, col = -1;
  kit::curget(&row, &col);
  EXPECT_EQ(row, s.new_row);
  EXPECT_EQ(col, s.new_col);
}

INSTANTIATE_TEST_SUITE_P(Table, CursorStepTest, ::testing::ValuesIn(kSteps), [](const auto& info) {
  const Step& s = info.param;
  return std::string(s.forward ? "Forward" : "Back") + "From" + std::to_string(s.row) + "_" +
         std::to_string(s.col) + "On" + std::to_string(s.cols);
});

class VideoModeTest : public ConsoleTest {};

TEST_F(VideoModeTest, ReportsColumnsAndTheActivePage) {
  std::int16_t vmode = -1, cols = -1, page = -1;
  kit::getscmod(&vmode, &cols, &page);
  EXPECT_EQ(cols, 80);
  EXPECT_EQ(page, 0);
  vc.set_columns(40);
  kit::getscmod(&vmode, &cols, &page);
  EXPECT_EQ(cols, 40);
}

}  // namespace
