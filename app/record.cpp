#include "app/record.h"

#include <array>
#include <cerrno>
#include <cstring>

#include "app/keywait.h"
#include "app/recovery.h"
#include "kit/strcvt.h"
#include "platform/charset/locale_charset.h"
#include "platform/console/conio.h"
#include "platform/file/file_name.h"

namespace app {

namespace {

// The members in record order, with their widths.
struct Member {
  char* text;
  std::size_t width;
};

template <std::size_t N>
Member member(char (&text)[N]) {
  return {text, N};
}

auto members(infoall& info) {
  return std::to_array<Member>({
      member(info.AppDate),    member(info.BBSName), member(info.Sysop),    member(info.CoSysop),
      member(info.Address),    member(info.City),    member(info.State),    member(info.Zip),
      member(info.PhoneNum),   member(info.FaxNum),  member(info.BBS1Num),  member(info.BBS2Num),
      member(info.ModemSpeed), member(info.Hours),   member(info.BBSSoft),  member(info.MailSoft),
      member(info.NetsEcho),   member(info.FidoAdd), member(info.RelayAdd), member(info.InterAdd),
      member(info.HUB),
  });
}

void append(const Member& m, const char* text) {
  std::size_t used = std::strlen(m.text);
  std::size_t room = m.width - used - 1;
  std::strncat(m.text, text, room);
}

bool write_members(infoall& info, con::File* file) {
  bool ok = true;
  for (const Member& m : members(info)) {
    std::size_t length = std::strlen(m.text);
    if (length > 0 && con::fwrite(m.text, length, 1, file) != 1) ok = false;
  }
  return ok;
}

std::string application_line(infoall& info) {
  std::string line;
  for (const Member& m : members(info)) line += m.text;
  return line;
}

// error: errno as the failed step left it. The answers are kept at once, while a signal that
// is to end the run only sets a flag: kept later, once the terminal's handlers are gone, a second
// signal (a hang-up brings several) could end the program before they are.
void fail(Form& form, const char* message, int error) {
  form.unwritten_file =
      UnwrittenFile{name_on_disk(form.file2), error, application_line(form.info), {}};
  form.unwritten_file->report = keep_unwritten_answers(*form.unwritten_file);
  con::clrscr();
  con::fprintf(con::error_stream, "%s", message);
  form.exit_status = 1;
}

}  // namespace

void clearstruct(Form& form) {
  for (const Member& m : members(form.info)) m.text[0] = '\0';
}

void comma(Form& form) {
  auto all = members(form.info);
  append(all.front(), "0992,");
  for (auto m = all.begin() + 1; m != all.end() - 1; ++m) append(*m, ",");
}

void getbbsname(Form& form) {
  const char* file1 = form.info.BBSName;
  const char end[5] = ".txt";
  form.file2[0] = '\0';
  // A fixed-length copy of 8 bytes: it stops at the terminator and fills the rest with
  // terminators; the ninth byte of firstname is never written.
  const std::size_t copied = strnlen(file1, 8);
  std::memcpy(form.firstname, file1, copied);
  std::memset(form.firstname + copied, '\0', 8 - copied);
  kit::strcvt(form.file2, form.firstname, kit::kRemoveBlanks);
  std::strcat(form.file2, end);
}

std::optional<std::string> derived_file_name(std::string_view usual, int taken) {
  if (taken == 0) return std::string(usual);
  if (taken < 0 || taken > kMostDerivedNames) return std::nullopt;
  constexpr std::string_view kExtension = ".txt";
  constexpr std::size_t kLongestStem = 8;
  std::string_view stem = usual.substr(0, usual.size() - kExtension.size());
  const std::string ending = "~" + std::to_string(taken);
  return std::string(stem.substr(0, kLongestStem - ending.size())) + ending + kExtension.data();
}

namespace {

// Whether a failure with error (errno) only says that the name was taken, and another may be
// tried.
bool name_was_taken(const Form& form, int error) {
  return form.never_replace && error == EEXIST;
}

// The next name to try after taken ones, in file2; false when none is left.
bool try_name(Form& form, const std::string& usual, int taken) {
  std::optional<std::string> name = derived_file_name(usual, taken);
  if (!name) return false;
  std::memcpy(form.file2, name->c_str(), name->size() + 1);
  form.file_name_taken = taken == 0 ? "" : usual;
  return true;
}

}  // namespace

void write_application(Form& form) {
  comma(form);
  getbbsname(form);
  form.unwritten_file.reset();
  const std::string usual = form.file2;
  bool announced = false;
  for (int taken = 0;; ++taken) {
    if (!try_name(form, usual, taken)) {
      fail(form, "Error opening application file.", EEXIST);
      return;
    }
    con::File* fileopen = con::fopen(form.file2, form.never_replace ? "wx" : "w");
    if (fileopen == nullptr) {
      if (name_was_taken(form, errno)) continue;
      fail(form, "Error opening application file.", errno);
      return;
    }
    // The messages stay on the screen until the closing key, so none needs a wait to be read.
    if (!announced) con::printf("\n\n\n\n\nCreating application file....");
    announced = true;
    bool written = write_members(form.info, fileopen);
    bool closed = con::fclose(fileopen) == 0;
    if (written && !closed && name_was_taken(form, errno)) continue;
    if (!written || !closed) {
      fail(form, "Error writing application file.", errno);
      return;
    }
    break;
  }
  con::printf("\nApplication file created....");
  con::printf("\n\npress any key to exit...");
  form.exit_status = 0;
  wait_for_key();
}

std::string name_on_disk(std::string_view file2) {
  return platform::file_name_on_disk(file2).value_or(platform::cp437_in_locale_charset(file2));
}

}  // namespace app
