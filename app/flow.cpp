/*
 * Leads the caller from the welcome through the entry screens to a listing of the answers, and has
 * the application written once they are confirmed. Form carries the state between the screens: the
 * answers in info, and loop, where 0 asks for another pass. The order matters, because a pass
 * begins by emptying the record and the listing shows what the screens after that put there.
 */
#include "app/flow.h"

#include "app/entry_screens.h"
#include "app/heading.h"
#include "app/hub_screen.h"
#include "app/keywait.h"
#include "app/record.h"
#include "platform/console/conio.h"

namespace app {

namespace {

const char welcome1[] = "  We are glad that you chose to ECHO Quillmesh.  This NET is programming";
const char welcome2[] =
    "and technically oriented.  You can find all the conference listings in this";
const char welcome3[] =
    "archived file.  Please take the time to answer all of the questions fully and";
const char welcome4[] = "honestly so we can get you online as soon as possible.";
const char welcome5[] =
    "     This program will generate a text file with all your answers. Please ZIP";
const char welcome6[] = "the file bbsname.TXT and upload it to the closest HUB. Thanks for";
const char welcome7[] = "your time.";
const char welcome8[] = "Rusk Delor";
const char welcome9[] = "Network Administrator";
const char goodbye1[] = "Again, thank you for taking the time to fill out the application.  The";
const char goodbye2[] = "program will now generate your application.  Please do not forget to ZIP";
const char goodbye3[] =
    "the file bbsname.TXT.  If you have made any mistakes answer NO to the next";
const char goodbye4[] = "question.  If everything is alright after you are done, upload the .ZIP";
const char goodbye5[] = "file as soon as possible to your HUB and we'll get you NetStatus.";

struct ListingLine {
  const char* format;
  const char* answer;
};

void print_listing(const infoall& info) {
  const ListingLine lines[] = {
      {"\n\n            BBS Name: %s", info.BBSName},
      {"\n          Sysop Name: %s", info.Sysop},
      {"\n       Co-Sysop Name: %s", info.CoSysop},
      {"\n         BBS Address: %s", info.Address},
      {"\n                City: %s", info.City},
      {"\n               State: %s", info.State},
      {"\n             Zipcode: %s", info.Zip},
      {"\n  Voice Phone Number: %s", info.PhoneNum},
      {"\n          Fax Number: %s", info.FaxNum},
      {"\n  Primary BBS Number: %s", info.BBS1Num},
      {"\n   Second BBS Number: %s", info.BBS2Num},
      {"\n         Modem Speed: %s", info.ModemSpeed},
      {"\n           BBS Hours: %s", info.Hours},
      {"\n        BBS Software: %s", info.BBSSoft},
      {"\n         Mail Tosser: %s", info.MailSoft},
      {"\nOther NET's you ECHO: %s", info.NetsEcho},
      {"\n        FIDO Address: %s", info.FidoAdd},
      {"\n     PCRelay Address: %s", info.RelayAdd},
      {"\n    Internet Address: %s", info.InterAdd},
      {"\n            HUB type: %s", info.HUB},
  };
  // The label is the format and the answer its argument, so a percent sign the caller typed prints
  // as it is.
  for (const ListingLine& line : lines) con::printf(line.format, line.answer);
}

}  // namespace

void screen1() {
  con::clrscr();
  heading();
  con::gotoxy(5, 8);
  con::printf("%s", welcome1);
  con::printf("\n %s", welcome2);
  con::printf("\n %s", welcome3);
  con::printf("\n %s", welcome4);
  con::printf("\n\n %s", welcome5);
  con::printf("\n %s", welcome6);
  con::printf("\n %s", welcome7);
  con::printf("\n\n %s", welcome8);
  con::printf("\n %s", welcome9);
  con::printf("\n\n\n\npress any key to continue...");
  wait_for_key();
}

void infocorr(Form& form) {
  con::clrscr();
  heading();
  print_listing(form.info);
  con::printf("\n\nIs everything correct (Y/N)? ");
  for (;;) {
    // Column 30 is the one after the 29 characters of the prompt. Going back there each time lets
    // the next key's echo cover a refused one. The row is fixed and does not follow lines added to
    // the listing.
    con::gotoxy(30, 25);
    char correct = static_cast<char>(con::getche());
    // The second half has to be read here, or it would be taken as the next answer: a scan code of
    // 89 would count as Y.
    if (correct == 0) {
      con::getch();  // the scan code of an extended key: any other key
      continue;
    }
    if (correct == 'y' || correct == 'Y') return;
    if (correct == 'n' || correct == 'N') {
      form.loop = 0;
      return;
    }
  }
}

void screen5(Form& form) {
  // Set before infocorr, which writes 0 on N but leaves loop alone on Y. Without it the 0 that let
  // this pass begin would remain, and Y would write nothing and start another.
  form.loop = 1;
  con::clrscr();
  heading();
  con::gotoxy(5, 8);
  con::printf("%s", goodbye1);
  con::printf("\n %s", goodbye2);
  con::printf("\n %s", goodbye3);
  con::printf("\n %s", goodbye4);
  con::printf("\n %s", goodbye5);
  con::printf("\n\n\npress any key to continue...");
  wait_for_key();
  infocorr(form);
  // After N nothing is written; run_form sees the 0 and goes round again.
  if (form.loop == 0) return;
  write_application(form);
}

int run_form(Form& form) {
  screen1();
  // The welcome stays outside the loop and is shown once. Form must arrive with loop at 0, or no
  // question is asked. After N the caller starts over with an empty record, as screen2 clears it.
  while (form.loop == 0) {
    screen2(form);
    screen3(form);
    screen4(form);
    screen5(form);
  }
  return form.exit_status;
}

}  // namespace app
