// APPGEN_API marks what the kit's libraries give a program: the routines, types and variables of
// the installed headers. Everything else in them is built with hidden visibility, so a shared
// library exports this and nothing of its insides.
#pragma once

#if defined(_WIN32)
// The Windows build links the kit statically: nothing is imported from or exported to a DLL.
#define APPGEN_API
#else
#define APPGEN_API __attribute__((visibility("default")))
#endif
