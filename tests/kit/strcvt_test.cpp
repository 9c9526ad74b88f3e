/*
 * Checks strcvt's flag bits from one table, once into a separate buffer and once in place. Both
 * runs must give the same text. A last test watches the bytes around the buffer.
 */
#include "kit/strcvt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/case_name.h"

namespace {

struct Case {
  const char* src;
  int flags;
  const char* expected;
  friend void PrintTo(const Case& c, std::ostream* os) {
    *os << "flags " << c.flags << " on \"" << c.src << '"';
  }
};

// As the rows show, 1 drops blanks but not tabs, 2 keeps letters and blanks, 4 digits and blanks,
// 8 and 16 trim the front and the end, and 32 cuts a run of blanks to one. 64 and 128 together
// give lower case.
const Case kCases[] = {
    {" Big  Board BBS ", 0, " Big  Board BBS "},
    {" Big  Board BBS ", 1, "BigBoardBBS"},
    {" Big  Board BBS ", 8 + 16 + 32, "Big Board BBS"},
    {"A1-b c", 2, "Ab c"},
    {"(555) 12-3", 4, "555 123"},
    {"a1 b2", 2 + 4, " "},
    {"", 16, ""},
    {"   ", 16, ""},
    {"12   ", 16, "12"},
    {"  12", 8, "12"},
    {"   ", 8, ""},
    {"  a  ", 32, " a "},
    {"MixEd", 64 + 128, "mixed"},
    {"ab\x80\xe9z", 64, "AB\x80\xe9Z"},
    {"\x80\xc9", 128, "\x80\xc9"},
    {"\tx", 8, "\tx"},
    {"a\tb c", 1, "a\tbc"},
    {"x\xe9y", 2, "xy"},
};

class StrcvtTest : public ::testing::TestWithParam<Case> {};

TEST_P(StrcvtTest, IntoAnotherBuffer) {
  const Case& c = GetParam();
  char dest[64];
  std::memset(dest, '#', sizeof dest);
  kit::strcvt(dest, c.src, c.flags);
  EXPECT_EQ(std::string(dest), c.expected);
}

TEST_P(StrcvtTest, InPlace) {
  const Case& c = GetParam();
  char buf[64];
  std::strcpy(buf, c.src);
  kit::strcvt(buf, buf, c.flags);
  EXPECT_EQ(std::string(buf), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Examples, StrcvtTest, ::testing::ValuesIn(kCases), [](const auto& info) {
  return "Flags" + std::to_string(info.param.flags) + "On" + case_name(info.param.src);
});

// The buffer starts at area[1] and holds only blanks, so the trim runs back to its first byte; one
// step further would overwrite area[0].
TEST(StrcvtBounds, TrimmingBlanksOnlyTouchesNothingBeforeTheBuffer) {
  char area[8] = {' ', ' ', ' ', ' ', '\0', 'z', 'z', 'z'};
  kit::strcvt(area + 1, area + 1, 16);
  EXPECT_EQ(area[0], ' ');
  EXPECT_EQ(area[1], '\0');
  EXPECT_EQ(area[5], 'z');
}

}  // namespace
