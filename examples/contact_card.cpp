// contact_card: a contact card typed in on the terminal with the field-entry kit. Once the
// terminal is back, the card goes to standard output:
//   Name:  Ada Lovelace
//   Phone: (555) 010-1234
//   Age:   36
#include <appgen/platform/cp437.h>
#include <appgen/platform/terminal/terminal.h>

#include <cstdio>

#include "contact_card_screen.h"

int main() {
  ContactCard card;
  int status = platform::run_on_terminal([&card] {
    fill_in_card(card);
    return 0;
  });
  if (status != 0) return status;
  std::printf("Name:  %s\nPhone: %s\nAge:   %d\n", platform::cp437_to_utf8(card.name).c_str(),
              card.phone, card.age);
  return 0;
}
