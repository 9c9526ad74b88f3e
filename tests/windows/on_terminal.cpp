// A program on the kit written as programs were before platform::run, on run_on_terminal: the
// same source builds for the Windows console, and ends there as on a terminal.
#include <appgen/kit/getcstr.h>
#include <appgen/platform/console/conio.h>
#include <appgen/platform/terminal/terminal.h>

int main() {
  char name[31] = "";
  return platform::run_on_terminal([&] {
    con::printf("Name: ");
    kit::getcstr(30, kit::kExitEnter, 0, 1, 0, name, 1);
    return name[0] == '\0' ? 1 : 0;
  });
}
