// The form as a BBS door (--door32 FILE) or as a telnet service of its own (--telnet): one
// caller, on the connection the board or inetd handed the program, checked before anything is
// drawn; the caller's file in the inbox under a free name, the session's end in the log.
#pragma once

#include <optional>
#include <string>

namespace app {

struct DoorOptions {
  std::optional<std::string> door32;  // --door32 FILE
  bool telnet = false;                // --telnet
  bool raw = false;                   // --raw: the connection's bytes are the caller's own
  std::string inbox = ".";            // --inbox DIR
  std::optional<std::string> log;     // --log FILE
  double idle_minutes = 5;            // --idle MINUTES
};

// The endings only a door has (the usage lists every status).
inline constexpr int kCallerHungUp = 3;
inline constexpr int kIdleEnded = 4;
inline constexpr int kTimeUpEnded = 5;

// The longest --idle, a day, and the shortest, 1.2 seconds.
inline constexpr double kLongestIdleMinutes = 24 * 60;
inline constexpr double kShortestIdleMinutes = 0.02;

// Runs the door and returns the exit status. A problem with what it was handed (the drop file,
// the connection, the inbox, the log) is said on standard error, status 2, before anything is
// drawn.
int run_door(const DoorOptions& options);

}  // namespace app
