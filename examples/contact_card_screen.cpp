#include "contact_card_screen.h"

#include <appgen/kit/cursor.h>
#include <appgen/kit/get_int.h>
#include <appgen/kit/getcstr.h>
#include <appgen/kit/getline.h>
#include <appgen/kit/keys.h>
#include <appgen/platform/console/conio.h>

#include <cstdint>

namespace {

constexpr int kHelpRow = 25;
const char* field_help = "";

void show_help_line(const char* text) {
  con::gotoxy(1, kHelpRow);
  con::printf("%-79s", text);
}

// On F1: the current field's help on the bottom row, the cursor put back where it was, and the
// keystroke swallowed so that the field goes on as if it never came.
int show_field_help(int* key) {
  std::int16_t row = 0;
  std::int16_t col = 0;
  kit::curget(&row, &col);
  show_help_line(field_help);
  kit::curlocat(row, col);
  *key = 0;
  return 0;
}

// Puts the cursor after a label at the start of a row and sets the field's help text.
void start_field(int row, const char* label, const char* help) {
  con::gotoxy(1, row);
  con::printf("%s", label);
  field_help = help;
}

}  // namespace

void fill_in_card(ContactCard& card) {
  const kit::key_hook earlier_f1 = kit::f1_exit;
  kit::f1_exit = show_field_help;

  con::clrscr();
  con::gotoxy(1, 1);
  con::printf("Contact card");
  show_help_line("F1: help on the field");

  start_field(3, " Name: ", "The full name, up to 30 characters; Backspace erases.");
  kit::getcstr(30, kit::kExitEnter, 0, 1, 0, card.name, 1);

  start_field(4, "Phone: ", "Ten digits; the brackets, the blank and the dash come by themselves.");
  kit::getline(14, card.phone, 1, 1, 0, 0, 0, kit::kFixedPicture, "(999) 999-9999");

  start_field(5, "  Age: ", "Years, 0 to 999; it cannot stay empty.");
  kit::get_int(3, &card.age, 2, 1, 0, 0);

  kit::f1_exit = earlier_f1;
}
