/*
 * Runs kit::getline over scripted keystrokes and compares the result, the caller's buffer, the
 * field's cells, the cursor and the warning tones with a large table of cases. Small builder
 * functions describe a field, and the fixture's run method turns that description into the call
 * after marking the buffer and the row with filler, so that stray writes show up. A script that
 * runs out before the edit ends makes the call throw, which lets a case look at a field still
 * being edited. Further tests cover the exit keys, fields that cross the edge of a row or the
 * screen, an edit started from inside a hook, and the strchind lookup.
 */
#include "kit/getline.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kit/cursor.h"
#include "tests/case_name.h"
#include "tests/kit/kit_fixture.h"

namespace {

using platform::Tone;

// Serves as an expected result and is never returned by a call: EditCaseTest sees it and expects
// ScriptExhausted instead. INT_MIN is far from any key code in the tables.
constexpr int kStillEditing = INT_MIN;  // the script ran out before the edit ended

// The builders use designated initialisers, which C++ accepts just in declaration order, so keep
// the members in this order.
struct Field {
  int fieldtype = kit::kFreeText;
  const char* picture = nullptr;
  int maxlen = 0;
  // 0 shows and edits the caller's text, 1 starts empty, and 2 makes an entry required: exit keys
  // are refused while the field is empty.
  char clear = 1;
  int autoexit = 0;
  int upper_sw = 0;
  // 0 means no extra key, since a keystroke of code 0 doesn't end an edit. A set exitkey gets out
  // of an empty required field, unless it is already in the key table: F1 does, Enter doesn't.
  int exitkey = 0;
};

Field free_text(int maxlen, char clear = 1) {
  return {.fieldtype = kit::kFreeText, .maxlen = maxlen, .clear = clear};
}
Field raw_text(int maxlen) {
  return {.fieldtype = kit::kRawText, .maxlen = maxlen};
}
// The picture's length becomes maxlen, so the field has exactly one cell for each picture
// character. A picture longer than maxlen is ignored, which is why that case fills in its Field by
// hand.
Field fixed(const char* picture, char clear = 1) {
  return {.fieldtype = kit::kFixedPicture,
          .picture = picture,
          .maxlen = static_cast<int>(std::strlen(picture)),
          .clear = clear};
}
Field integer(const char* picture, char clear = 1) {
  Field f = fixed(picture, clear);
  f.fieldtype = kit::kIntegerPicture;
  return f;
}
// Takes and returns a Field by value, as do the two below, so they nest:
// with_upper(with_autoexit(free_text(2))) sets both switches and changes no shared object.
Field with_exitkey(Field f, int exitkey) {
  f.exitkey = exitkey;
  return f;
}
Field with_autoexit(Field f) {
  f.autoexit = 1;
  return f;
}
Field with_upper(Field f) {
  f.upper_sw = 1;
  return f;
}

// Every field starts at (kRow, kCol); the rest of the row shows '#', which the edit must keep.
// "{F10}" in a script is the code 0: the fixture's F10 hook makes the keystroke vanish.
class GetlineTest : public KitTest {
 protected:
  static constexpr int kRow = 3;
  static constexpr int kCol = 10;
  // No case types or expects a tilde, so one that is still there marks a byte nobody wrote.
  static constexpr char kUntouched = '~';

  void SetUp() override {
    KitTest::SetUp();
    // Gives scripts a way to send code 0. What happens then depends on the state: with room left
    // the key is ignored, while in a full field with the cursor past the end it draws a warning.
    kit::f10_exit = [](int* key) {
      *key = 0;
      return 0;
    };
    // Must come before run copies the starting text in, or the filler would wipe it out.
    std::memset(buffer, kUntouched, sizeof buffer);
  }

  // Filling from the field's first cell also covers the cells that getline has to blank, so a
  // field that forgot to clear itself would still show '#'.
  void fill_row(int row, int from_col) {
    for (int c = from_col; c < platform::Screen::kCols; ++c)
      vc.screen().set_cell(row, c, {'#', 0x07});
  }

  // The starting text is copied in whatever f.clear says, so a case can prove that clear 1 drops
  // it: "old" followed by Enter leaves "". Fixture state is set first and the script is queued
  // last, just before the call that reads it.
  int run(const Field& f, const std::string& start, const std::string& keys, int beep_sw = 1,
          int row = kRow, int col = kCol) {
    std::strcpy(buffer, start.c_str());
    fill_row(row, col);
    vc.screen().set_cursor(row, col);
    script(keys);
    return kit::getline(f.maxlen, buffer, f.clear, beep_sw, f.autoexit, f.upper_sw, f.exitkey,
                        f.fieldtype, f.picture);
  }

  // Whether the bytes of buffer from index first on still hold what the test put there.
  bool buffer_untouched_from(std::size_t first) const {
    for (std::size_t i = first; i < sizeof buffer; ++i)
      if (buffer[i] != kUntouched) return false;
    return true;
  }

  // These tones last 4 where getcstr's last 2, so the two test files can't share one helper.
  static std::vector<Tone> beeps(int n) { return std::vector<Tone>(n, Tone{500, 4}); }

  char buffer[120];
};

struct EditCase {
  const char* name;
  Field field;
  // May be longer than the field: "abcdef" in three cells is cut to "abc", and typing x then gives
  // "xbc".
  std::string start;  // the caller's text (what buffer holds before the call)
  std::string keys;
  // An exit key's code, the exitkey, or with autoexit the character that filled the last cell, as
  // stored. So "ab" with upper_sw returns 'B', and "12" in the picture "(99)" returns ')', because
  // the closing literal is what fills the field.
  int result;
  // Typing alone doesn't reach the caller's buffer: "abc" without an exit key leaves it "". An
  // exit key copies the text before the integer picture's gap test, so "1 2" is in the buffer
  // although Enter was refused. The test for a required entry comes earlier and leaves the buffer
  // as it was.
  std::string buffer;
  // Can differ from the buffer. Literals still ahead are shown but not stored, as in "(12 )   -  "
  // for the text "(12". A 'P' position shows X in the fixed picture; in the integer picture it
  // shows the character when typed or redrawn by Ins, Del or Backspace, and X when drawn from the
  // starting text or while moving right.
  std::string cells;  // the field's cells and the one after it
  // Stays on the last cell once the field is full: "abc" in three cells gives 2, not 3. Left from
  // there goes to 1, which shows that the position behind the cursor was past the end.
  int cursor;         // the cursor's column, counted from the field's first cell
  // One for each refused key; a key that merely has nothing to do, such as End at the end of the
  // text, adds none.
  int beeps;
};

// Word moves in "ab  cd": Ctrl-Right goes from 0 to 3, 4 and 6, since it stops right after the
// first separator, and Ctrl-Left goes from 6 to 4 and 0. In a full field the next character
// replaces the last, so "abcx" in three cells gives "abx". An integer text may begin with blanks
// but none may follow a digit: " 12" passes, "1 2" and "12 " are refused. Literals are stepped
// over in both directions, so Backspace after "1234" in "(999) 99-99" leaves "(123) " and a second
// one removes the 3.
const EditCase kEditCases[] = {
    // free text, the three kinds of clear
    {"TypedTextEndsWithEnter", free_text(5), "", "abc{Enter}", 13, "abc", "abc  #", 3, 0},
    {"EnterOnAnEmptyField", free_text(5), "old", "{Enter}", 13, "", "     #", 0, 0},
    {"RequiredEntryRefusesEnterWhileEmpty", free_text(5, 2), "", "{Enter}a{Enter}", 13, "a",
     "a    #", 1, 1},
    {"RequiredEntryRefusesEveryExitKeyWhileEmpty", free_text(5, 2), "",
     "{Tab}{Up}{Ctrl-Enter}{Shift-Tab}{Ctrl-Home}", kStillEditing, "", "     #", 0, 5},
    {"RequiredEntryRefusesEnterAfterEsc", free_text(5, 2), "", "ab{Esc}{Enter}", kStillEditing, "",
     "     #", 0, 1},
    {"ExitkeyEndsAnEmptyRequiredField", with_exitkey(free_text(5, 2), -59), "", "{F1}", -59, "",
     "     #", 0, 0},
    {"AnExitkeyInTheKeyTableStillNeedsARequiredEntry", with_exitkey(free_text(5, 2), 13), "",
     "{Enter}a{Enter}", 13, "a", "a    #", 1, 1},
    {"StartingTextIsShownAndKept", free_text(10, 0), "hello", "{Enter}", 13, "hello", "hello     #",
     0, 0},
    {"TypingReplacesTheFirstCharacter", free_text(10, 0), "hello", "J{Enter}", 13, "Jello",
     "Jello     #", 1, 0},
    {"StartingTextLongerThanTheFieldIsCutToIt", free_text(3, 0), "abcdef", "x{Enter}", 13, "xbc",
     "xbc#", 1, 0},
    // Right, Ins, Del, Backspace, Esc, Home, End, Left
    {"RightAppendsABlankWithoutAChange", free_text(5, 0), "ab", "{End}{Right}{Enter}", 13, "ab",
     "ab   #", 3, 0},
    {"TheAppendedBlankStaysInAChangedText", free_text(5, 0), "ab", "{End}{Right}x{Enter}", 13,
     "ab x", "ab x #", 4, 0},
    {"RightOnTheLastCellAppendsWarnsAndGoesPastTheEnd", free_text(3, 0), "ab",
     "{End}{Right}{Enter}", 13, "ab", "ab #", 2, 1},
    {"RightOntoTheLastCharacterGoesPastTheEnd", free_text(3, 0), "abc",
     "{Right}{Right}{Backspace}{Enter}", 13, "ab", "ab #", 2, 0},
    {"RightAtTheEndOfAPictureTextWarns", integer("X999"), "", "1{Right}{Enter}", 13, "1", "1   #",
     1, 1},
    {"InsInsertsABlankAtThePosition", free_text(5, 0), "abc", "{Right}{Ins}{Enter}", 13, "a bc",
     "a bc #", 1, 0},
    {"InsAtTheEndOfTheText", free_text(5, 0), "abc", "{End}{Ins}{Enter}", 13, "abc ", "abc  #", 3,
     0},
    {"InsOnAFullTextWarns", free_text(5, 0), "abcde", "{Ins}{Enter}", 13, "abcde", "abcde#", 0, 1},
    {"DelRemovesAtThePosition", free_text(5, 0), "abc", "{Right}{Del}{Enter}", 13, "ac", "ac   #",
     1, 0},
    {"DelAtTheEndWarns", free_text(5, 0), "abc", "{End}{Del}{Enter}", 13, "abc", "abc  #", 3, 1},
    {"DelInsideAFullFieldKeepsTheCellAfterIt", free_text(5, 0), "abcde", "{Right}{Del}{Enter}", 13,
     "acde", "acde #", 1, 0},
    {"BackspaceInsideRemovesTheCharacterBefore", free_text(5, 0), "abc",
     "{Right}{Backspace}{Enter}", 13, "bc", "bc   #", 0, 0},
    {"BackspaceInsideAFullFieldKeepsTheCellAfterIt", free_text(5, 0), "abcde",
     "{Right}{Right}{Backspace}{Enter}", 13, "acde", "acde #", 1, 0},
    {"BackspaceAtTheEndOfTheText", free_text(5, 0), "abc", "{End}{Backspace}{Enter}", 13, "ab",
     "ab   #", 2, 0},
    {"BackspaceAtPositionZeroWarns", free_text(5, 0), "abc", "{Backspace}{Enter}", 13, "abc",
     "abc  #", 0, 1},
    {"BackspaceOnAnEmptyFieldWarns", free_text(5), "", "{Backspace}{Enter}", 13, "", "     #", 0,
     1},
    {"EscClearsAndTheEditGoesOn", free_text(10, 0), "hello", "{End}{Esc}{Enter}", 13, "",
     "          #", 0, 0},
    {"EscEmptiesTheBufferAlsoWithClear1", free_text(5), "old", "ab{Esc}{Enter}", 13, "", "     #",
     0, 0},
    {"TypingAfterEsc", free_text(10, 0), "hello", "{Right}{Esc}xy{Enter}", 13, "xy", "xy        #",
     2, 0},
    {"HomeEndAndLeft", free_text(10, 0), "hello", "{End}{Home}{End}{Left}{Enter}", 13, "hello",
     "hello     #", 4, 0},
    {"LeftAtPositionZeroWarns", free_text(10, 0), "hello", "{Left}{Enter}", 13, "hello",
     "hello     #", 0, 1},
    {"EndAtTheEndOfTheTextDoesNothing", free_text(10, 0), "hello", "{End}{End}{Enter}", 13, "hello",
     "hello     #", 5, 0},
    {"TheCodeZeroIsIgnored", free_text(5), "", "a{F10}b{Enter}", 13, "ab", "ab   #", 2, 0},
    // the character filters
    {"FreeTextTakes0x20To0x7F", free_text(5), "", "a\x7f{Ctrl-A}{Ctrl-C}\xC8{F1}{Enter}", 13,
     "a\x7f", "a\x7f   #", 2, 4},
    {"RawTextStoresTheLowByteOfAnyOtherKey", raw_text(5), "", "a{Ctrl-A}\xC8{F1}{Enter}", 13,
     "a\x01\xC8\xC5", "a\x01\xC8\xC5 #", 4, 0},
    {"RawTextRightAppendsABlank", raw_text(5), "", "a{Right}b{Enter}", 13, "a b", "a b  #", 3, 0},
    // the full-past-end state: 'abc' typed into three cells
    {"AFullFieldKeepsTheCursorOnItsLastCell", free_text(3), "", "abc", kStillEditing, "", "abc#", 2,
     0},
    {"ACharacterReplacesTheLastOne", free_text(3), "", "abcx{Enter}", 13, "abx", "abx#", 2, 0},
    {"FullRightWarns", free_text(3), "", "abc{Right}{Enter}", 13, "abc", "abc#", 2, 1},
    {"FullEndWarns", free_text(3), "", "abc{End}{Enter}", 13, "abc", "abc#", 2, 1},
    {"FullCtrlRightWarns", free_text(3), "", "abc{Ctrl-Right}{Enter}", 13, "abc", "abc#", 2, 1},
    {"FullInsWarns", free_text(3), "", "abc{Ins}{Enter}", 13, "abc", "abc#", 2, 1},
    {"FullCodeZeroWarns", free_text(3), "", "abc{F10}{Enter}", 13, "abc", "abc#", 2, 1},
    {"FullControlCharacterWarns", free_text(3), "", "abc{Ctrl-A}\xC8{Enter}", 13, "abc", "abc#", 2,
     2},
    {"FullLeftGoesToTheCellBeforeTheLast", free_text(3), "", "abc{Left}{Enter}", 13, "abc", "abc#",
     1, 0},
    {"FullBackspaceRemovesTheLastCharacter", free_text(3), "", "abc{Backspace}{Enter}", 13, "ab",
     "ab #", 2, 0},
    {"FullDelRemovesTheLastCharacter", free_text(3), "", "abc{Del}{Enter}", 13, "ab", "ab #", 2, 0},
    {"FullHomeGoesToTheFirstCell", free_text(3), "", "abc{Home}x{Enter}", 13, "xbc", "xbc#", 1, 0},
    {"FullCtrlLeftGoesToTheWordsStart", free_text(3), "", "a c{Ctrl-Left}{Ctrl-Left}{Enter}", 13,
     "a c", "a c#", 0, 0},
    {"FullEscClearsTheField", free_text(3), "", "abc{Esc}{Enter}", 13, "", "   #", 0, 0},
    {"FullRawTextStoresAnyKeyOnTheLastCell", raw_text(3), "", "abc{F1}{Enter}", 13, "ab\xC5",
     "ab\xC5#", 2, 0},
    {"FullIntegerRefusesALetter", integer("999"), "", "123x", kStillEditing, "", "123#", 2, 1},
    {"FullIntegerLeftThenADigitReplacesTheMiddle", integer("999"), "", "123x{Left}9{Enter}", 13,
     "193", "193#", 2, 1},
    // exitkey
    {"ExitkeyCharacterIsNotStored", with_exitkey(free_text(5), 'q'), "", "abq", 'q', "ab", "ab   #",
     2, 0},
    {"ExitkeyCharacterInTheFullField", with_exitkey(free_text(2), 'q'), "", "abq", 'q', "ab", "ab#",
     1, 0},
    {"ExitkeyOutsideTheCharactersIsRefusedInTheFullField", with_exitkey(free_text(2), -59), "",
     "ab{F1}{Enter}", 13, "ab", "ab#", 1, 1},
    {"RawTextTakesTheExitkeyInTheFullField", with_exitkey(raw_text(2), -59), "", "ab{F1}", -59,
     "ab", "ab#", 1, 0},
    {"AnExitkeyInTheKeyTableKeepsItsAction", with_exitkey(free_text(5, 0), -77), "ab",
     "{Right}{Enter}", 13, "ab", "ab   #", 1, 0},
    {"ALiteralEqualToExitkeyEndsTheEdit", with_exitkey(fixed("99/99"), '/'), "", "12", '/', "12",
     "12/  #", 2, 0},
    {"ALiteralExitkeyTurnedDownByAGapWaitsForAKey", with_exitkey(integer("99-9"), '-'), "",
     "1{Ins}{Right}{Backspace}{Enter}", 13, "1", "1 - #", 1, 1},
    // the integer picture
    {"IntegerPositionZeroTakesADigit", integer("X999"), "", "a 7{Enter}", 13, "7", "7   #", 1, 2},
    {"IntegerPositionZeroTakesMinus", integer("X999"), "", "-{Enter}", 13, "-", "-   #", 1, 0},
    {"IntegerLaterPositionsTakeDigitsOnly", integer("X999"), "", "1-a 2{Enter}", 13, "12", "12  #",
     2, 3},
    {"IntegerRefusesABlankAfterADigit", integer("X999"), "", "12{Left}{Ins}{Enter}", kStillEditing,
     "1 2", "1 2 #", 1, 1},
    {"IntegerAcceptsOnceTheGapIsGone", integer("X999"), "", "12{Left}{Ins}{Enter}{Del}{Enter}", 13,
     "12", "12  #", 1, 1},
    {"IntegerAcceptsLeadingBlanks", integer("X999"), "", "12{Home}{Ins}{Enter}", 13, " 12", " 12 #",
     0, 0},
    {"IntegerRefusesATrailingBlank", integer("X999"), "", "12{Ins}{Enter}", kStillEditing, "12 ",
     "12  #", 2, 1},
    {"IntegerRefusesAStartingTextWithAGap", integer("X999", 0), "1 2", "{Enter}", kStillEditing,
     "1 2", "1 2 #", 0, 1},
    {"IntegerAcceptsABlankAfterABlank", integer("X999", 0), "  12", "{Enter}", 13, "  12", "  12#",
     0, 0},
    {"IntegerTakesAnEmptyText", integer("X999"), "", "{Enter}", 13, "", "    #", 0, 0},
    {"IntegerDelShiftsTheText", integer("X999", 0), "123", "{Del}{Enter}", 13, "23", "23  #", 0, 0},
    {"IntegerBackspaceShiftsTheText", integer("X999", 0), "123", "{Right}{Backspace}{Enter}", 13,
     "23", "23  #", 0, 0},
    {"IntegerGapTurnsDownAutoexit", with_autoexit(integer("X99")), "",
     "1{Ins}{Right}3{Left}{Del}{Enter}", 13, "13", "13 #", 1, 1},
    // the fixed picture
    {"FixedPictureDrawsItsLiterals", fixed("(999) 99-99"), "", "", kStillEditing, "",
     "(   )   -  #", 1, 0},
    {"LiteralsAreStoredBetweenTheDigits", fixed("(999) 99-99"), "", "1234567{Enter}", 13,
     "(123) 45-67", "(123) 45-67#", 10, 0},
    {"ALetterAtADigitPositionWarns", fixed("(999) 99-99"), "", "1a{Enter}", 13, "(1",
     "(1  )   -  #", 2, 1},
    {"BackspaceRemovesTheLastDigit", fixed("(999) 99-99"), "", "1234{Backspace}{Enter}", 13,
     "(123) ", "(123)   -  #", 6, 0},
    {"BackspaceGoesBackOverLiteralsThatStayShown", fixed("(999) 99-99"), "",
     "1234{Backspace}{Backspace}{Enter}", 13, "(12", "(12 )   -  #", 3, 0},
    {"FixedDelInsAndBackspaceInsideDoNothing", fixed("(999) 99-99"), "",
     "12{Left}{Del}{Ins}{Backspace}{Enter}", 13, "(12", "(12 )   -  #", 2, 0},
    {"HomeStoresTheLiteralAtPositionZeroAgain", fixed("(999) 99-99"), "", "12{Home}3{Enter}", 13,
     "(32", "(32 )   -  #", 2, 0},
    {"RightPassesOverLiterals", fixed("(999) 99-99"), "", "1234{Home}{Right}{Right}{Right}{Enter}",
     13, "(123) 4", "(123) 4 -  #", 6, 0},
    {"LeftPassesOverLiterals", fixed("(999) 99-99"), "", "1234{Left}{Left}{Enter}", 13, "(123) 4",
     "(123) 4 -  #", 3, 0},
    {"ALiteralAloneIsNoChange", fixed("(99)", 0), "", "{Enter}", 13, "", "(  )#", 1, 0},
    {"AutoexitReturnsTheLiteralThatFilledTheField", with_autoexit(fixed("(99)")), "", "12", ')',
     "(12)", "(12)#", 3, 0},
    {"AKeyPastTheLastDigitKeepsTheClosingLiteral", fixed("(99)"), "", "123x{Enter}", 13, "(12)",
     "(12)#", 3, 0},
    // 'P' positions
    {"PIsEchoedAsXInTheFixedPicture", fixed("9PP"), "", "1ab{Enter}", 13, "1ab", "1XX#", 2, 0},
    {"PShowsTheCharacterWhenTypedInTheIntegerPicture", integer("XPP"), "", "1ab{Enter}", 13, "1ab",
     "1ab#", 2, 0},
    {"PShowsXInTheStartingText", integer("XPP", 0), "1ab", "{Enter}", 13, "1ab", "1XX#", 0, 0},
    {"PShowsXWhenRedrawnMovingRight", integer("XPP"), "", "1ab{Home}{End}{Enter}", 13, "1ab",
     "1XX#", 2, 0},
    {"PShowsTheCharacterWhenInsRedraws", integer("XPPP", 0), "1ab", "{Ins}{Enter}", 13, " 1ab",
     " 1ab#", 0, 0},
    {"PShowsTheCharacterWhenDelRedraws", integer("XPP", 0), "1ab", "{Del}{Enter}", 13, "ab", "ab #",
     0, 0},
    {"PShowsTheCharacterWhenBackspaceRedraws", integer("XPPP", 0), "1ab",
     "{Right}{Right}{Backspace}{Enter}", 13, "1b", "1b  #", 1, 0},
    // upper_sw and autoexit
    {"UpperSwAtLetterPositions", with_upper(fixed("AAA")), "", "b5c{Enter}", 13, "BC", "BC #", 2,
     1},
    {"UpperSwInFreeText", with_upper(free_text(5)), "", "a1!z{Enter}", 13, "A1!Z", "A1!Z #", 4, 0},
    {"AutoexitReturnsTheCharacterThatFilledTheField", with_autoexit(free_text(2)), "", "ab", 'b',
     "ab", "ab#", 1, 0},
    {"AutoexitReturnsTheStoredUpperCase", with_upper(with_autoexit(free_text(2))), "", "ab", 'B',
     "AB", "AB#", 1, 0},
    // word moves
    {"CtrlLeftFromTheEndToTheLastWord", free_text(10, 0), "ab  cd", "{End}{Ctrl-Left}{Enter}", 13,
     "ab  cd", "ab  cd    #", 4, 0},
    {"CtrlLeftTwiceToTheFirstWord", free_text(10, 0), "ab  cd",
     "{End}{Ctrl-Left}{Ctrl-Left}{Enter}", 13, "ab  cd", "ab  cd    #", 0, 0},
    {"CtrlLeftOverLeadingBlanksToTheFirstCell", free_text(10, 0), "  ab",
     "{Right}{Right}{Ctrl-Left}{Enter}", 13, "  ab", "  ab      #", 0, 0},
    {"HomeAndCtrlLeftAtPositionZeroDoNothing", free_text(10, 0), "ab  cd",
     "{Home}{Ctrl-Left}{Enter}", 13, "ab  cd", "ab  cd    #", 0, 0},
    {"CtrlRightStopsAfterTheFirstSeparator", free_text(10, 0), "ab  cd", "{Ctrl-Right}{Enter}", 13,
     "ab  cd", "ab  cd    #", 3, 0},
    {"CtrlRightTwice", free_text(10, 0), "ab  cd", "{Ctrl-Right}{Ctrl-Right}{Enter}", 13, "ab  cd",
     "ab  cd    #", 4, 0},
    {"CtrlRightThriceToTheEnd", free_text(10, 0), "ab  cd",
     "{Ctrl-Right}{Ctrl-Right}{Ctrl-Right}{Enter}", 13, "ab  cd", "ab  cd    #", 6, 0},
    {"CtrlRightIntoTheFullFieldStaysOnTheLastCell", free_text(3, 0), "abc", "{Ctrl-Right}x{Enter}",
     13, "abx", "abx#", 2, 0},
    {"CtrlRightAtTheEndDoesNothing", free_text(10, 0), "ab  cd", "{End}{Ctrl-Right}{Enter}", 13,
     "ab  cd", "ab  cd    #", 6, 0},
    // pictures outside the caller's limits
    {"PictureBeyondMaxlenIsIgnored",
     {.fieldtype = kit::kFixedPicture, .picture = "999-99", .maxlen = 3},
     "",
     "123{Enter}",
     13,
     "123",
     "123#",
     2,
     0},
    {"ALiteralOutsideTheCharactersIsTakenAsX", fixed("9\x01\x80"), "", "1a\xC8{Enter}", 13, "1a",
     "1a #", 2, 1},
    {"ALiteralAtPositionZeroOfAnIntegerPictureIsTakenAsX", integer("-99"), "", "7{Enter}", 13, "7",
     "7  #", 1, 0},
    {"AFieldOfNoCellsTakesOnlyExitKeys", free_text(0), "", "a{Left}{F10}{Enter}", 13, "", "#", 0,
     2},
    {"ARequiredFieldOfNoCellsTakesItsExitKeys", free_text(0, 2), "", "a{Tab}", 9, "", "#", 0, 1},
    {"ARequiredIntegerFieldOfNoCellsTakesItsExitKeys",
     {.fieldtype = kit::kIntegerPicture, .picture = "", .maxlen = 5, .clear = 2},
     "",
     "{Up}",
     -72,
     "",
     "#",
     0,
     0},
    // an integer picture with clear 2 keeps its exit tests whatever its picture: Del can cut any
    // text down to a last character, which passes, and where the first letter takes no typed
    // character Ins still makes a text (a blank) that passes
    {"ALiteralBlankSecondKeepsTheExitTestsAsDelLeavesATextThatPasses", integer("9 9", 2), "",
     "{Enter}1{Enter}2{Home}{Del}{Enter}", 13, " 2", " 2 #", 0, 2},
    {"ALetterFirstRefusesTheEmptyTextButTakesTheBlankOfIns", integer("A99", 2), "",
     "1{Enter}{Ins}{Enter}", 13, " ", "   #", 0, 2},
    // found by fuzzing: the exit tests were dropped for a letter first, so " 5 " and the empty
    // text left by Ins and Del passed
    {"ALetterFirstKeepsTheBlankGapTestAfterIns", integer("A99", 2), "",
     "{Ins}{Right}5{Ins}{Enter}{Home}{Del}{Del}{Del}{Enter}", kStillEditing, " 5 ", "   #", 0, 2},
    {"ALiteralBlankAfterAReachableEndKeepsTheExitTests", integer("99 9", 2), "",
     "{Enter}12{Enter}{Backspace}{Enter}", 13, "1", "1   #", 1, 2},
    {"ANonBlankLiteralKeepsTheExitTests", integer("9-9", 2), "", "{Enter}1{Enter}", 13, "1-",
     "1- #", 2, 1},
    {"AnEmptyPictureGivesAFieldOfNoCells",
     {.fieldtype = kit::kFixedPicture, .picture = "", .maxlen = 5, .exitkey = 'q'},
     "",
     "1{Backspace}q",
     'q',
     "",
     "#",
     0,
     2},
};

class EditCaseTest : public GetlineTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditCaseTest, EndsWithItsResultBufferCellsCursorAndTones) {
  const EditCase& c = GetParam();
  // Either way the checks below still run. After the exception the fixture's buffer and console
  // hold the state of the unfinished edit, which is what such a case describes.
  if (c.result == kStillEditing)
    EXPECT_THROW(run(c.field, c.start, c.keys), platform::ScriptExhausted);
  else
    EXPECT_EQ(run(c.field, c.start, c.keys), c.result);
  EXPECT_EQ(std::string(buffer), c.buffer);
  // The string takes in one cell beyond the field, a '#' that has to survive each redraw, above
  // all when Del or Backspace shifts a full text to the left.
  EXPECT_EQ(text_at(kRow, kCol, static_cast<int>(c.cells.size())), c.cells);
  // The row below was never filled, so text there would mean that the field ran on or the screen
  // moved.
  EXPECT_EQ(trimmed_row(kRow + 1), "");
  EXPECT_EQ(vc.cursor_row(), kRow);
  EXPECT_EQ(vc.cursor_col(), kCol + c.cursor);
  EXPECT_EQ(vc.tones(), beeps(c.beeps));
  // Catches an edit that ended early with the right code, for example on the first of two Enter
  // keys.
  EXPECT_EQ(vc.keys_left(), 0u);
  const std::size_t cells = c.cells.size() - 1;
  // Bytes may be written by getline, up to the field's width and a terminator, or by run's copy of
  // the starting text. For "abcdef" in a field of three that is max(3, 6) + 1 = 7, so the filler
  // must be whole from index 7.
  EXPECT_TRUE(buffer_untouched_from(std::max(cells, c.start.size()) + 1));
}

INSTANTIATE_TEST_SUITE_P(Table, EditCaseTest, ::testing::ValuesIn(kEditCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the exit keys ----

struct ExitKey {
  const char* name;
  int code;
  friend void PrintTo(const ExitKey& k, std::ostream* os) { *os << k.name; }
};

// Unlike getcstr, getline takes no mask: these ten end an edit in each field type, and negative
// codes again stand for extended keys.
const ExitKey kExitKeys[] = {
    {"Ctrl-Home", -119}, {"Ctrl-End", -117}, {"PgDn", -81}, {"Down", -80},      {"PgUp", -73},
    {"Up", -72},         {"Shift-Tab", -15}, {"Tab", 9},    {"Ctrl-Enter", 10}, {"Enter", 13},
};

class GetlineExitKeyTest : public GetlineTest, public ::testing::WithParamInterface<ExitKey> {
 protected:
  std::string pressed() const { return std::string("{") + GetParam().name + "}"; }
};

TEST_P(GetlineExitKeyTest, EndsTheEditWithItsCode) {
  EXPECT_EQ(run(free_text(5), "", "ab" + pressed()), GetParam().code);
  EXPECT_STREQ(buffer, "ab");
  EXPECT_EQ(vc.cursor_col(), kCol + 2);
}

// Full fields take their own path for many keys, with Right, End and Ins refused there, so the
// exit keys are tried in that state too. The cursor stays on the second cell, hence kCol + 1.
TEST_P(GetlineExitKeyTest, EndsTheEditInTheFullPastEndState) {
  EXPECT_EQ(run(free_text(2), "", "ab" + pressed()), GetParam().code);
  EXPECT_STREQ(buffer, "ab");
  EXPECT_EQ(vc.cursor_col(), kCol + 1);
  EXPECT_TRUE(vc.tones().empty());
}

// The same key is pressed twice: the first press is refused with the single tone, the second is
// accepted because "a" has been entered.
TEST_P(GetlineExitKeyTest, IsRefusedOnAnEmptyRequiredField) {
  EXPECT_EQ(run(free_text(5, 2), "", pressed() + "a" + pressed()), GetParam().code);
  EXPECT_STREQ(buffer, "a");
  EXPECT_EQ(vc.tones(), beeps(1));
}

// Names like "Shift-Tab" hold a hyphen, which GoogleTest doesn't allow in a test name, so they go
// through case_name.
INSTANTIATE_TEST_SUITE_P(Table, GetlineExitKeyTest, ::testing::ValuesIn(kExitKeys),
                         [](const auto& info) {
                           return case_name(std::string("{") + info.param.name + "}");
                         });

// ---- the screen around the field ----

TEST_F(GetlineTest, WithBeepSw0RefusalsAreSilent) {
  EXPECT_EQ(run(free_text(2, 2), "", "{Enter}{Backspace}ab{Ins}c{Right}{Enter}", 0), 13);
  EXPECT_STREQ(buffer, "ac");
  EXPECT_TRUE(vc.tones().empty());
}

TEST_F(GetlineTest, AFieldPastTheEndOfItsRowGoesOnOnTheNextRow) {
  // run fills just from column 77 on, so the cell to the left and the whole next row need their
  // filler here.
  fill_row(kRow, 0);
  fill_row(kRow + 1, 0);
  // The five cells are columns 77 to 79 and then 0 and 1 of the next row. Two Lefts go from the
  // last character to c, and Backspace removes b, so the redraw has to pull d back to the upper
  // row and e to column 0.
  EXPECT_EQ(run(free_text(5), "", "abcde{Left}{Left}{Backspace}{Enter}", 1, kRow, 77), 13);
  EXPECT_STREQ(buffer, "acde");
  EXPECT_EQ(text_at(kRow, 76, 4), "#acd");
  EXPECT_EQ(text_at(kRow + 1, 0, 3), "e #");
  EXPECT_EQ(vc.cursor_row(), kRow);
  EXPECT_EQ(vc.cursor_col(), 78);
}

TEST_F(GetlineTest, AFieldPastTheScreensLastCellIsDrawnAsFarAsItGoes) {
  // Row 23 would change if the screen scrolled and row 0 if the field wrapped round to the top, so
  // both are filled and compared afterwards.
  for (int row : {0, 23, 24}) fill_row(row, 0);
  // Just three of the five cells are on the screen. The text is still kept whole: Del leaves
  // "bcde" in the buffer while "bcd" is visible.
  EXPECT_EQ(run(free_text(5), "", "abcde{Home}{Del}{Enter}", 1, 24, 77), 13);
  EXPECT_STREQ(buffer, "bcde");
  EXPECT_EQ(vc.row(24).substr(76), "#bcd");
  EXPECT_EQ(vc.row(23), std::string(80, '#'));
  EXPECT_EQ(vc.row(0), std::string(80, '#'));
  EXPECT_EQ(vc.cursor_row(), 24);
  EXPECT_EQ(vc.cursor_col(), 77);
}

TEST_F(GetlineTest, AMaxlenAbove79GivesAFieldOf79Cells) {
  EXPECT_EQ(run(free_text(100), "", "a{Enter}", 1, kRow, 0), 13);
  EXPECT_STREQ(buffer, "a");
  // One 'a' and 78 blanks make 79 cells, and the '#' in column 79 shows that the field stopped
  // there. In the buffer, 79 characters and a terminator take up indexes 0 to 79, so the filler is
  // tested from 80.
  EXPECT_EQ(vc.row(kRow), "a" + std::string(78, ' ') + "#");
  EXPECT_TRUE(buffer_untouched_from(80));
}

// ---- strchind ----

// ---- an edit inside an edit ----

char nested_buffer[20];

// F1 opens a field of its own two rows down, as a help or look-up hook would, and puts the
// cursor back where it was.
int edit_nested_field(int* key) {
  std::int16_t row = 0, col = 0;
  kit::curget(&row, &col);
  kit::curlocat(row + 2, 0);
  // Six cells need seven bytes, well within nested_buffer.
  kit::getline(6, nested_buffer, 1, 1, 0, 0, 0, kit::kFreeText, nullptr);
  kit::curlocat(row, col);
  *key = 0;
  // With the key set to zero the outer edit ignores it; F1 left in place would be refused as no
  // free-text character and sound a tone.
  return 0;
}

TEST_F(GetlineTest, AnEditInsideAHookLeavesTheOuterEditWhole) {
  kit::f1_exit = edit_nested_field;
  // J replaces the h and leaves the cursor at 1. After the inner edit, End moves to 5 behind
  // "Jello" and the '!' is added there, which puts the cursor at 6.
  EXPECT_EQ(run(free_text(10, 0), "hello", "J{F1}xyz{Enter}{End}!{Enter}"), 13);
  EXPECT_STREQ(buffer, "Jello!");
  EXPECT_EQ(text_at(kRow, kCol, 11), "Jello!    #");
  EXPECT_EQ(vc.cursor_col(), kCol + 6);
  EXPECT_STREQ(nested_buffer, "xyz");
  EXPECT_EQ(text_at(kRow + 2, 0, 6), "xyz   ");
  EXPECT_TRUE(vc.tones().empty());
}

// Searching for 0 finds the terminator, so the result is the string's length, 4 for "A9XP" and 0
// for "". Callers must tell that from -1, which means no match. A code above 255 can match too:
// 'A' + 256 becomes 'A' once narrowed to a char.
TEST(StrchindTest, FindsTheFirstMatchOrTheTerminator) {
  EXPECT_EQ(kit::strchind(0, "A9XP"), 4);
  EXPECT_EQ(kit::strchind('X', "A9XP"), 2);
  EXPECT_EQ(kit::strchind('Z', "A9XP"), -1);
  EXPECT_EQ(kit::strchind('a', "banana"), 1);
  EXPECT_EQ(kit::strchind(0, ""), 0);
  EXPECT_EQ(kit::strchind('A' + 256, "A9XP"), 0);  // compared as a char
}

}  // namespace
