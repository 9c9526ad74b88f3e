#include "app/hub_screen.h"

#include <cstring>

#include "app/heading.h"
#include "app/keywait.h"
#include "app/record.h"
#include "kit/get_int.h"
#include "platform/console/conio.h"

namespace app {
namespace {

struct Choice {
  int type;
  const char* hub;
  const char* message;
};

const Choice kChoices[] = {
    {1, "Local HUB", "\n\n\nPlease check for the closest HUB to upload the APP to."},
    {2, "Local Node", "\n\n\nPlease check for the closest HUB to upload the APP to."},
};

// Iterates by reference so that the returned pointer leads into kChoices itself; null means no
// such number.
const Choice* choice_for(int type) {
  for (const Choice& c : kChoices)
    if (c.type == type) return &c;
  return nullptr;
}

}  // namespace

void screen4(Form& form) {
  int type = 0;
  int i = 0;
  con::clrscr();
  heading();
  con::printf("\n\n1. Local HUB - Please check to see if there is one in your state.");
  con::printf("\n2. Local Node");
  con::printf("\n\nPlease choose one: ");
  while (i == 0) {
    con::gotoxy(20, 10);
    kit::get_int(1, &type, 1, 1, 13, 0);
    if (const Choice* c = choice_for(type)) {
      std::strcpy(form.info.HUB, c->hub);
      con::printf("%s", c->message);
      i = 1;
    }
  }
  con::printf("\n\n\npress any key...");
  wait_for_key();
}

}  // namespace app
