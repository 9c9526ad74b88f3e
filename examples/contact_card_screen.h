// The contact card's screen: a name, a phone number and an age, each in a field of the kit, with
// F1 showing a line of help on the field being typed.
#pragma once

struct ContactCard {
  char name[31] = "";   // free text, up to 30 characters (code page 437)
  char phone[15] = "";  // the picture (999) 999-9999, literals included
  int age = 0;
};

// Draws the card on the installed console and reads its three fields, each ended by Enter.
void fill_in_card(ContactCard& card);
