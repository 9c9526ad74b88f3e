// The form's flow: the welcome screen, passes of the entry screens until the answers are
// confirmed, the closing screen and the confirmation.
#pragma once

namespace app {

extern int loop;

extern const char Heading1[10];
extern const char Heading2[22];
extern const char Heading3[5];
extern const char welcome1[73], welcome2[76], welcome3[78], welcome4[55], welcome5[78],
    welcome6[67], welcome7[11], welcome8[11], welcome9[22];
extern const char goodbye1[71], goodbye2[73], goodbye3[75], goodbye4[72], goodbye5[66];

void heading();
void screen1();
void screen5();
void infocorr();

// The whole form, from the welcome screen to the written file; returns the exit status.
int run_form();

}  // namespace app
