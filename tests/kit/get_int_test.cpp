/*
 * Drives get_int with scripted keys and checks its result, the stored number, the cells, the
 * cursor, the beeps and the memory asked for. SetUp puts a logging allocator in place and fills
 * the row from the field on with '#', so that a write past the field's width shows. The call
 * helpers queue the keys and then run the entry. A script that runs out while get_int still waits
 * throws ScriptExhausted, which is how tests see that an exit was refused or look at the field
 * before any key.
 */
#include "kit/get_int.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/case_name.h"
#include "tests/kit/kit_fixture.h"

namespace {

using platform::Tone;

// Counts get_int's allocations and fails the one numbered failing (from 1; 0 fails none).
struct AllocationLog {
  int failing = 0;
  std::vector<std::size_t> requested;
} allocation_log;

// The request is logged before the comparison, so a refused one is counted too: with failing at 2
// the first block is given, the second is null, and requested holds two sizes.
void* logged_allocation(std::size_t count, std::size_t size) {
  allocation_log.requested.push_back(count * size);
  if (static_cast<int>(allocation_log.requested.size()) == allocation_log.failing) return nullptr;
  return std::calloc(count, size);
}

// The field starts at (kRow, kCol); the rest of the row shows '#'.
class GetIntTest : public KitTest {
 protected:
  static constexpr int kRow = 9;
  static constexpr int kCol = 19;

  void SetUp() override {
    KitTest::SetUp();
    // The allocator is a global of kit, so it is saved here and put back in TearDown; otherwise
    // later tests would still go through the log.
    default_allocator_ = kit::get_int_alloc;
    kit::get_int_alloc = logged_allocation;
    // Also clears a failing number that an earlier test has set.
    allocation_log = {};
    for (int c = kCol; c < platform::Screen::kCols; ++c) vc.screen().set_cell(kRow, c, {'#', 0x07});
    vc.screen().set_cursor(kRow, kCol);
  }
  void TearDown() override {
    kit::get_int_alloc = default_allocator_;
    KitTest::TearDown();
  }

  // The application's call: one cell, starting empty, beeps, Enter as exitkey, no autoexit.
  int app_call(const std::string& keys) {
    script(keys);
    return kit::get_int(1, &value, 1, 1, 13, 0);
  }
  // For the other modes: clear 0 starts from value, 1 from an empty field, and 2 refuses Enter
  // while the field is empty. Enter ends the entry even with exitkey left at 0.
  int call(const std::string& keys, int width, int clear, int exitkey = 0, int autoexit = 0) {
    script(keys);
    return kit::get_int(width, &value, clear, 1, exitkey, autoexit);
  }
  // Compared with the whole list of tones, so beeps(0) demands silence.
  static std::vector<Tone> beeps(int n) { return std::vector<Tone>(n, Tone{500, 4}); }

  // No script here types 99, so finding it afterwards means that nothing was stored.
  int value = 99;

 private:
  kit::get_int_allocator default_allocator_ = nullptr;
};

// ---- the application's call ----

struct AppCase {
  const char* keys;
  int result;
  int value;
  int beeps;
  friend void PrintTo(const AppCase& c, std::ostream* os) { *os << '"' << c.keys << '"'; }
};

// With one cell a new digit replaces the last: "12" stores 2 and "-3" stores 3. A lone minus or an
// empty cell stores 0. In "x 2" the letter and the blank beep once each. Keys with a character
// return it, as Tab gives 9; the others return their scan code negated, as Up gives -72.
const AppCase kAppCases[] = {
    {"2{Enter}", 13, 2, 0},       {"x 2{Enter}", 13, 2, 2},    {"12{Enter}", 13, 2, 0},
    {"-{Enter}", 13, 0, 0},       {"{Enter}", 13, 0, 0},       {"7{Tab}", 9, 7, 0},
    {"7{Up}", -72, 7, 0},         {"7{Down}", -80, 7, 0},      {"7{PgUp}", -73, 7, 0},
    {"7{PgDn}", -81, 7, 0},       {"7{Shift-Tab}", -15, 7, 0}, {"7{Ctrl-Enter}", 10, 7, 0},
    {"7{Ctrl-Home}", -119, 7, 0}, {"7{Ctrl-End}", -117, 7, 0}, {"-3{Enter}", 13, 3, 0},
};

class AppCallTest : public GetIntTest, public ::testing::WithParamInterface<AppCase> {};

TEST_P(AppCallTest, StoresTheNumberTypedWhateverKeyEndsTheEntry) {
  const AppCase& c = GetParam();
  EXPECT_EQ(app_call(c.keys), c.result);
  EXPECT_EQ(value, c.value);
  EXPECT_EQ(vc.tones(), beeps(c.beeps));
  EXPECT_EQ(vc.row(kRow)[kCol + 1], '#');
  EXPECT_EQ(vc.cursor_col(), kCol);
  EXPECT_EQ(vc.keys_left(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, AppCallTest, ::testing::ValuesIn(kAppCases),
                         [](const auto& info) { return case_name(info.param.keys); });

// With no keys the call throws at its first read, after the field is drawn, which leaves the
// starting picture to look at.
TEST_F(GetIntTest, TheCellIsBlankedAndTheStartingValueIsNotShown) {
  vc.screen().set_cell(kRow, kCol, {'5', 0x07});
  EXPECT_THROW(app_call(""), platform::ScriptExhausted);
  EXPECT_EQ(text_at(kRow, kCol, 2), " #");
  EXPECT_EQ(value, 99);
}

TEST_F(GetIntTest, AsksForTwoBlocksOfWidthPlusOne) {
  EXPECT_EQ(call("{Enter}", 4, 1), 13);
  EXPECT_EQ(allocation_log.requested, (std::vector<std::size_t>{5, 5}));
}

// ---- starting from the current number ----

TEST_F(GetIntTest, Clear0ShowsTheNumberWithTheCursorOnItsFirstCell) {
  value = 42;
  EXPECT_THROW(call("", 3, 0), platform::ScriptExhausted);
  EXPECT_EQ(text_at(kRow, kCol, 4), "42 #");
  EXPECT_EQ(vc.cursor_col(), kCol);
}

TEST_F(GetIntTest, Clear0EnterStoresTheNumberAgain) {
  value = 42;
  EXPECT_EQ(call("{Enter}", 3, 0), 13);
  EXPECT_EQ(value, 42);
}

// The cursor starts on the 4, so the 7 overwrites it and the 2 stays: 72.
TEST_F(GetIntTest, Clear0TypingReplacesTheFirstDigit) {
  value = 42;
  EXPECT_EQ(call("7{Enter}", 3, 0), 13);
  EXPECT_EQ(value, 72);
}

TEST_F(GetIntTest, Clear0ShowsANegativeNumber) {
  value = -5;
  EXPECT_EQ(call("{Enter}", 3, 0), 13);
  EXPECT_EQ(text_at(kRow, kCol, 4), "-5 #");
  EXPECT_EQ(value, -5);
}

// What is stored is what the cells show: 12345 is cut to "12", and INT_MIN, -2147483648, to "-21".
TEST_F(GetIntTest, Clear0WithANumberWiderThanTheFieldStaysInIt) {
  value = 12345;
  EXPECT_EQ(call("{Enter}", 2, 0), 13);
  EXPECT_EQ(text_at(kRow, kCol, 3), "12#");
  EXPECT_EQ(value, 12);
  value = INT_MIN;
  EXPECT_EQ(call("{Enter}", 3, 0), 13);
  EXPECT_EQ(value, -21);
}

// ---- editing ----

TEST_F(GetIntTest, EscThenEnterStores0) {
  EXPECT_EQ(call("5{Esc}{Enter}", 3, 1), 13);
  EXPECT_EQ(value, 0);
}

// The second minus and the letter are refused with a beep each, and typing goes on in the same
// cell.
TEST_F(GetIntTest, TheFirstCellTakesASignAndTheOthersDigitsOnly) {
  EXPECT_EQ(call("-1-a2{Enter}", 3, 1), 13);
  EXPECT_EQ(text_at(kRow, kCol, 4), "-12#");
  EXPECT_EQ(value, -12);
  EXPECT_EQ(vc.tones(), beeps(2));
}

// Ins at the first cell pushes "12" one cell right.
TEST_F(GetIntTest, LeadingBlanksAreTaken) {
  EXPECT_EQ(call("12{Home}{Ins}{Enter}", 3, 1), 13);
  EXPECT_EQ(text_at(kRow, kCol, 4), " 12#");
  EXPECT_EQ(value, 12);
}

// The scripts leave "1 2" and "12" with an inserted blank after it. That blank counts, unlike a
// cell never filled: 42 in three cells is accepted above.
TEST_F(GetIntTest, ABlankAfterADigitRefusesTheExit) {
  for (const char* keys : {"12{Left}{Ins}{Enter}", "12{Ins}{Enter}"}) {
    SCOPED_TRACE(keys);
    EXPECT_THROW(call(keys, 3, 1), platform::ScriptExhausted);
    EXPECT_EQ(value, 99);
  }
  EXPECT_EQ(vc.tones(), beeps(2));
}

TEST_F(GetIntTest, Clear2RefusesEnterOnTheEmptyField) {
  EXPECT_THROW(call("{Enter}", 3, 2), platform::ScriptExhausted);
  EXPECT_EQ(vc.tones(), beeps(1));
}

// F1 has scan code 59, hence -59. It ends the entry on the same empty field where Enter has just
// beeped, and stores 0.
TEST_F(GetIntTest, Clear2EndsOnAnExitkeyOutsideTheKeyTable) {
  EXPECT_EQ(call("{Enter}{F1}", 3, 2, -59), -59);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(vc.tones(), beeps(1));
}

TEST_F(GetIntTest, AutoexitEndsOnTheCharacterThatFillsTheField) {
  EXPECT_EQ(call("12", 2, 1, 0, 1), '2');
  EXPECT_EQ(value, 12);
}

struct Overflow {
  int width;
  const char* typed;
  int value;
};

// The low half is read as signed: 32768 - 65536 is -32768, -32769 + 65536 is 32767, and 65537 -
// 65536 is 1.
TEST_F(GetIntTest, StoresTheLow16BitsOfTheNumber) {
  for (const Overflow& o : {Overflow{5, "32768", -32768}, Overflow{6, "-32769", 32767},
                            Overflow{5, "65537", 1}, Overflow{5, "32767", 32767}}) {
    SCOPED_TRACE(o.typed);
    EXPECT_EQ(call(std::string(o.typed) + "{Enter}", o.width, 1), 13);
    EXPECT_EQ(value, o.value);
  }
}

// ---- refusals before anything is drawn ----

// The leak checker reports a first block that the failure of the second did not release.
class FailedAllocationTest : public GetIntTest, public ::testing::WithParamInterface<int> {};

TEST_P(FailedAllocationTest, TouchesNeitherScreenNorValueNorKeys) {
  allocation_log.failing = GetParam();
  EXPECT_EQ(app_call("1{Enter}"), -1);
  // A failed first block ends the call before the second is asked for.
  EXPECT_EQ(allocation_log.requested.size(), static_cast<std::size_t>(GetParam()));
  EXPECT_EQ(value, 99);
  EXPECT_EQ(text_at(kRow, kCol, 4), "####");
  // The digit and Enter are both still waiting.
  EXPECT_EQ(vc.keys_left(), 2u);
}

INSTANTIATE_TEST_SUITE_P(FirstOrSecondBlock, FailedAllocationTest, ::testing::Values(1, 2),
                         [](const auto& info) { return "Block" + std::to_string(info.param); });

// The narrowest and the widest field: each is edited whole, its cells all taken and the cell
// after it kept, and each asks for its two blocks.
TEST_F(GetIntTest, TheWidths1And79AreAccepted) {
  struct Edge {
    int width;
    std::string typed;
    int value;
  };
  // The sign, 76 zeros and two digits make 79 characters, while the number stays small enough for
  // 16 bits.
  for (const Edge& e : {Edge{1, "7", 7}, Edge{79, "-" + std::string(76, '0') + "12", -12}}) {
    SCOPED_TRACE(e.width);
    allocation_log = {};
    for (int c = 0; c < platform::Screen::kCols; ++c) vc.screen().set_cell(kRow, c, {'#', 0x07});
    // The widest field must start at column 0 to leave room in the row for the '#' after it.
    vc.screen().set_cursor(kRow, 0);
    EXPECT_EQ(call(e.typed + "{Enter}", e.width, 1), 13);
    EXPECT_EQ(value, e.value);
    EXPECT_EQ(text_at(kRow, 0, e.width + 1), e.typed + "#");
    // A full field keeps the cursor on its last cell.
    EXPECT_EQ(vc.cursor_col(), e.width - 1);
    EXPECT_EQ(allocation_log.requested,
              (std::vector<std::size_t>(2, static_cast<std::size_t>(e.width) + 1)));
    EXPECT_TRUE(vc.tones().empty());
  }
}

TEST_F(GetIntTest, AWidthOutside1To79IsRefused) {
  for (int width : {0, -1, 80}) {
    SCOPED_TRACE(width);
    // No keys are queued, as the width is refused before a block is requested or a key is needed.
    EXPECT_EQ(kit::get_int(width, &value, 1, 1, 13, 0), -1);
    EXPECT_TRUE(allocation_log.requested.empty());
    EXPECT_EQ(value, 99);
    EXPECT_EQ(text_at(kRow, kCol, 4), "####");
  }
}

}  // namespace
