// appgen: the application form on the terminal. Once the file is written and the terminal is
// back, one line names the file and its size, so the operator knows what to compress and upload;
// the name is shown in its glyphs, as on the form's screen.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/flow.h"
#include "app/record.h"
#include "platform/cp437.h"
#include "platform/terminal/terminal.h"

namespace {

void name_the_file() {
  std::error_code error;
  std::uintmax_t size = std::filesystem::file_size(app::file2, error);
  if (error) return;
  std::printf("Application file: %s (%ju bytes)\n", platform::cp437_to_utf8(app::file2).c_str(),
              size);
}

}  // namespace

int main() {
  int status = platform::run_on_terminal(app::run_form);
  if (status == 0) name_the_file();
  return status;
}
