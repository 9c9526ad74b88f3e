#include "app/door.h"

#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "app/door_connection.h"
#include "app/door_limits.h"
#include "app/door_link.h"
#include "app/door_log.h"
#include "app/flow.h"
#include "app/record.h"
#include "platform/file/file_name.h"
#include "platform/run/run.h"

namespace app {

namespace {

using Clock = SessionLimits::Clock;

void say(const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, text.c_str());
}

// What the session serves: the connection (none on the local terminal) and who is on it.
struct Session {
  Connection connection;
  Caller caller;
  std::optional<Clock::duration> time_left;
};

std::optional<SessionLimits> limits;

// The limit that comes first rings SIGALRM, which ends the console's wait as a terminating
// signal does; the run's end then tells it from a signal sent by the limits.
void arm_alarm() {
  itimerval timer{};
  if (std::optional<SessionLimits::Ending> ending = limits->next_ending()) {
    auto left = std::chrono::ceil<std::chrono::microseconds>(ending->when - Clock::now());
    if (left.count() < 1) left = std::chrono::microseconds(1);
    timer.it_value.tv_sec = static_cast<time_t>(left.count() / 1'000'000);
    timer.it_value.tv_usec = static_cast<suseconds_t>(left.count() % 1'000'000);
  }
  ::setitimer(ITIMER_REAL, &timer, nullptr);
}

void disarm_alarm() {
  itimerval none{};
  ::setitimer(ITIMER_REAL, &none, nullptr);
}

std::optional<std::string> session_from_drop_file(const std::string& path, Session& session) {
  DropFile file = read_drop_file(path);
  if (!file.door32) return file.problem;
  if (std::optional<std::string> problem = connection_problem(*file.door32)) return problem;
  const platform::Door32& door32 = *file.door32;
  if (door32.comm_type != platform::CommType::kLocal) session.connection.fd = door32.comm_handle;
  session.connection.serial = door32.comm_type == platform::CommType::kSerial;
  session.connection.telnet = door32.comm_type == platform::CommType::kTelnet;
  session.connection.ascii = door32.emulation == platform::Emulation::kAscii;
  session.caller = {door32.node, door32.handle, door32.user_record, ""};
  session.time_left = std::chrono::minutes(door32.minutes_left);
  return std::nullopt;
}

std::optional<std::string> session_on_standard_input(Session& session) {
  if (std::optional<std::string> problem = standard_input_problem()) return problem;
  session.connection.fd = STDIN_FILENO;
  session.connection.telnet = true;
  session.caller.peer = peer_of(STDIN_FILENO);
  if (session.caller.peer.empty()) session.caller.peer = "an unnamed peer";
  return std::nullopt;
}

std::optional<std::string> go_to_inbox(const std::string& inbox) {
  std::error_code error;
  std::filesystem::current_path(inbox, error);
  if (!error) return std::nullopt;
  return "cannot use the inbox \"" + platform::escaped_for_log(inbox, 200) +
         "\": " + error.message();
}

// Each key the caller types puts the idle limit off.
void key_came() {
  limits->key_came(Clock::now());
  arm_alarm();
}

// The console for the session: the local terminal, or the caller's connection.
platform::Opened open_for(const Session& session) {
  if (session.connection.fd < 0) return platform::open_console();
  return open_on_connection(session.connection, key_came);
}

// The one line that tells the caller why the session ended, on the connection once the console
// is given back (on the local terminal: standard error).
void tell_caller(const Session& session, const std::string& text) {
  const std::string line = "\r\n" + text + "\r\n";
  const int fd = session.connection.fd >= 0 ? session.connection.fd : STDERR_FILENO;
  std::string_view rest = line;
  while (!rest.empty()) {
    ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::string minutes_text(double minutes) {
  if (minutes >= 1 && std::floor(minutes) == minutes) {
    const long whole = static_cast<long>(minutes);
    return std::to_string(whole) + (whole == 1 ? " minute" : " minutes");
  }
  const long seconds = std::lround(minutes * 60);
  return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

// The caller's application file, for the log and standard output.
std::string file_written(const Form& form) {
  std::string text = name_on_disk(form.file2);
  if (!form.file_name_taken.empty())
    text += " (" + name_on_disk(form.file_name_taken) + " was taken)";
  return text;
}

struct Ended {
  int status;
  std::string what;  // for the log
};

Ended wrote(const Form& form, std::string_view after = "") {
  return {0, "wrote " + file_written(form) + std::string(after)};
}

// An ending other than the form's own, with what became of the file: written already at
// "press any key to exit...", or not.
Ended cut_short(int status, const Form& form, bool kept, const std::string& why) {
  if (kept) return {status, wrote(form, ", then " + why).what};
  return {status, "no file: " + why};
}

Ended ending_of(const platform::RunOutcome& outcome, const Form& form, const Session& session,
                const DoorOptions& options) {
  using Ending = platform::RunOutcome::Ending;
  const bool kept = outcome.file_kept;
  switch (outcome.ending) {
    case Ending::not_started:
      say(outcome.problem);
      return {2, "no file: " + outcome.problem};
    case Ending::quit_keys:
      if (kept) return wrote(form);
      return {130, "no file: left with the quit keys"};
    case Ending::signal:
      break;
    case Ending::finished:
      if (outcome.status == 0) return wrote(form);
      return {outcome.status, "no file: " + (form.unwritten_file ? form.unwritten_file->report
                                                                 : "it could not be written")};
  }
  if (outcome.signal == SIGALRM && limits) {
    const std::string idle = minutes_text(options.idle_minutes);
    if (limits->reached(Clock::now()) == SessionLimits::Reason::kIdle) {
      tell_caller(session, "No key came for " + idle + ": the session ends. Goodbye.");
      return cut_short(kIdleEnded, form, kept, "no key for " + idle);
    }
    tell_caller(session, "Your time on the board is up: the session ends. Goodbye.");
    return cut_short(kTimeUpEnded, form, kept, "the caller's time was up");
  }
  if (outcome.signal == SIGHUP) return cut_short(kCallerHungUp, form, kept, "the caller hung up");
  return cut_short(128 + outcome.signal, form, kept,
                   "ended by signal " + std::to_string(outcome.signal));
}

// What the program was handed, checked before anything is drawn.
std::optional<std::string> prepare(const DoorOptions& options, Session& session, CallLog& log) {
  std::optional<std::string> problem = options.door32
                                           ? session_from_drop_file(*options.door32, session)
                                           : session_on_standard_input(session);
  if (problem) return problem;
  if (options.raw) session.connection.telnet = false;
  if (options.log) problem = log.open(*options.log);
  if (!problem) problem = go_to_inbox(options.inbox);
  if (!problem && !platform::reserve_for_the_file())
    problem = "too few file descriptors are free to write the application file (" +
              std::generic_category().message(errno) + ")";
  return problem;
}

}  // namespace

int run_door(const DoorOptions& options) {
  Session session;
  CallLog log;
  if (std::optional<std::string> problem = prepare(options, session, log)) {
    say(*problem);
    return 2;
  }
  std::optional<Clock::duration> idle;
  // The sysop at the local terminal is no caller whose line is held.
  if (session.connection.fd >= 0)
    idle = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double, std::ratio<60>>(options.idle_minutes));
  limits.emplace(Clock::now(), idle, session.time_left);
  Form form;
  form.never_replace = true;
  platform::RunOutcome outcome = platform::run([&] { return open_for(session); },
                                               [&form] {
                                                 arm_alarm();
                                                 return run_form(form);
                                               });
  disarm_alarm();
  Ended ended = ending_of(outcome, form, session, options);
  log.append(log_line(std::time(nullptr), session.caller, ended.what));
  // The standard streams are the board's: a board that stopped reading them changes nothing of
  // how the session ended. Under inetd standard output is the caller's connection, which the
  // log tells nothing.
  ::signal(SIGPIPE, SIG_IGN);
  if (outcome.file_kept && options.door32)
    platform::print_line("Application file: " + file_written(form));
  if (form.unwritten_file) say(form.unwritten_file->report);
  return ended.status;
}

}  // namespace app
