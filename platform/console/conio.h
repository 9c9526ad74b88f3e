// The console operations the form uses: 1-based (column, row) positions, formatted output at the
// cursor, key waits, and the application file.
//
// Part of appgen's field-entry kit, included as <appgen/platform/console/conio.h> (a whole program:
// see <appgen/platform/terminal/terminal.h>). For example, a label at column 1 of row 3:
//   con::gotoxy(1, 3);
//   con::printf("Name: %s", name);
#pragma once

#include <cstddef>

#include "platform/api.h"

namespace con {

APPGEN_API void clrscr();
APPGEN_API void gotoxy(int x, int y);

// Formatted text from the cursor on. Operator text is always passed as an argument, never as
// the format.
[[gnu::format(printf, 1, 2)]] APPGEN_API void printf(const char* format, ...);

enum Stream { error_stream };
// Formatted text on the error stream: shown at the cursor like printf and kept as error output.
[[gnu::format(printf, 2, 3)]] APPGEN_API void fprintf(Stream stream, const char* format, ...);

// Waits for a key and returns its character code; an extended key gives 0, then its scan code
// at the next call. getche also shows the character at the cursor and moves on.
APPGEN_API int getch();
APPGEN_API int getche();

// The application file: a text file created or replaced in the console's file directory, under
// the name platform::file_name_on_disk gives (file_name.h); its contents are the bytes written.
// It replaces an earlier file of that name only when closed whole; until then the earlier file is
// untouched. Where the directory takes no new file beside it or refuses the replacement, but the
// earlier file may be written, the close writes over that file in place instead. The replacement
// keeps of the earlier file's permissions what the system lets it keep, and a new file gets those
// a plain create gives (each system's file code, posix_file.cpp and windows_file.cpp, says which).
// A line feed is written as carriage return and line feed.
struct File;
// Only mode "w" is provided, and on POSIX systems "wx": a new file only, never one in place of
// anything that stands under the name (a file, a link), which the close then fails with EEXIST
// too when another took the name meanwhile. Null when the name is refused ("", "." or ".."),
// when something other than a file the user may write stands under that name ("wx": when
// anything does, errno EEXIST), or when the file cannot be created.
APPGEN_API File* fopen(const char* name, const char* mode);
APPGEN_API std::size_t fwrite(const void* data, std::size_t size, std::size_t count, File* file);
// 0 when every write and the replacement succeeded, EOF otherwise; the file is released either
// way. After a failure of fopen or fclose, errno tells its cause.
APPGEN_API int fclose(File* file);

}  // namespace con
