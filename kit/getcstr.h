// The keystroke string field: free text typed at the cursor, echoed, erasable from its end.
//
// Part of appgen's field-entry kit, included as <appgen/kit/getcstr.h> (a whole program: see
// <appgen/platform/terminal/terminal.h>). For example, a name of up to 30 characters ended by
// Enter, refused keys answered by the short tone:
//   char name[31] = "";
//   kit::getcstr(30, kit::kExitEnter, 0, 1, 0, name, 1);
#pragma once

#include "platform/api.h"

namespace kit {

// Exit-key values of getcstr's exitmask; their sum chooses the keys that end the field.
enum ExitKey {
  kExitDown = 1024,
  kExitUp = 512,
  kExitRight = 256,
  kExitLeft = 128,
  kExitEnd = 64,
  kExitHome = 32,
  kExitShiftTab = 16,
  kExitTab = 8,
  kExitPgUp = 4,
  kExitPgDn = 2,
  kExitEnter = 1,
};

// Reads up to maxlen (1 to 2000) characters into buffer (maxlen + 1 bytes) from the cursor on.
// Ends on an exit key of exitmask (its key code is the result; the key is not stored), on
// endchar (not 0: echoed, stored and returned; when the field is already full it is returned
// unstored), or, with stay_sw 0, as soon as the field is full (-2). erasekey: 0 Backspace
// erases the last character, 1 Del, -1 neither, anything else both. Refused keys sound
// shrtbeep when beep_sw is not 0. A maxlen out of range gives -1 and leaves buffer alone.
//
// A field running past the bottom-right cell keeps its characters in buffer; the bottom-right
// cell shows the last of them. Erasing at the start of a row steps back to the end of the row
// above.
APPGEN_API int getcstr(int maxlen, int exitmask, int endchar, int beep_sw, int erasekey,
                       char* buffer, int stay_sw);

}  // namespace kit
