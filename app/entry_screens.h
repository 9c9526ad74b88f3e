// The contact and system entry screens: the first two screens of every pass, whose free-text
// answers go straight into the record.
#pragma once

#include "app/record.h"

namespace app {

// Empties the record, then reads the board's name, sysop, co-sysop and postal address.
void screen2(Form& form);
// Reads the board's numbers, modem speed, hours, software, echoed nets and network addresses.
void screen3(Form& form);

}  // namespace app
