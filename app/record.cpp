#include "app/record.h"

#include <array>
#include <cerrno>
#include <cstring>

#include "app/keywait.h"
#include "app/recovery.h"
#include "kit/strcvt.h"
#include "platform/console/conio.h"

namespace app {

infoall info;
char firstname[12];
char file2[13];
int exit_status = 0;
std::optional<UnwrittenFile> unwritten_file;
bool never_replace = false;
std::string file_name_taken;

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

auto members() {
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

bool write_members(con::File* file) {
  bool ok = true;
  for (const Member& m : members()) {
    std::size_t length = std::strlen(m.text);
    if (length > 0 && con::fwrite(m.text, length, 1, file) != 1) ok = false;
  }
  return ok;
}

std::string application_line() {
  std::string line;
  for (const Member& m : members()) line += m.text;
  return line;
}

// error: errno as the failed step left it. The answers are kept at once, while a signal that
// is to end the run only sets a flag: kept later, once the terminal's handlers are gone, a second
// signal (a hang-up brings several) could end the program before they are.
void fail(const char* message, int error) {
  unwritten_file = UnwrittenFile{file2, error, application_line(), {}};
  unwritten_file->report = keep_unwritten_answers(*unwritten_file);
  con::clrscr();
  con::fprintf(con::error_stream, "%s", message);
  exit_status = 1;
}

}  // namespace

void clearstruct() {
  for (const Member& m : members()) m.text[0] = '\0';
}

void comma() {
  auto all = members();
  append(all.front(), "0992,");
  for (auto m = all.begin() + 1; m != all.end() - 1; ++m) append(*m, ",");
}

void getbbsname() {
  const char* file1 = info.BBSName;
  const char end[5] = ".txt";
  file2[0] = '\0';
  // A fixed-length copy of 8 bytes: it stops at the terminator and fills the rest with
  // terminators; the ninth byte of firstname is never written.
  const std::size_t copied = strnlen(file1, 8);
  std::memcpy(firstname, file1, copied);
  std::memset(firstname + copied, '\0', 8 - copied);
  kit::strcvt(file2, firstname, kit::kRemoveBlanks);
  std::strcat(file2, end);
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
bool name_was_taken(int error) {
  return never_replace && error == EEXIST;
}

// The next name to try after taken ones, in file2; false when none is left.
bool try_name(const std::string& usual, int taken) {
  std::optional<std::string> name = derived_file_name(usual, taken);
  if (!name) return false;
  std::memcpy(file2, name->c_str(), name->size() + 1);
  file_name_taken = taken == 0 ? "" : usual;
  return true;
}

}  // namespace

void write_application() {
  comma();
  getbbsname();
  unwritten_file.reset();
  const std::string usual = file2;
  bool announced = false;
  for (int taken = 0;; ++taken) {
    if (!try_name(usual, taken)) {
      fail("Error opening application file.", EEXIST);
      return;
    }
    con::File* fileopen = con::fopen(file2, never_replace ? "wx" : "w");
    if (fileopen == nullptr) {
      if (name_was_taken(errno)) continue;
      fail("Error opening application file.", errno);
      return;
    }
    // The messages stay on the screen until the closing key, so none needs a wait to be read.
    if (!announced) con::printf("\n\n\n\n\nCreating application file....");
    announced = true;
    bool written = write_members(fileopen);
    bool closed = con::fclose(fileopen) == 0;
    if (written && !closed && name_was_taken(errno)) continue;
    if (!written || !closed) {
      fail("Error writing application file.", errno);
      return;
    }
    break;
  }
  con::printf("\nApplication file created....");
  con::printf("\n\npress any key to exit...");
  exit_status = 0;
  wait_for_key();
}

}  // namespace app
