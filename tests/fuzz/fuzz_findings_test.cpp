// Faults the fuzz targets found, each kept here as an ordinary test.
#include <gtest/gtest.h>

#include "kit/cursor.h"
#include "kit/get_int.h"
#include "tests/console_fixture.h"

namespace {

// A console of 40 columns whose every cell shows '#'.
class FortyColumnsTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    vc.set_columns(40);
    for (int r = 0; r < platform::Screen::kRows; ++r)
      for (int c = 0; c < platform::Screen::kCols; ++c) vc.screen().set_cell(r, c, {'#', 0x07});
  }
};

// Video 0Ah wrote on past column 39 into cells that a 40-column mode does not have.
TEST_F(FortyColumnsTest, CellsWrittenPastTheLastColumnGoOnAtTheNextRow) {
  kit::curlocat(3, 36);
  kit::wrtch(8, 'x');
  EXPECT_EQ(text_at(3, 36, 8), "xxxx####");
  EXPECT_EQ(text_at(4, 0, 5), "xxxx#");
  EXPECT_EQ(vc.cursor_row(), 3);
  EXPECT_EQ(vc.cursor_col(), 36);
}

TEST_F(FortyColumnsTest, NoCellPastTheLastRowsLastColumnIsWritten) {
  kit::curlocat(24, 38);
  kit::wrtch(5, 'x');
  EXPECT_EQ(text_at(24, 36, 8), "##xx####");
}

// The field readers draw their fields with it: an integer field that crosses the end of the row.
TEST_F(FortyColumnsTest, AFieldAcrossTheEndOfTheRowIsBlankedOnBothRows) {
  vc.press("Enter");
  kit::curlocat(5, 36);
  int value = 7;
  EXPECT_EQ(kit::get_int(6, &value, 1, 0, 0, 0), 13);
  EXPECT_EQ(text_at(5, 34, 8), "##    ##");
  EXPECT_EQ(text_at(6, 0, 3), "  #");
}

}  // namespace
