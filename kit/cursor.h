// Cursor and character output on the active display page, 0-based (row, column).
//
// Part of appgen's field-entry kit, included as <appgen/kit/cursor.h> (a whole program: see
// <appgen/platform/terminal/terminal.h>). For example, a row of 20 dashes from row 2, column 0:
//   kit::curlocat(2, 0);
//   kit::wrtch(20, '-');
#pragma once

#include <cstdint>

#include "platform/api.h"

namespace kit {

APPGEN_API void curget(std::int16_t* row, std::int16_t* col);
APPGEN_API void curlocat(std::int16_t row, std::int16_t col);
// One cell forward, on to the next row after the last column: 0, or -1 at the bottom-right cell.
APPGEN_API int curfwd();
// One cell back within the row: 0, or -1 at column 0.
APPGEN_API int curback();
APPGEN_API void getscmod(std::int16_t* vmode, std::int16_t* cols, std::int16_t* page);
// Writes the low byte of ch into count cells from the cursor on; colours kept, cursor stays.
APPGEN_API void wrtch(std::int16_t count, std::int16_t ch);

}  // namespace kit
