// appgen: the application form on the terminal. Once the file is written and the terminal is
// back, one line names the file and its size, so the operator knows what to compress and upload;
// the name is shown as it is on disk: its glyphs, as on the form's screen, in the locale's
// character set.
//
// The command line asks about the program (--help, --version) or names the terminal's character
// set (--charset); -- ends the options, and anything else on it is refused before the terminal is
// touched.
#include <errno.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <system_error>

#ifndef _WIN32
#include "app/door.h"
#endif
#include "app/flow.h"
#include "app/record.h"
#include "platform/charset/cp437.h"
#include "platform/file/file_name.h"
#include "platform/run/run.h"

namespace {

// The exit statuses (the usage below lists them).
constexpr int kBadUsage = 2;
constexpr int kCannotRunHere = 2;
constexpr int kLeftByQuitKeys = 130;
constexpr int kFirstSignalStatus = 128;

// The usage: on a terminal, and in a Windows console window, which has no suspend key and reads
// none of the terminal's environment.
constexpr const char* kUsage =
#ifdef _WIN32
    R"(Usage: appgen [--help | --version]
)"
#else
    R"(Usage: appgen [--charset NAME] [--help | --version]
       appgen --door32 FILE | --telnet [--raw] [--inbox DIR] [--log FILE]
              [--idle MINUTES] [--charset NAME]
)"
#endif
    R"(
Fills in the application to join the Quillmesh mail network, full-screen on an
80x25 PC text console in the terminal: a welcome screen, three entry screens
(nineteen answers and the hub type) and a listing of the answers to confirm.
After a yes, the answers are written as one comma-separated line to NAME.txt in
the current directory, NAME being the first 8 characters of the board name and
the comma after it, blanks removed; the last line on standard output names the
file. Zip it and upload it to the closest hub.

Options:
  -h, --help     show this and exit
  -V, --version  show the version, copyright and licence, and exit
)"
#ifndef _WIN32
    R"(  --charset NAME the terminal's character set, over APPGEN_CHARSET: cp437 (a
                 BBS terminal's PC font), utf-8, or a set such as ISO-8859-1
)"
#endif
    R"(  --             ends the options

Keys:
  Enter, Ctrl-J   ends an answer and moves on (Tab is kept in a text answer;
                  it ends the hub type's choice like Enter)
  ,               refused in an answer: the file's fields are comma-separated
  any key         goes on where the screen says "press any key"
  Y, N            answer "Is everything correct (Y/N)?"
  Ctrl-\          leaves the form at once, writing nothing (once the file is
                  written, it ends as the last key does)
  Ctrl-C Ctrl-C   the same, the second within one second of the first
)"
#ifdef _WIN32
    R"(
Exit status:
  0    the application file was written
  1    the application file could not be written
  2    it cannot run here (standard input or output is not a console window),
       or a bad argument
  130  the form was left with Ctrl-\ or Ctrl-C twice, Ctrl-Break or by closing
       the window
)";
#else
    R"(  Ctrl-Z          suspends; fg brings the form back (refused with a tone where
                  no shell's job control could bring it back)
  Ctrl-L          draws the whole screen anew

As a BBS door, for one caller (the usual output goes to the board's log):
  --door32 FILE   the caller as the board's DOOR32.SYS drop file names them, on
                  its comm handle: 0 the local terminal, 1 a serial line, 2 a
                  telnet socket
  --telnet        the caller on standard input, a connected socket (inetd's
                  nowait, systemd's Accept=yes)
  --raw           the connection carries the caller's bytes as they are (the
                  board's relay speaks telnet), not telnet
  --inbox DIR     where the applications go (the current directory); a name
                  taken gets the next free one, e.g. MyBBS,~1.txt
  --log FILE      appends one line per session: time, node, handle, record,
                  the file written or why none was
  --idle MINUTES  ends the session after so long without a key (5)

Exit status:
  0    the application file was written
  1    the application file could not be written
  2    it cannot run here (no terminal, smaller than 80x25, unknown TERM or
       character set, no UTF-8 locale, too few file descriptors or too little
       memory; a door's drop file, connection, inbox or log refused), or a bad
       argument
  3    the door's caller hung up
  4    the door's caller typed no key for the --idle minutes
  5    the door's caller's time on the board (the drop file's minutes) was up
  130  the form was left with Ctrl-\ or Ctrl-C twice

Environment:
  TERM                    the terminal's type (terminfo); syncterm, ansi-bbs,
                          cterm, pcansi and ansi are BBS terminals, drawn on
                          in code page 437 (and as ANSI-BBS where terminfo
                          has no entry)
  APPGEN_CHARSET          the terminal's character set, as --charset
  LC_ALL, LC_CTYPE, LANG  the locale; the screen needs UTF-8 (else C.UTF-8 is
                          used, and a terminal that takes no UTF-8 is drawn in
                          the locale's characters)
  ESCDELAY                how long a lone Esc waits for the rest of a key, in
                          milliseconds: 25 when unset, 5 to 1000
  TMPDIR                  where the answers are kept when the application file
                          cannot be written (/tmp when unset)
  APPGEN_KEYLOG           a file to which each read from the terminal is
                          appended: the bytes, and the keys taken from them

The manual pages: man appgen, and man 5 appgen for the application file
)";
#endif

// The version, the copyright line of LICENSE and the licence, as GNU programs give them.
constexpr const char* kVersion =
    "appgen " APPGEN_VERSION "\n" APPGEN_COPYRIGHT
    "\n"
    "License MIT: the MIT License <https://opensource.org/licenses/MIT>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// Names the file exactly as it is on disk, with that file's size.
void name_the_file(const app::Form& form) {
  const std::string name = app::name_on_disk(form.file2);
  std::error_code error;
  // The name is in the locale's character set, UTF-8 on Windows: a path made from char8_t reads
  // it so there, and takes its bytes as they are elsewhere.
  std::filesystem::path path(std::u8string(name.begin(), name.end()));
  std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return;
  platform::print_line("Application file: " + name + " (" + std::to_string(size) + " bytes)");
}

// A line about the program on standard error, after its name, as the shell's tools write them.
void say(const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, text.c_str());
}

// Where the answers of an application file that could not be written are kept, said once.
void tell_of_unwritten_answers(app::Form& form) {
  if (!form.unwritten_file) return;
  say(form.unwritten_file->report);
  form.unwritten_file.reset();
}

// The form's end, once the console is back. Once the application file is kept, the quit keys
// end as the form's last key does, since the answers are on disk.
int ending_of(const platform::RunOutcome& outcome, app::Form& form) {
  using Ending = platform::RunOutcome::Ending;
  switch (outcome.ending) {
    case Ending::not_started:
      say(outcome.problem);
      return kCannotRunHere;
    case Ending::signal:
      tell_of_unwritten_answers(form);
      platform::end_by_signal(outcome.signal);
      return kFirstSignalStatus + outcome.signal;
    case Ending::quit_keys:
      if (outcome.file_kept) break;
      say("the form was left; no application file was written");
      return kLeftByQuitKeys;
    case Ending::finished:
      break;
  }
  if (outcome.status == 0) name_the_file(form);
  return outcome.status;
}

// Room the start needs at the least: with less, a step of it (the locale's tables, the C++
// runtime's reserve for its exceptions) would fail in a way that cannot say why.
// (malloc: the nothrow operator new would throw inside, and with no room even for that, end the
// program; the pointer is volatile so that the compiler takes the allocation as it is written.)
bool room_to_start() {
  constexpr std::size_t kRoomToStart = 1 << 20;
  void* volatile room = std::malloc(kRoomToStart);
  const bool had = room != nullptr;
  std::free(room);
  return had;
}

// A run of the form, unless the start cannot have the resources it needs: it names them and ends
// before the first screen.
int run_guarded(const std::function<int()>& form) {
  if (!room_to_start()) {
    std::fprintf(stderr, "%s: not enough memory to start (%s)\n", program_invocation_short_name,
                 std::strerror(ENOMEM));
    return kCannotRunHere;
  }
  try {
    return form();
  } catch (const std::bad_alloc&) {
    say("not enough memory (" + std::generic_category().message(ENOMEM) + ")");
  } catch (const std::system_error& failure) {
    say(failure.what());
  }
  return kCannotRunHere;
}

// The form on the terminal, once what the application file needs at its end is taken.
int run_form_on_terminal(app::Form& form) {
  return run_guarded([&form] {
    if (!platform::reserve_for_the_file()) {
      say("too few file descriptors are free to write the application file (" +
          std::generic_category().message(errno) +
          "); raise the limit (ulimit -n) and start again");
      return kCannotRunHere;
    }
    return ending_of(platform::run(platform::open_console, [&form] { return app::run_form(form); }),
                     form);
  });
}

enum class Request { run_form, run_door, help, version, refused, charset_unnamed, door_refused };

Request option_named(std::string_view arg) {
  if (arg == "--help" || arg == "-h") return Request::help;
  if (arg == "--version" || arg == "-V") return Request::version;
  return Request::refused;
}

struct Arguments {
  Request request = Request::run_form;
  std::string_view refused;  // the argument refused
  std::string_view charset;  // --charset's name, empty when not given
#ifndef _WIN32
  app::DoorOptions door;
  std::string door_problem;  // why the door's options are refused
#endif
};

#ifndef _WIN32
constexpr std::string_view kCharsetOption = "--charset";

// --charset NAME or --charset=NAME: the name, taking the next argument for the first form; empty
// when the argument is no --charset, nothing when it names no set.
std::optional<std::string_view> charset_option(int argc, char** argv, int& i) {
  std::string_view arg = argv[i];
  if (arg == kCharsetOption) {
    if (i + 1 == argc || *argv[i + 1] == '\0') return std::nullopt;
    return argv[++i];
  }
  if (!arg.starts_with(kCharsetOption) || arg[kCharsetOption.size()] != '=') return "";
  arg.remove_prefix(kCharsetOption.size() + 1);
  if (arg.empty()) return std::nullopt;
  return arg;
}

// The door's options that take a value, as "--name VALUE" or "--name=VALUE".
constexpr std::string_view kValueOptions[] = {"--door32", "--inbox", "--log", "--idle"};

bool takes_value(std::string_view arg, std::string_view& name, std::optional<std::string>& value) {
  for (std::string_view option : kValueOptions) {
    if (arg == option) {
      name = option;
      return true;
    }
    if (arg.starts_with(option) && arg.size() > option.size() && arg[option.size()] == '=') {
      name = option;
      value = std::string(arg.substr(option.size() + 1));
      return true;
    }
  }
  return false;
}

// --idle's minutes: a decimal number, from a second to a day.
std::optional<double> idle_minutes(const std::string& text) {
  char* end = nullptr;
  errno = 0;
  double minutes = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || errno != 0 || !(minutes >= app::kShortestIdleMinutes) ||
      minutes > app::kLongestIdleMinutes)
    return std::nullopt;
  return minutes;
}

// Sets a door option; false, with why in arguments.door_problem, when its value is refused.
bool take_door_option(std::string_view name, const std::string& value, Arguments& arguments) {
  app::DoorOptions& door = arguments.door;
  if (name == "--door32") door.door32 = value;
  if (name == "--inbox") door.inbox = value;
  if (name == "--log") door.log = value;
  if (name == "--idle") {
    std::optional<double> minutes = idle_minutes(value);
    if (!minutes) {
      arguments.door_problem =
          "--idle takes minutes from 0.02 to 1440, not \"" + platform::shown_as_ascii(value) + "\"";
      return false;
    }
    door.idle_minutes = *minutes;
  }
  return true;
}

// Whether the door's options go together; why not in arguments.door_problem.
bool door_options_fit(Arguments& arguments, bool door_option_seen) {
  const app::DoorOptions& door = arguments.door;
  std::string problem;
  if (door.door32 && door.telnet)
    problem = "--door32 and --telnet cannot be given together";
  else if (door_option_seen && !door.door32 && !door.telnet)
    problem = "--inbox, --log, --idle and --raw are for a door: give --door32 FILE or --telnet";
  if (problem.empty()) return true;
  arguments.door_problem = problem;
  return false;
}
#endif

// What the arguments ask for; the first one that is not understood is refused. "--" ends the
// options, as for every Unix program; the form takes no other arguments, so any after it is
// refused too.
Arguments read_arguments(int argc, char** argv) {
  Arguments read;
  bool options_ended = false;
  [[maybe_unused]] bool door_option_seen = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--" && !options_ended) {
      options_ended = true;
      continue;
    }
#ifndef _WIN32
    if (!options_ended) {
      std::optional<std::string_view> charset = charset_option(argc, argv, i);
      if (!charset) {
        read.request = Request::charset_unnamed;
        return read;
      }
      if (!charset->empty()) {
        read.charset = *charset;
        continue;
      }
      std::string_view name;
      std::optional<std::string> value;
      if (takes_value(arg, name, value)) {
        if (!value && i + 1 < argc) value = argv[++i];
        if (!value) read.door_problem = std::string(name) + " needs a value";
        if (!value || !take_door_option(name, *value, read)) {
          read.request = Request::door_refused;
          return read;
        }
        door_option_seen = door_option_seen || name != "--door32";
        continue;
      }
      if (arg == "--telnet" || arg == "--raw") {
        (arg == "--telnet" ? read.door.telnet : read.door.raw) = true;
        door_option_seen = door_option_seen || arg == "--raw";
        continue;
      }
    }
#endif
    Request asked = options_ended ? Request::refused : option_named(arg);
    if (asked == Request::refused) {
      read.request = asked;
      read.refused = arg;
      return read;
    }
    if (read.request == Request::run_form) read.request = asked;
  }
#ifndef _WIN32
  if (!door_options_fit(read, door_option_seen))
    read.request = Request::door_refused;
  else if (read.request == Request::run_form && (read.door.door32 || read.door.telnet))
    read.request = Request::run_door;
#endif
  return read;
}

// The terminal backend reads the character set from the environment, where the option puts it
// over any it was given.
void use_charset_named(std::string_view charset) {
#ifndef _WIN32
  if (!charset.empty()) ::setenv("APPGEN_CHARSET", std::string(charset).c_str(), 1);
#else
  (void)charset;
#endif
}

// Writes the answer to --help or --version: 0 once it is all out, else 1 with the reason on
// standard error (a full disk, a closed pipe), since a shell or a packager's script relies on it.
int answer(const char* text) {
  if (std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0) return 0;
  std::fprintf(stderr, "%s: cannot write to standard output: %s\n", program_invocation_short_name,
               std::strerror(errno));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const Arguments arguments = read_arguments(argc, argv);
  switch (arguments.request) {
    case Request::help:
      return answer(kUsage);
    case Request::version:
      return answer(kVersion);
    case Request::refused:
      std::fprintf(
          stderr, "%s: unknown argument \"%s\"; see %s --help\n", program_invocation_short_name,
          platform::shown_as_ascii(arguments.refused).c_str(), program_invocation_short_name);
      return kBadUsage;
    case Request::charset_unnamed:
      std::fprintf(stderr, "%s: --charset needs the name of a character set; see %s --help\n",
                   program_invocation_short_name, program_invocation_short_name);
      return kBadUsage;
    case Request::door_refused:
#ifndef _WIN32
      std::fprintf(stderr, "%s: %s; see %s --help\n", program_invocation_short_name,
                   arguments.door_problem.c_str(), program_invocation_short_name);
#endif
      return kBadUsage;
    case Request::run_door:
#ifndef _WIN32
      use_charset_named(arguments.charset);
      return run_guarded([&] { return app::run_door(arguments.door); });
#endif
    case Request::run_form:
      break;
  }
  use_charset_named(arguments.charset);
  app::Form form;
  int status = run_form_on_terminal(form);
  tell_of_unwritten_answers(form);
  return status;
}
