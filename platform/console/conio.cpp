#include "platform/console/conio.h"

#include <cstdarg>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console/console.h"
#include "platform/console/console_state.h"

namespace con {
namespace {

using platform::console;

std::string vformat(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  int size = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (size <= 0) return {};
  std::string text(static_cast<std::size_t>(size) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.resize(static_cast<std::size_t>(size));
  return text;
}

void show(std::string_view text) {
  for (char c : text) {
    if (c == '\a')
      console().bell();
    else
      console().screen().put_char(static_cast<std::uint8_t>(c));
  }
}

}  // namespace

void clrscr() {
  console().screen().clear();
}

void gotoxy(int x, int y) {
  console().screen().set_cursor(y - 1, x - 1);
}

void printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = vformat(format, args);
  va_end(args);
  show(text);
}

void fprintf(Stream, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = vformat(format, args);
  va_end(args);
  show(text);
  console().write_error(text);
}

int getch() {
  std::optional<std::uint8_t>& pending = console().state().machine.pending_scan;
  if (pending) {
    int scan = *pending;
    pending.reset();
    return scan;
  }
  platform::Keystroke key = console().read_key();
  if (key.chr == 0) {
    pending = key.scan;
    return 0;
  }
  return key.chr;
}

int getche() {
  int c = getch();
  // The first read of an extended key has no character to show. A control character shows as
  // its glyph: echoing a line feed on the last row must not scroll the screen.
  if (c != 0) console().screen().put_glyph(static_cast<std::uint8_t>(c));
  return c;
}

}  // namespace con
