#include "kit/getline.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "kit/char_class.h"
#include "kit/cursor.h"
#include "kit/keys.h"
#include "kit/tones.h"

namespace kit {
namespace {

constexpr int kMostCells = 79;
constexpr int kScreenRows = 25;
constexpr char kPictureLetters[] = "A9XP";

// Where an action leaves the edit: going on, or ended with a key code.
using Outcome = std::optional<int>;
constexpr Outcome kGoOn = std::nullopt;

struct Editor {
  int n = 0;
  char* buffer = nullptr;
  char clear = 0;
  int beep_sw = 0;
  int autoexit = 0;
  int upper_sw = 0;
  int exitkey = 0;
  int fieldtype = 0;
  const char* picture = nullptr;

  std::int16_t first_row = 0, first_col = 0, cols = 0;
  int cell = 0;  // the cursor's cell, counted from the field's first cell

  // The text being edited, kept per edit so that a hook may run another edit inside this one.
  char text[kMostCells + 1] = {};
  int pos = 0;  // the edit position, 0 to n
  int len = 0;  // the text's length, 0 to n
  bool changed = false;

  bool uses_picture() const { return fieldtype > 0; }
  bool fixed() const { return fieldtype == kFixedPicture; }
  bool appends_blanks() const { return fieldtype < 1; }
  bool integer() const { return fieldtype == kIntegerPicture; }
  bool raw() const { return fieldtype == kRawText; }
  bool full_past_end() const { return len == n && pos == n; }
};

// ---- characters ----

bool is_character(int c) {
  return c >= 0x20 && c <= 0x7F;
}
bool is_word_char(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 0x21 && u <= 0x7F;
}
bool is_picture_letter(char c) {
  return strchind(c, kPictureLetters) != -1;
}

int blankgap(const char* str) {
  if (str[0] == '\0') return 0;
  for (int i = 1; str[i] != '\0'; ++i)
    if (str[i] == ' ' && str[i - 1] != ' ') return 1;
  return 0;
}

// ---- the picture ----

// The rule of position p: its picture character, the picture's end (NUL, a letter) from
// position n on and in the free types, and 'X' for a literal that could not be stored.
char rule_at(const Editor& e, int p) {
  if (!e.uses_picture() || p >= e.n) return '\0';
  const char c = e.picture[p];
  if (is_picture_letter(c)) return c;
  const auto u = static_cast<unsigned char>(c);
  if (!is_character(u) || (p == 0 && e.integer())) return 'X';
  return c;
}

bool is_literal_at(const Editor& e, int p) {
  return !is_picture_letter(rule_at(e, p));
}

bool has_char(const Editor& e, int p) {
  return e.text[p] != '\0';
}

// How the text's character at p shows when it is drawn at the start or while moving right.
char shown_at(const Editor& e, int p, const char* text) {
  return rule_at(e, p) == 'P' ? 'X' : text[p];
}

// ---- the cursor and the cells ----

int screen_offset(const Editor& e, int cell) {
  return e.first_row * e.cols + e.first_col + cell;
}
bool on_screen(const Editor& e, int cell) {
  return screen_offset(e, cell) < kScreenRows * e.cols;
}

void place_cursor(const Editor& e) {
  const int offset = std::min(screen_offset(e, e.cell), kScreenRows * e.cols - 1);
  curlocat(static_cast<std::int16_t>(offset / e.cols), static_cast<std::int16_t>(offset % e.cols));
}

void step_right(Editor& e) {
  ++e.cell;
  curfwd();  // at the screen's last cell the cursor waits there
}

void step_back(Editor& e) {
  const bool was_on_screen = on_screen(e, e.cell);
  --e.cell;
  if (!was_on_screen) return;
  // curback stays at column 0; a field that ran over from the row above goes back there.
  if (curback() != 0) place_cursor(e);
}

void back_to_first_cell(Editor& e) {
  e.cell = 0;
  curlocat(e.first_row, e.first_col);
}

void write(const Editor& e, char ch) {
  if (on_screen(e, e.cell)) wrtch(1, static_cast<std::int16_t>(static_cast<unsigned char>(ch)));
}

void redraw(const Editor& e) {
  write(e, e.uses_picture() ? shown_at(e, e.pos, e.text) : e.text[e.pos]);
}

void warn(const Editor& e) {
  if (e.beep_sw != 0) beep();
}

// ---- moves ----

void back_one_letter(Editor& e) {
  do {
    step_back(e);
    --e.pos;
  } while (e.uses_picture() && e.pos != 0 && is_literal_at(e, e.pos));
}

void forward_one_letter(Editor& e) {
  do {
    redraw(e);
    step_right(e);
    ++e.pos;
  } while (e.uses_picture() && is_literal_at(e, e.pos) && e.pos != e.len);
}

// Writes the text from the position on as it stands and puts the cursor back on the position;
// with blank_last, also blanks the cell behind it, which held the text's last character.
void rewrite_from_position(Editor& e, bool blank_last) {
  for (int p = e.pos; p < e.len; ++p) {
    write(e, e.text[p]);
    step_right(e);
  }
  if (blank_last) write(e, ' ');
  for (int p = e.len; p > e.pos; --p) step_back(e);
}

void remove_at(Editor& e, int p) {
  std::memmove(e.text + p, e.text + p + 1, static_cast<std::size_t>(e.len - p));
  --e.len;
}

// ---- actions of the key table ----

Outcome exit_edit(Editor& e, int key) {
  if (e.clear == 2 && e.len == 0) {
    warn(e);
    return kGoOn;
  }
  return key;
}

Outcome ignore_key(Editor&, int) {
  return kGoOn;
}

Outcome move_left(Editor& e, int) {
  if (e.full_past_end()) {
    step_right(e);
    back_one_letter(e);
  }
  if (e.pos == 0)
    warn(e);
  else
    back_one_letter(e);
  return kGoOn;
}

Outcome move_right(Editor& e, int) {
  if (e.appends_blanks() && e.pos != e.n && e.pos == e.len) {
    e.text[e.pos] = ' ';  // an added blank alone is no change
    ++e.len;
  }
  if (e.pos == e.len || e.pos == e.n - 1)
    warn(e);
  else
    forward_one_letter(e);
  if (e.pos == e.n - 1 && has_char(e, e.pos)) forward_one_letter(e);
  if (e.full_past_end()) step_back(e);
  return kGoOn;
}

Outcome move_home(Editor& e, int) {
  if (e.full_past_end()) step_right(e);
  while (e.pos > 0) {
    step_back(e);
    --e.pos;
  }
  return kGoOn;
}

Outcome move_end(Editor& e, int) {
  while (has_char(e, e.pos)) {
    redraw(e);
    step_right(e);
    ++e.pos;
  }
  if (e.full_past_end()) step_back(e);
  return kGoOn;
}

Outcome word_left(Editor& e, int) {
  if (e.full_past_end()) step_right(e);
  if (e.pos == 0) return kGoOn;
  auto back = [&e] {
    step_back(e);
    --e.pos;
  };
  back();
  while (!is_word_char(e.text[e.pos]) && e.pos != 0) back();
  while (e.pos != 0 && is_word_char(e.text[e.pos - 1])) back();
  return kGoOn;
}

Outcome word_right(Editor& e, int) {
  if (has_char(e, e.pos) && has_char(e, e.pos + 1)) {
    do {
      redraw(e);
      step_right(e);
      ++e.pos;
    } while (has_char(e, e.pos) && is_word_char(e.text[e.pos - 1]));
  }
  if (e.full_past_end()) step_back(e);
  return kGoOn;
}

Outcome delete_at(Editor& e, int) {
  if (e.fixed()) return kGoOn;
  if (e.full_past_end()) {
    step_right(e);
    back_one_letter(e);
  }
  if (e.pos == e.len) {
    warn(e);
    return kGoOn;
  }
  remove_at(e, e.pos);
  rewrite_from_position(e, true);
  e.changed = true;
  return kGoOn;
}

Outcome insert_blank(Editor& e, int) {
  if (e.fixed()) return kGoOn;
  if (e.len == e.n) {
    warn(e);
    return kGoOn;
  }
  std::memmove(e.text + e.pos + 1, e.text + e.pos, static_cast<std::size_t>(e.len - e.pos));
  e.text[e.pos] = ' ';
  ++e.len;
  rewrite_from_position(e, false);
  e.changed = true;
  return kGoOn;
}

// Backspace at the end of the text: literals before the position go with the character before
// them, and their cells keep showing them.
void erase_last(Editor& e) {
  do {
    --e.pos;
    e.text[e.pos] = '\0';
    step_back(e);
  } while (e.pos > 0 && is_literal_at(e, e.pos));
  write(e, ' ');
  e.len = e.pos;
}

void erase_before(Editor& e) {
  --e.pos;
  remove_at(e, e.pos);
  step_back(e);
  rewrite_from_position(e, true);
}

Outcome backspace(Editor& e, int) {
  if (e.full_past_end()) step_right(e);
  if (e.pos == 0 || e.len == 0) {
    warn(e);
    return kGoOn;
  }
  if (e.pos == e.len) {
    erase_last(e);
  } else {
    if (e.fixed()) return kGoOn;
    erase_before(e);
  }
  e.changed = true;
  return kGoOn;
}

Outcome clear_field(Editor& e, int) {
  if (e.full_past_end()) step_right(e);
  e.changed = true;
  for (; e.pos < e.len; ++e.pos) step_right(e);
  for (; e.pos > 0; --e.pos) {
    step_back(e);
    write(e, ' ');
  }
  std::memset(e.text, 0, static_cast<std::size_t>(e.n) + 1);
  e.len = 0;
  return kGoOn;
}

struct KeyAction {
  int code;
  Outcome (*act)(Editor&, int key);
  bool kept_when_full_past_end;
};

// The editing and exit keys; the flag tells whether the key keeps its action in the
// full-past-end state.
constexpr KeyAction kKeyTable[] = {
    {kCtrlHome, exit_edit, true},  {kCtrlEnd, exit_edit, true},   {kCtrlRight, word_right, false},
    {kCtrlLeft, word_left, true},  {kDel, delete_at, true},       {kIns, insert_blank, false},
    {kPgDn, exit_edit, true},      {kDown, exit_edit, true},      {kEnd, move_end, false},
    {kRight, move_right, false},   {kLeft, move_left, true},      {kPgUp, exit_edit, true},
    {kUp, exit_edit, true},        {kHome, move_home, true},      {kShiftTab, exit_edit, true},
    {0, ignore_key, false},        {kBackspace, backspace, true}, {kTab, exit_edit, true},
    {kCtrlEnter, exit_edit, true}, {kEnter, exit_edit, true},     {kEsc, clear_field, true},
};

const KeyAction* find_action(int key) {
  for (const KeyAction& a : kKeyTable)
    if (a.code == key) return &a;
  return nullptr;
}

// ---- typed characters ----

bool picture_refuses(const Editor& e, int ch) {
  if (e.integer() && e.pos == 0 && !is_digit(ch) && ch != '-') return true;
  switch (rule_at(e, e.pos)) {
    case '9':
      return !is_digit(ch);
    case 'A':
      return !is_letter(ch);
    case 'X':
    case 'P':
      return !is_printable(ch);
    default:
      return false;
  }
}

Outcome typed(Editor& e, int key) {
  if (key == e.exitkey) return key;
  int ch = key;
  const bool literal = e.uses_picture() && is_literal_at(e, e.pos);
  if (e.uses_picture()) {
    if (picture_refuses(e, ch)) {
      warn(e);
      return kGoOn;
    }
    if (literal) ch = static_cast<unsigned char>(rule_at(e, e.pos));
  }
  // A key whose low byte is 0 cannot be stored: it would end the text.
  if (e.raw() ? (ch & 0xFF) == 0 : !is_character(ch)) {
    warn(e);
    return kGoOn;
  }
  if (e.upper_sw != 0 && ch >= 0x21 && ch <= 0x7E) ch = to_upper(ch);

  write(e, e.fixed() && rule_at(e, e.pos) == 'P' ? 'X' : static_cast<char>(ch));
  e.text[e.pos] = static_cast<char>(ch);
  if (e.pos == e.len) ++e.len;
  ++e.pos;
  if (!e.full_past_end()) step_right(e);
  if (!literal) e.changed = true;
  if (e.autoexit != 0 && e.full_past_end()) return ch;
  return kGoOn;
}

// ---- the edit ----

// A field of no cells cannot be edited: only the keys that end an edit do anything, and they
// end it whatever clear says, since no text can ever be typed.
Outcome handle_without_cells(Editor& e, const KeyAction* action, int key) {
  if (action != nullptr && action->act == exit_edit) return key;
  if (action != nullptr && action->act == ignore_key) return kGoOn;
  if (action == nullptr && key == e.exitkey) return key;
  warn(e);
  return kGoOn;
}

Outcome handle(Editor& e, int key) {
  const KeyAction* action = find_action(key);
  if (e.n == 0) return handle_without_cells(e, action, key);
  if (e.full_past_end() && (action == nullptr || !action->kept_when_full_past_end)) {
    if (!e.raw() && !is_character(key)) {
      warn(e);
      return kGoOn;
    }
    e.pos = e.n - 1;  // the cell the cursor stands on
  }
  return action != nullptr ? action->act(e, key) : typed(e, key);
}

// The key of a cycle: the literal at the position, or one read from the keyboard.
int next_key(const Editor& e, bool at_literal) {
  return at_literal ? static_cast<unsigned char>(rule_at(e, e.pos)) : get_chr(0);
}

// Writes the text back when it was changed; false when the integer picture turns the exit down.
bool finish(const Editor& e) {
  if (e.changed) std::memcpy(e.buffer, e.text, static_cast<std::size_t>(e.len) + 1);
  if (e.integer() && blankgap(e.text) != 0) {
    warn(e);
    return false;
  }
  return true;
}

int field_length(int maxlen, int fieldtype, const char* picture) {
  int n = std::clamp(maxlen, 0, kMostCells);
  if (fieldtype > 0)
    n = picture == nullptr ? 0 : static_cast<int>(strnlen(picture, static_cast<std::size_t>(n)));
  return n;
}

void draw_starting_text(Editor& e) {
  const auto count = strnlen(e.buffer, static_cast<std::size_t>(e.n));
  for (std::size_t p = 0; p < count; ++p) {
    write(e, e.uses_picture() ? shown_at(e, static_cast<int>(p), e.buffer) : e.buffer[p]);
    step_right(e);
  }
  std::memcpy(e.text, e.buffer, count);
  e.len = static_cast<int>(count);
  back_to_first_cell(e);
}

void draw_literals(Editor& e) {
  for (int p = 0; p < e.n; ++p) {
    if (is_literal_at(e, p)) write(e, rule_at(e, p));
    step_right(e);
  }
  back_to_first_cell(e);
}

void start(Editor& e) {
  std::memset(e.text, 0, sizeof e.text);
  curget(&e.first_row, &e.first_col);
  std::int16_t vmode, page;
  getscmod(&vmode, &e.cols, &page);
  wrtch(static_cast<std::int16_t>(e.n), ' ');
  if (e.clear != 0)
    std::memset(e.buffer, 0, static_cast<std::size_t>(e.n) + 1);
  else
    draw_starting_text(e);
  if (e.uses_picture()) draw_literals(e);
}

}  // namespace

int strchind(int ch, const char* str) {
  const char c = static_cast<char>(ch);
  for (int i = 0;; ++i) {
    if (str[i] == c) return i;
    if (str[i] == '\0') return -1;
  }
}

int getline(int maxlen, char* buffer, char clear, int beep_sw, int autoexit, int upper_sw,
            int exitkey, int fieldtype, const char* picture) {
  Editor e;
  e.n = field_length(maxlen, fieldtype, picture);
  e.buffer = buffer;
  e.clear = clear;
  e.beep_sw = beep_sw;
  e.autoexit = autoexit;
  e.upper_sw = upper_sw;
  e.exitkey = exitkey;
  e.fieldtype = fieldtype;
  e.picture = picture;
  start(e);
  // A literal equal to exitkey whose exit is turned down would end the edit again at once,
  // without end: until the edit goes on, keys are read at its position instead.
  for (bool exit_refused_at_literal = false;;) {
    const bool at_literal = !exit_refused_at_literal && is_literal_at(e, e.pos);
    const Outcome outcome = handle(e, next_key(e, at_literal));
    if (outcome && finish(e)) return *outcome;
    exit_refused_at_literal = outcome && (at_literal || exit_refused_at_literal);
  }
}

}  // namespace kit
