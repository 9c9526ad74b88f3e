// The form's flow: the welcome screen, passes of the entry screens until the answers are
// confirmed, the closing screen and the confirmation.
#pragma once

namespace app {

extern int loop;

void heading();
void screen1();
void screen5();
void infocorr();

// The whole form, from the welcome screen to the written file; returns the exit status.
int run_form();

}  // namespace app
