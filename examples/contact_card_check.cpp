// contact_card_check: the contact card's screen on the virtual console, as a program's own test
// of its screens: scripted keys in, the card and the cells on screen checked. Exit status 0 when
// every check holds; each one that fails is named on standard error.
#include <appgen/platform/console/console.h>
#include <appgen/platform/virtual/virtual_console.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "contact_card_screen.h"

namespace {

int failures = 0;

void check(bool holds, std::string_view what) {
  if (holds) return;
  std::fprintf(stderr, "contact_card_check: %.*s\n", static_cast<int>(what.size()), what.data());
  ++failures;
}

std::string trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace

int main() {
  platform::VirtualConsole vc;
  platform::install(&vc);
  // A slip erased in the name; F1 on the phone field; Enter on the empty age refused.
  vc.type("Ada Lovelacf\be\r").press("F1").type("5550101234\r\r36\r");
  ContactCard card;
  fill_in_card(card);
  platform::install(nullptr);

  check(std::string_view(card.name) == "Ada Lovelace", "the name is \"Ada Lovelace\"");
  check(std::string_view(card.phone) == "(555) 010-1234", "the phone is \"(555) 010-1234\"");
  check(card.age == 36, "the age is 36");
  check(trimmed(vc.row(2)) == " Name: Ada Lovelace", "row 3 shows the name");
  check(trimmed(vc.row(3)) == "Phone: (555) 010-1234", "row 4 shows the phone number");
  check(trimmed(vc.row(4)) == "  Age: 36", "row 5 shows the age");
  check(
      trimmed(vc.row(24)) == "Ten digits; the brackets, the blank and the dash come by themselves.",
      "F1 left the phone field's help on row 25");
  check(vc.keys_left() == 0, "every key was read");
  return failures == 0 ? 0 : 1;
}
