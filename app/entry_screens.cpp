#include "app/entry_screens.h"

#include <cstddef>
#include <initializer_list>

#include "app/heading.h"
#include "app/keywait.h"
#include "app/record.h"
#include "kit/getcstr.h"
#include "kit/keys.h"
#include "kit/tones.h"
#include "platform/console/conio.h"

namespace app {
namespace {

constexpr int kFirstFieldRow = 7;
constexpr int kContactColumn = 16;
constexpr int kSystemColumn = 23;
constexpr int kEndOfFileMark = 26;  // Ctrl-Z
constexpr int kFieldSeparator = ',';

struct EntryField {
  const char* label;
  char* member;
  int maxlen;
};

// A member holds its longest entry, the comma appended later and the terminator.
template <std::size_t Width>
EntryField entry(const char* label, char (&member)[Width]) {
  return {label, member, static_cast<int>(Width) - 2};
}

// The application file is one line of comma-separated fields that a hub reads by position. A
// line feed is Enter on a Unix terminal (and what tmux sends for keypad Enter when the keypad is
// not in application mode), so it ends the answer as Enter does and the caller sees Enter. A comma
// would add a field and move every later answer, and Ctrl-Z ends the file for DOS and Windows
// programs: both are refused as the field refuses a key, with the short tone.
int keep_the_record_one_line(int* key) {
  if (*key == kit::kCtrlEnter) {
    *key = kit::kEnter;
  } else if (*key == kFieldSeparator || *key == kEndOfFileMark) {
    kit::shrtbeep();
    *key = 0;
  }
  return *key;
}

// Assigns the filter for the fields read in its lifetime, whichever way they end.
class OneLineRecord {
 public:
  OneLineRecord() : earlier_(kit::asc_exit) { kit::asc_exit = keep_the_record_one_line; }
  ~OneLineRecord() { kit::asc_exit = earlier_; }
  OneLineRecord(const OneLineRecord&) = delete;
  OneLineRecord& operator=(const OneLineRecord&) = delete;

 private:
  kit::key_hook earlier_;
};

// Enter (or a line feed) alone ends a field, refusals sound the short tone, Backspace erases, and a
// full field waits for Enter.
void read_answer(const EntryField& field) {
  OneLineRecord one_line;
  kit::getcstr(field.maxlen, kit::kExitEnter, 0, 1, 0, field.member, 1);
}

// The labels first, one per row from the first field row on, then the fields top to bottom.
void run_entry_screen(std::initializer_list<EntryField> fields, int entry_column) {
  for (const EntryField& field : fields) con::printf("%s", field.label);
  int row = kFirstFieldRow;
  for (const EntryField& field : fields) {
    con::gotoxy(entry_column, row++);
    read_answer(field);
  }
  con::printf("\n\n\npress any key...");
  wait_for_key();
}

}  // namespace

void screen2(Form& form) {
  con::clrscr();
  clearstruct(form);
  heading();
  run_entry_screen(
      {
          entry("\n\n     BBS Name: ", form.info.BBSName),
          entry("\n   Sysop Name: ", form.info.Sysop),
          entry("\nCo-Sysop Name: ", form.info.CoSysop),
          entry("\n  BBS Address: ", form.info.Address),
          entry("\n         City: ", form.info.City),
          entry("\n        State: ", form.info.State),
          entry("\n      Zipcode: ", form.info.Zip),
      },
      kContactColumn);
}

void screen3(Form& form) {
  con::clrscr();
  heading();
  run_entry_screen(
      {
          entry("\n\n  Voice Phone Number: ", form.info.PhoneNum),
          entry("\n          Fax Number: ", form.info.FaxNum),
          entry("\n     Main BBS Number: ", form.info.BBS1Num),
          entry("\n   Second BBS Number: ", form.info.BBS2Num),
          entry("\n         Modem Speed:                    (i.e. 1200/2400/9600)",
                form.info.ModemSpeed),
          entry("\n           BBS Hours: ", form.info.Hours),
          entry("\n        BBS Software: ", form.info.BBSSoft),
          entry("\n         Mail Tosser: ", form.info.MailSoft),
          entry("\nOther NET's you ECHO: ", form.info.NetsEcho),
          entry("\n        FIDO Address: ", form.info.FidoAdd),
          entry("\n     PCRelay Address: ", form.info.RelayAdd),
          entry("\n    Internet Address: ", form.info.InterAdd),
      },
      kSystemColumn);
}

}  // namespace app
