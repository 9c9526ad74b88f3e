#include "tests/console_fixture.h"

std::string ConsoleTest::trimmed_row(int r) const {
  std::string row = vc.row(r);
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}
