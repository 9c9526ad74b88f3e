#include "kit/getcstr.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

#include "kit/cursor.h"
#include "kit/keys.h"
#include "kit/tones.h"

namespace kit {
namespace {

constexpr int kShortestField = 1;
constexpr int kLongestField = 2000;
constexpr int kRangeError = -1;
constexpr int kFieldFull = -2;
constexpr std::int16_t kLastRow = 24;

struct ExitEntry {
  int value;
  int code;
};

// Largest value first: the mask is taken apart in this order.
constexpr ExitEntry kExitKeys[] = {
    {kExitDown, kDown}, {kExitUp, kUp},     {kExitRight, kRight},       {kExitLeft, kLeft},
    {kExitEnd, kEnd},   {kExitHome, kHome}, {kExitShiftTab, kShiftTab}, {kExitTab, kTab},
    {kExitPgUp, kPgUp}, {kExitPgDn, kPgDn}, {kExitEnter, kEnter},
};

class ExitSet {
 public:
  explicit ExitSet(int mask) {
    for (const ExitEntry& entry : kExitKeys) {
      if (entry.value > mask) continue;
      codes_[count_++] = entry.code;
      mask -= entry.value;
    }
  }
  bool contains(int code) const {
    return std::find(codes_.begin(), codes_.begin() + count_, code) != codes_.begin() + count_;
  }

 private:
  std::array<int, std::size(kExitKeys)> codes_{};
  std::size_t count_ = 0;
};

int screen_columns() {
  std::int16_t vmode, cols, page;
  getscmod(&vmode, &cols, &page);
  return cols;
}

// Cells from the cursor to the bottom-right cell, that one included.
int cells_to_screen_end() {
  std::int16_t row, col;
  curget(&row, &col);
  const int cols = screen_columns();
  return std::max(1, (kLastRow - row) * cols + (cols - col));
}

void echo(char c) {
  wrtch(1, static_cast<std::uint8_t>(c));
  curfwd();
}

void append(char* buffer, int& length, char c) {
  echo(c);
  buffer[length++] = c;
  buffer[length] = '\0';
}

// Back one cell, from the start of a row to the end of the row above.
void step_back() {
  if (curback() == 0) return;
  std::int16_t row, col;
  curget(&row, &col);
  if (row > 0)
    curlocat(static_cast<std::int16_t>(row - 1), static_cast<std::int16_t>(screen_columns() - 1));
}

// Takes the field's last character off the screen. Characters past the bottom-right cell all
// show in that cell, the cursor staying on it, so there the one before comes back.
void rub_out(const char* buffer, int length, int screen_cells) {
  const int last = length - 1;
  if (last >= screen_cells) {
    wrtch(1, static_cast<std::uint8_t>(buffer[last - 1]));
    return;
  }
  if (last < screen_cells - 1) step_back();
  wrtch(1, ' ');
}

bool erasekey_allows(int code, int erasekey) {
  if (erasekey == -1) return false;
  return code == kBackspace ? erasekey != 1 : erasekey != 0;
}

void refuse(int beep_sw) {
  if (beep_sw != 0) shrtbeep();
}

}  // namespace

int getcstr(int maxlen, int exitmask, int endchar, int beep_sw, int erasekey, char* buffer,
            int stay_sw) {
  if (maxlen < kShortestField || maxlen > kLongestField) return kRangeError;
  buffer[0] = '\0';
  const ExitSet exits(exitmask);
  const int screen_cells = cells_to_screen_end();
  int length = 0;
  for (;;) {
    const int code = get_chr(0);
    if (code == 0) continue;  // a hook made the keystroke vanish
    if (exits.contains(code)) return code;
    if (endchar != 0 && code == endchar) {
      // A full field has no room for it; it still ends the field.
      if (length < maxlen) append(buffer, length, static_cast<char>(code));
      return endchar;
    }
    if (code == kBackspace || code == kDel) {
      if (erasekey_allows(code, erasekey) && length > 0) {
        rub_out(buffer, length, screen_cells);
        buffer[--length] = '\0';
      } else {
        refuse(beep_sw);
      }
      continue;
    }
    if (code < 0 || length == maxlen) {
      refuse(beep_sw);
      continue;
    }
    append(buffer, length, static_cast<char>(code));
    if (stay_sw == 0 && length == maxlen) return kFieldFull;
  }
}

}  // namespace kit
