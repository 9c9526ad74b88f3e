// The application record, the form's state around it, and the application file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace app {

struct infoall {
  char AppDate[6];
  char BBSName[32];
  char Sysop[32];
  char CoSysop[32];
  char Address[32];
  char City[27];
  char State[4];
  char Zip[12];
  char PhoneNum[16];
  char FaxNum[16];
  char BBS1Num[16];
  char BBS2Num[16];
  char ModemSpeed[17];
  char Hours[12];
  char BBSSoft[22];
  char MailSoft[22];
  char NetsEcho[57];
  char FidoAdd[12];
  char RelayAdd[12];
  char InterAdd[27];
  char HUB[14];
};

// An application file that could not be written: its name on disk (name_on_disk), the cause (an
// errno value), the line that was to be its contents, and the sentence for standard error once
// the terminal is back (app::keep_unwritten_answers).
struct UnwrittenFile {
  std::string name;
  int error = 0;
  std::string line;
  std::string report;
};

// The form's state for one run, passed to each routine that reads or changes it, so that a run
// (or a test) starts from a fresh one.
struct Form {
  infoall info{};
  // The first 8 bytes of the board's name, and the file's name made from them (getbbsname).
  char firstname[12]{};
  char file2[13]{};
  // 0 while the entry screens are to be gone through again, 1 once the answers are confirmed.
  int loop = 0;
  // Exit status of the program: 0 once the application file is written, 1 when it could not be.
  int exit_status = 0;
  // Set by write_application when the file could not be written, the answers already kept, so
  // that the program can say where once the terminal is back; empty otherwise.
  std::optional<UnwrittenFile> unwritten_file;
  // Whether the file only ever takes a free name: a door's callers share the inbox, so no
  // caller's file may replace another's. The file then gets the first of the names
  // derived_file_name gives that nothing has, file2 holding it, and file_name_taken the board's
  // own name when that was taken.
  bool never_replace = false;
  std::string file_name_taken;
};

// Derived names beyond this many are not tried: the inbox is full under that name.
inline constexpr int kMostDerivedNames = 9999;

// The name that comes after taken names were found for usual (file2 as getbbsname makes it):
// usual itself for 0, then its first letters with "~1", "~2", ... ending them, the name before
// ".txt" still at most 8 bytes as the hub's tools take them ("MyBBS,~1.txt", "Quillm~1.txt",
// "Quill~10.txt"). Nothing beyond kMostDerivedNames.
std::optional<std::string> derived_file_name(std::string_view usual, int taken);

void clearstruct(Form& form);
void comma(Form& form);
void getbbsname(Form& form);

// The closing steps once the answers are confirmed: the line is built, the file named after the
// board is written, and the operator is told.
void write_application(Form& form);

// The application file's name as it is on disk (platform::file_name_on_disk, as fopen names it);
// a name no file can have, as the screen shows it, in the locale's character set.
std::string name_on_disk(std::string_view file2);

}  // namespace app
