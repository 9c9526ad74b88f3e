#include "app/heading.h"

#include "platform/console/conio.h"

namespace app {
namespace {

const char Heading1[] = "Quillmesh";
const char Heading2[] = "Application Generator";
const char Heading3[] = "v2.0";

}  // namespace

void heading() {
  con::gotoxy(35, 1);
  con::printf("%s", Heading1);
  con::gotoxy(29, 2);
  con::printf("%s", Heading2);
  con::gotoxy(37, 3);
  con::printf("%s", Heading3);
  con::gotoxy(13, 5);
  con::printf("**Please do not use comma's in any of your entries!!**");
}

}  // namespace app
