// appgen: the application form on the terminal. Once the file is written and the terminal is
// back, one line names the file and its size, so the operator knows what to compress and upload.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/flow.h"
#include "app/record.h"
#include "platform/cp437.h"
#include "platform/terminal.h"

namespace {

// The name as the operator saw it on the screen: its bytes are code page 437, and none of them
// may reach the terminal as a control character.
std::string shown_name(const char* name) {
  std::string text;
  for (const char* p = name; *p != '\0'; ++p) {
    char32_t glyph = platform::cp437_glyph(static_cast<unsigned char>(*p));
    if (glyph < 0x80) {
      text += static_cast<char>(glyph);
    } else if (glyph < 0x800) {
      text += static_cast<char>(0xC0 | (glyph >> 6));
      text += static_cast<char>(0x80 | (glyph & 0x3F));
    } else {
      text += static_cast<char>(0xE0 | (glyph >> 12));
      text += static_cast<char>(0x80 | ((glyph >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (glyph & 0x3F));
    }
  }
  return text;
}

void name_the_file() {
  std::error_code error;
  std::uintmax_t size = std::filesystem::file_size(app::file2, error);
  if (error) return;
  std::printf("Application file: %s (%ju bytes)\n", shown_name(app::file2).c_str(), size);
}

}  // namespace

int main() {
  int status = platform::run_on_terminal(app::run_form);
  if (status == 0) name_the_file();
  return status;
}
