// The integer field: reads a whole number in a field at the cursor with the picture line
// editor.
//
// Part of appgen's field-entry kit, included as <appgen/kit/get_int.h> (a whole program: see
// <appgen/platform/terminal/terminal.h>). For example, an age of up to three digits that cannot
// stay empty:
//   int age = 0;
//   kit::get_int(3, &age, 2, 1, 0, 0);
#pragma once

#include <cstddef>

#include "platform/api.h"

namespace kit {

// Reads a number in a field of width cells (1 to 79) at the cursor and stores its low 16 bits,
// as a signed number, into *value, whatever key ended the entry. The first cell takes a digit
// or '-', the others digits. clear 0 starts from *value, 2 starts empty and requires an entry,
// anything else starts empty; beep_sw, exitkey and autoexit are getline's. Returns the key code
// that ended the entry, or -1, with nothing drawn and *value untouched, when the work blocks
// cannot be allocated or width lies outside 1 to 79.
APPGEN_API int get_int(int width, int* value, int clear, int beep_sw, int exitkey, int autoexit);

// Allocates get_int's zero-filled work blocks, calloc by default; null is a failure. Tests put
// a failing allocator here. get_int releases the blocks with std::free.
using get_int_allocator = void* (*)(std::size_t count, std::size_t size);
extern APPGEN_API get_int_allocator get_int_alloc;

}  // namespace kit
