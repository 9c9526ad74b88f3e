// The picture line editor: edits one line of text in place, in a field that begins at the
// cursor, until a navigation or exit key ends the edit.
//
// Part of appgen's field-entry kit, included as <appgen/kit/getline.h> (a whole program: see
// <appgen/platform/terminal/terminal.h>). For example, a phone number whose brackets, blank and
// dash the editor puts in by itself:
//   char phone[15] = "";
//   kit::getline(14, phone, 1, 1, 0, 0, 0, kit::kFixedPicture, "(999) 999-9999");
#pragma once

#include "platform/api.h"

namespace kit {

// Field types of getline. Any value above 0 uses the picture; only 1 keeps characters in their
// positions, only 2 applies the integer rules, only -1 stores keys unfiltered.
enum FieldType {
  kRawText = -1,        // every key outside the key table is stored as its low 8 bits
  kFreeText = 0,        // characters 0x20 to 0x7F
  kFixedPicture = 1,    // Del and Ins do nothing, Backspace erases only at the end
  kIntegerPicture = 2,  // '-' or a digit first; a blank after a non-blank refuses the exit
};

// Edits buffer in a field of maxlen cells (1 to 79; in the picture types no more than the
// picture has) that begins at the cursor.
//   clear     0: edit the text in buffer; 2: start empty and refuse the exit keys while the text
//             is empty; anything else: start empty. Every field with cells can pass both this
//             test and the integer picture's blank-gap test, since Ins puts a blank wherever
//             the text has room, even where no typed character is taken (an integer picture's
//             letter first), so both always apply.
//   beep_sw   not 0: refused keys sound beep.
//   autoexit  not 0: the edit ends as soon as a stored character fills the field.
//   upper_sw  not 0: characters are stored in upper case.
//   exitkey   one more key code, outside the editing keys, that ends the edit.
//   picture   one letter per position: '9' a digit, 'A' a letter, 'X' any character, 'P' any
//             character shown as 'X' in the fixed picture; every other character is a literal
//             that the editor stores by itself. Read only when fieldtype is above 0. Characters
//             from position maxlen on are ignored. A literal outside 0x20 to 0x7F, or one at
//             position 0 of an integer picture, is taken as 'X'.
// Returns the key code that ended the edit (the character's code when autoexit ended it).
// buffer is written back only when the text was changed. A field that runs past the end of its
// row goes on at the start of the next; what lies beyond the screen's last cell is not drawn.
// A maxlen below 1 (or an empty or missing picture) gives a field of no cells, which the exit
// keys (whatever clear says) and exitkey end. Each call keeps its own text, so a key hook may
// run another edit inside one.
APPGEN_API int getline(int maxlen, char* buffer, char clear, int beep_sw, int autoexit,
                       int upper_sw, int exitkey, int fieldtype, const char* picture);

// Index of the first character of str equal to ch (compared as a char), or -1. A ch of 0 finds
// the terminator and gives the length of str.
APPGEN_API int strchind(int ch, const char* str);

}  // namespace kit
