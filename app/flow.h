// The form's flow: the welcome screen, passes of the entry screens until the answers are
// confirmed, the closing screen and the confirmation.
#pragma once

#include "app/record.h"

namespace app {

void screen1();
void screen5(Form& form);
void infocorr(Form& form);

// The whole form, from the welcome screen to the written file, in form; returns the exit status.
int run_form(Form& form);

}  // namespace app
