/*
 * Drives kit::getcstr with scripted keystrokes on the fixture's console and compares what a field
 * leaves behind: its result, buffer, cells, tones and unread keys. The run helper seeds the
 * buffer, puts the cursor where the field is to start, queues the script and makes the call. Two
 * tables feed it, one of whole fields and one of exit keys with their mask values. Hooks set on
 * the kit before a call let tests count or swallow keys, and the row-crossing tests use one to
 * record an edit while it is still going on.
 */
#include "kit/getcstr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/case_name.h"
#include "tests/kit/kit_fixture.h"

namespace {

using platform::Tone;

// The order is that of getcstr's parameters, except that the buffer goes between the last two. As
// all six are ints, swapped values in a braced list still compile, so count positions when adding
// a case.
struct Args {
  int maxlen, exitmask, endchar, beep_sw, erasekey, stay_sw;
};

// The application's arguments for a field of maxlen characters.
Args form_field(int maxlen) {
  // Mask 1 makes Enter the exit key, end character 0 sets none, erasekey 0 lets Backspace erase,
  // and stay_sw 1 keeps a full field open until an exit key.
  return {maxlen, 1, 0, 1, 0, 1};
}

class GetcstrTest : public KitTest {
 protected:
  static constexpr int kRow = 3;
  static constexpr int kCol = 10;

  // Runs one field from (kRow, kCol) over a buffer that held "stale".
  int run(const Args& a, const std::string& keys) {
    // The old text shows whether getcstr wrote at all: a refused maxlen such as 0 or 2001 leaves
    // "stale", while Enter on an empty field leaves "".
    std::strcpy(buffer, "stale");
    vc.screen().set_cursor(kRow, kCol);
    script(keys);
    return kit::getcstr(a.maxlen, a.exitmask, a.endchar, a.beep_sw, a.erasekey, buffer, a.stay_sw);
  }
  // One tone stands for one refused key, so the count alone describes a case's expected sound.
  std::vector<Tone> short_tones(int n) const { return std::vector<Tone>(n, Tone{500, 2}); }

  // Holds the longest field the tests accept, 2000 characters, with its terminator.
  char buffer[2101];
};

// ---- one table of the field's cases ----

struct FieldCase {
  const char* name;
  Args args;
  std::string keys;
  // A positive result is a character code, a negative one an extended key, such as -81 for PgDn.
  // Two more come from no key: -1 for a maxlen outside 1 to 2000, and -2 when a field with stay_sw
  // 0 fills up.
  int result;
  std::string buffer;
  // Its length decides how many cells are compared. The blanks at the end show that erased cells
  // were cleared and that nothing was drawn past the text.
  std::string cells;  // the row from the field's first cell on
  int short_tones;
  // Tells an early return from a late one: maxlen 0 leaves the "a" unread, and a field of 30 with
  // stay_sw 0 returns before it reads the "y".
  std::size_t keys_left;
  friend void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }
};

// Must stay above kFieldCases, which copies it during start-up; objects in one source file are
// initialised in the order of their definitions.
const std::string x30(30, 'x');

// Erasekey picks the erasing keys: 0 Backspace, 1 Del, -1 neither, other values such as 2 or -7
// both. An exit key is tested before the end character, and the end character before erasing.
// Example: with maxlen 2, "abc{Backspace}d{Enter}" refuses c with one tone, drops b, then takes d,
// giving "ad". With mask 1024 + 2 just Down and PgDn exit, so Up and PgUp each sound a tone, Enter
// is stored as \r and PgDn returns -81.
const FieldCase kFieldCases[] = {
    {"MaxlenZero", {0, 1, 0, 1, 0, 1}, "a", -1, "stale", " ", 0, 1},
    {"MaxlenNegative", {-4, 1, 0, 1, 0, 1}, "a", -1, "stale", " ", 0, 1},
    {"Maxlen2001", {2001, 1, 0, 1, 0, 1}, "a", -1, "stale", " ", 0, 1},
    {"Maxlen2000", {2000, 1, 0, 1, 0, 1}, "ab{Enter}", 13, "ab", "ab ", 0, 0},
    {"EnterOnAnEmptyField", form_field(30), "{Enter}", 13, "", " ", 0, 0},
    {"FullFieldStaysOpenAndRefuses", form_field(30), x30 + "y{Enter}", 13, x30, x30 + " ", 1, 0},
    {"FullFieldEndsAtOnceWithStaySw0", {30, 1, 0, 1, 0, 0}, x30 + "y", -2, x30, x30 + " ", 0, 1},
    {"OneCharacterFieldEndsOnItsFirst", {1, 1, 0, 1, 0, 0}, "ab", -2, "a", "a ", 0, 1},
    {"ErasingAFullFieldMakesRoom", form_field(2), "abc{Backspace}d{Enter}", 13, "ad", "ad ", 1, 0},
    {"Erasekey0BackspaceErases",
     {9, 1, 0, 1, 0, 1},
     "ab{Backspace}c{Del}{Enter}",
     13,
     "ac",
     "ac ",
     1,
     0},
    {"Erasekey1DelErases", {9, 1, 0, 1, 1, 1}, "ab{Del}c{Backspace}{Enter}", 13, "ac", "ac ", 1, 0},
    {"ErasekeyMinus1NeitherErases",
     {9, 1, 0, 1, -1, 1},
     "ab{Backspace}{Del}{Enter}",
     13,
     "ab",
     "ab ",
     2,
     0},
    {"Erasekey2BothErase", {9, 1, 0, 1, 2, 1}, "ab{Backspace}{Del}c{Enter}", 13, "c", "c  ", 0, 0},
    {"ErasekeyMinus7BothErase",
     {9, 1, 0, 1, -7, 1},
     "ab{Del}{Backspace}{Enter}",
     13,
     "",
     "   ",
     0,
     0},
    {"EraseOnAnEmptyField", {9, 1, 0, 1, 2, 1}, "{Backspace}{Del}a{Enter}", 13, "a", "a ", 2, 0},
    {"ExtendedKeysOutsideTheExitSet", form_field(9),
     "{Up}{Down}{F1}{Ctrl-C}{Ctrl-Break}{Ins}{Alt-X}{Shift-Tab}a{Enter}", 13, "a", "a ", 8, 0},
    {"TabIsACharacterWhileNotAnExitKey", form_field(9), "a{Tab}b{Enter}", 13, "a\tb", "a\tb ", 0,
     0},
    {"EnterIsACharacterWhileNotAnExitKey",
     {9, 8, 0, 1, 0, 1},
     "a{Enter}{Esc}{Ctrl-A}{Tab}",
     9,
     "a\r\x1b\x01",
     "a\r\x1b\x01 ",
     0,
     0},
    {"ACharacterEnteredByCode", form_field(9), "\xC8,{Enter}", 13, "\xC8,", "\xC8, ", 0, 0},
    {"EndCharIsEchoedStoredAndReturned", {9, 1, 46, 1, 0, 1}, "ab.", 46, "ab.", "ab. ", 0, 0},
    {"EndCharFillingTheFieldWithStaySw0", {3, 1, 46, 1, 0, 0}, "ab.", 46, "ab.", "ab. ", 0, 0},
    {"EndCharOnAFullFieldEndsItUnstored", {2, 1, 46, 1, 0, 1}, "ab.", 46, "ab", "ab ", 0, 0},
    {"EndCharWinsOverBackspace", {9, 1, 8, 1, 0, 1}, "ab{Backspace}", 8, "ab\b", "ab\b ", 0, 0},
    {"AnExitKeyWinsOverEndChar", {9, 1, 13, 1, 0, 1}, "ab{Enter}", 13, "ab", "ab ", 0, 0},
    {"BeepSw0RefusesSilently",
     {2, 1, 0, 0, -1, 1},
     "{Backspace}ab{Up}c{Del}{Backspace}{Enter}",
     13,
     "ab",
     "ab ",
     0,
     0},
    {"OnlyTheMasksKeysExit",
     {9, 1024 + 2, 0, 1, 0, 1},
     "a{Up}{PgUp}{Enter}{PgDn}",
     -81,
     "a\r",
     "a\r ",
     2,
     0},
};

class FieldCaseTest : public GetcstrTest, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(FieldCaseTest, EndsWithItsResultBufferCellsAndTones) {
  const FieldCase& c = GetParam();
  EXPECT_EQ(run(c.args, c.keys), c.result);
  EXPECT_EQ(std::string(buffer), c.buffer);
  EXPECT_EQ(text_at(kRow, kCol, static_cast<int>(c.cells.size())), c.cells);
  EXPECT_EQ(vc.tones(), short_tones(c.short_tones));
  EXPECT_EQ(vc.keys_left(), c.keys_left);
}

// GoogleTest wants these names unique and made of letters, digits and underscores, so a case's
// name field has to follow that rule.
INSTANTIATE_TEST_SUITE_P(Table, FieldCaseTest, ::testing::ValuesIn(kFieldCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the exit-key set ----

struct ExitCase {
  int value;
  const char* key;
  int code;
  friend void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.key; }
};

// Each key owns one bit, from 1 to 1024, and the eleven add up to the 2047 used below; another key
// here would change that sum too.
const ExitCase kExitCases[] = {
    {1024, "Down", -80}, {512, "Up", -72},  {256, "Right", -77},    {128, "Left", -75},
    {64, "End", -79},    {32, "Home", -71}, {16, "Shift-Tab", -15}, {8, "Tab", 9},
    {4, "PgUp", -73},    {2, "PgDn", -81},  {1, "Enter", 13},
};

class GetcstrExitKeyTest : public GetcstrTest, public ::testing::WithParamInterface<ExitCase> {
 protected:
  std::string pressed() const { return std::string("{") + GetParam().key + "}"; }
};

TEST_P(GetcstrExitKeyTest, ItsValueAloneMakesItTheExitKey) {
  EXPECT_EQ(run({9, GetParam().value, 0, 1, 0, 1}, "a" + pressed()), GetParam().code);
  EXPECT_STREQ(buffer, "a");
  EXPECT_EQ(text_at(kRow, kCol, 2), "a ");
}

TEST_P(GetcstrExitKeyTest, TheSumOfAllElevenEndsOnIt) {
  EXPECT_EQ(run({9, 2047, 0, 1, 0, 1}, "a" + pressed()), GetParam().code);
  EXPECT_STREQ(buffer, "a");
  EXPECT_TRUE(vc.tones().empty());
}

// For Tab the mask is 2047 - 8 = 2039, so Tab is stored and the buffer becomes "a\t" without a
// tone. For PgUp it is 2043, and the key is refused with one tone.
TEST_P(GetcstrExitKeyTest, TheOtherTenLeaveItOut) {
  const bool down = GetParam().code == -80;
  // The key that ends the field must still be in the mask, so Down does it unless Down is the one
  // left out.
  const std::string end = down ? "{Up}" : "{Down}";
  EXPECT_EQ(run({9, 2047 - GetParam().value, 0, 1, 0, 1}, "a" + pressed() + end), down ? -72 : -80);
  const bool character = GetParam().code > 0;  // Tab and Enter are stored instead
  EXPECT_EQ(std::string(buffer), character ? std::string({'a', char(GetParam().code)}) : "a");
  EXPECT_EQ(vc.tones(), short_tones(character ? 0 : 1));
}

INSTANTIATE_TEST_SUITE_P(Table, GetcstrExitKeyTest, ::testing::ValuesIn(kExitCases),
                         [](const auto& info) {
                           return case_name(std::string("{") + info.param.key + "}");
                         });

// ---- hooks, the screen, rows ----

int f1_calls = 0;
// Leaves *key as it is, so getcstr goes on to handle F1 after the hook has seen it.
int count_f1(int*) {
  ++f1_calls;
  return 0;
}
int swallow(int* key) {
  *key = 0;
  return 0;
}

TEST_F(GetcstrTest, F1ReachesItsHookBeforeTheRefusal) {
  // The counter outlives a test, so a repeated run would otherwise start from the old count.
  f1_calls = 0;
  kit::f1_exit = count_f1;
  EXPECT_EQ(run(form_field(9), "{F1}{Enter}"), 13);
  EXPECT_EQ(f1_calls, 1);
  EXPECT_EQ(vc.tones(), short_tones(1));
}

// The hook zeroes whatever it is given, yet "a" is stored and Enter ends the field: ext_exit is
// called for the extended keys Up and Down but not for characters.
TEST_F(GetcstrTest, AKeystrokeAHookSwallowsIsIgnored) {
  kit::ext_exit = swallow;
  EXPECT_EQ(run(form_field(9), "{Up}a{Down}{Enter}"), 13);
  EXPECT_STREQ(buffer, "a");
  EXPECT_TRUE(vc.tones().empty());
}

// The field isn't blanked when it opens. Three characters replace OLD, Backspace blanks the third
// cell, and TEXT stays.
TEST_F(GetcstrTest, TheScreenKeepsOldTextUntilItIsOverwritten) {
  vc.screen().set_cursor(kRow, kCol);
  for (char c : std::string("OLDTEXT")) vc.screen().put_char(static_cast<std::uint8_t>(c));
  EXPECT_EQ(run(form_field(9), "abc{Backspace}{Enter}"), 13);
  EXPECT_EQ(text_at(kRow, kCol, 7), "ab TEXT");
  EXPECT_EQ(vc.cursor_col(), kCol + 2);
}

// A field running across a row's end or into the bottom-right cell: after each step of keys,
// the buffer, the cursor and the cells from the field's first one on, row after row.
struct Step {
  const char* keys;
  const char* buffer;
  int row, col;
  const char* cells;
};

// Owns copies of its strings, because the edit goes on changing the buffer after the snapshot.
struct Snapshot {
  std::string buffer;
  int row, col;
  std::string cells;
};

class FieldAcrossRowsTest : public GetcstrTest {
 protected:
  // Each step's keys are followed by a pause, during which chr_exit takes a snapshot; Enter
  // ends the field.
  void walk(int cols, int row, int col, int maxlen, const std::vector<Step>& steps) {
    vc.set_columns(cols);
    cols_ = cols;
    first_row_ = row;
    first_col_ = col;
    // Taken from the first step, so all steps of one walk need cells strings of equal length.
    cell_count_ = static_cast<int>(std::strlen(steps.front().cells));
    // The hook is a lambda without captures and reaches the running test through this pointer.
    current_ = this;
    kit::chr_exit = [] { current_->snapshots_.push_back(current_->snapshot()); };
    for (const Step& step : steps) {
      script(step.keys);
      vc.pause(1);
    }
    vc.press("Enter");
    vc.screen().set_cursor(row, col);
    EXPECT_EQ(kit::getcstr(maxlen, 1, 0, 1, 0, buffer, 1), 13);
    // An ASSERT, since the loop below indexes snapshots_ by step and would read past its end if a
    // pause had gone unnoticed.
    ASSERT_EQ(snapshots_.size(), steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
      SCOPED_TRACE(std::string("after ") + steps[i].keys);
      EXPECT_EQ(snapshots_[i].buffer, steps[i].buffer);
      EXPECT_EQ(snapshots_[i].row, steps[i].row);
      EXPECT_EQ(snapshots_[i].col, steps[i].col);
      EXPECT_EQ(snapshots_[i].cells, steps[i].cells);
    }
  }

 private:
  Snapshot snapshot() const {
    std::string cells;
    for (int i = 0; i < cell_count_; ++i) {
      // Counts cells from the top left so a field can run over a row's end: from row 3, column 78
      // of 80, the third cell is 318 + 2 = 320, which is row 4, column 0.
      int offset = first_row_ * cols_ + first_col_ + i;
      cells += static_cast<char>(vc.cell(offset / cols_, offset % cols_).ch);
    }
    // Reads the buffer as a C string in mid-edit, so getcstr has to keep it terminated between
    // keys and not just on return.
    return {buffer, vc.cursor_row(), vc.cursor_col(), cells};
  }

  static inline FieldAcrossRowsTest* current_ = nullptr;
  std::vector<Snapshot> snapshots_;
  int cols_ = 80, first_row_ = 0, first_col_ = 0, cell_count_ = 0;
};

TEST_F(FieldAcrossRowsTest, GoesOnAtTheNextRowAndErasesBackAcrossTheBoundary) {
  walk(80, 3, 78, 9,
       {
           {"ab", "ab", 4, 0, "ab  "},
           {"c", "abc", 4, 1, "abc "},
           {"{Backspace}", "ab", 4, 0, "ab  "},
           {"{Backspace}", "a", 3, 79, "a   "},
           {"{Backspace}", "", 3, 78, "    "},
           {"xyz", "xyz", 4, 1, "xyz "},
       });
  EXPECT_EQ(vc.cell(2, 79).ch, ' ');  // nothing above the field was touched
}

// Going back from column 0 must use the current row width; a fixed 80 would miss column 39.
TEST_F(FieldAcrossRowsTest, OnFortyColumnsErasesBackToColumn39) {
  walk(40, 3, 39, 9,
       {
           {"ab", "ab", 4, 1, "ab "},
           {"{Backspace}", "a", 4, 0, "a  "},
           {"{Backspace}", "", 3, 39, "   "},
       });
}

// Past the bottom-right cell the cursor stays on it and it shows the field's last character;
// erasing brings back the one before, until the field fits the screen again.
TEST_F(FieldAcrossRowsTest, PastTheBottomRightCellShowsTheLastCharacterThere) {
  // The cursor reads 24, 79 for two, three, four and five characters alike, so just the buffer and
  // the last cell tell these states apart.
  walk(80, 24, 77, 9,
       {
           {"abc", "abc", 24, 79, "abc"},
           {"d", "abcd", 24, 79, "abd"},
           {"e", "abcde", 24, 79, "abe"},
           {"{Backspace}", "abcd", 24, 79, "abd"},
           {"{Backspace}", "abc", 24, 79, "abc"},
           {"{Backspace}", "ab", 24, 79, "ab "},
           {"{Backspace}", "a", 24, 78, "a  "},
           {"f", "af", 24, 79, "af "},
       });
  EXPECT_EQ(trimmed_row(23), "");  // the screen did not scroll
}

// 2000 is 80 times 25, every cell of the screen. The last w leaves the cursor on its own cell, so
// Backspace blanks that cell without moving and 1999 characters remain.
TEST_F(GetcstrTest, AFieldOfTheWholeScreenEndsInTheBottomRightCell) {
  vc.screen().set_cursor(0, 0);
  vc.type(std::string(2000, 'w')).press("Backspace Enter");
  EXPECT_EQ(kit::getcstr(2000, 1, 0, 1, 0, buffer, 1), 13);
  EXPECT_EQ(std::string(buffer), std::string(1999, 'w'));
  EXPECT_EQ(vc.row(0), std::string(80, 'w'));
  EXPECT_EQ(vc.row(24), std::string(79, 'w') + " ");
  EXPECT_EQ(vc.cursor_row(), 24);
  EXPECT_EQ(vc.cursor_col(), 79);
  EXPECT_TRUE(vc.tones().empty());
}

}  // namespace
