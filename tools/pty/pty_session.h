// A program run in a pseudo-terminal whose output goes into a terminal emulator (libvterm), for
// the tests of the real programs and the benchmarks: feed it the bytes a terminal sends, read its
// screen cell by cell.
//
//   ptytest::PtySession s({.argv = {KITDRIVE_EXECUTABLE, "keys", "1"}, .term = "linux"});
//   ASSERT_TRUE(s.wait_until([&] { return s.cursor().row == 0; }));
//   s.send("\x1b[A");
//   auto status = s.wait_exit();
//
// Every wait has a time limit and reports whether its condition came true, so a test never
// hangs: assert on the result. The limits are generous (sanitizer builds on a busy machine).
// The paths of the built programs come as macros from the targets that run them
// (APPGEN_EXECUTABLE, KITDRIVE_EXECUTABLE, CONTACT_CARD_EXECUTABLE for the terminal tests).
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/pty/cp437_terminal.h"

struct VTerm;
struct VTermScreen;

namespace ptytest {

using Millis = std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// How long a wait lasts at most unless told otherwise.
inline constexpr Millis kPatience{15000};

struct Program {
  std::vector<std::string> argv{};  // argv[0] is the executable's path
  std::string term = "xterm-256color";
  int rows = 25;
  int cols = 80;
  std::filesystem::path cwd{};  // empty: the test's own working directory
  // Added to the environment (replacing a variable of that name). LINES, COLUMNS and TMUX are
  // always removed, and the locale is LANG=C.UTF-8 with no LC_ variable unless given here.
  std::vector<std::pair<std::string, std::string>> env{};
  // As a job-control shell starts it: in a process group of its own, the terminal's foreground,
  // under a leader of the session that waits for it and ends as it did. False: the program
  // leads the session itself, as a command that ssh or setsid starts.
  bool job = true;
  // The user and group it runs as (dropped to from root), -1: the test's own.
  int user = -1;
  // The terminal takes UTF-8; false: each byte is a character of ISO 8859-1, as in a terminal
  // with a Latin-1 font (or behind luit): the emulator is given the program's bytes so.
  bool utf8 = true;
  // The terminal has a PC's font, as the BBS terminals have (utf8 is then not read): it shows
  // each byte from 0x80 up, and the control bytes as controls says, as code page 437's glyphs.
  std::optional<Cp437Controls> cp437{};
  // What the terminal answers to the primary device attributes request in libvterm's stead (a
  // CTerm's CSI = 67;84;101;114;109;... c); empty: libvterm's own answer.
  std::string device_attributes{};
};

struct ExitStatus {
  bool exited = false;  // ended by exit(), with code
  int code = -1;
  int signal = 0;  // or killed by this signal
};

struct Position {
  int row = 0;
  int col = 0;
};

class PtySession {
 public:
  // Starts the program in a new pseudo-terminal of program.rows x program.cols. The terminal's
  // modes are read before the program runs (modes_at_start). Throws std::runtime_error when the
  // pseudo-terminal cannot be made; a program that cannot be started exits with 127.
  explicit PtySession(const Program& program);
  // Kills the program if it still runs.
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // ---- input: bytes as the terminal sends them ----
  void send(std::string_view bytes);
  // The first `split` bytes, then after `gap` the rest, in two writes.
  void send_split(std::string_view bytes, std::size_t split, Millis gap);

  // ---- output ----
  // Takes in the output that comes within wait (0: what is there now); whether any came.
  bool pump(Millis wait = Millis{0});
  // Takes in output until done() holds; false when the time ran out or the program's side of
  // the terminal closed first. done() counts only if it still holds once the output pauses, so
  // that a frame half drawn does not meet it.
  bool wait_until(const std::function<bool()>& done, Millis timeout = kPatience);
  // wait_until the UTF-8 text appears anywhere on the screen.
  bool wait_for_text(std::string_view text, Millis timeout = kPatience);
  // Takes in output until none has come for `quiet`; false when it never went quiet in timeout.
  bool settle(Millis quiet = Millis{200}, Millis timeout = kPatience);
  // How many bytes the program wrote that are not taken in yet (the terminal's output queue).
  std::size_t unread_output() const;
  // Every byte the program wrote so far, and when the last of them came.
  const std::string& output() const { return output_; }
  Clock::time_point last_output_at() const { return last_output_at_; }

  // ---- the emulated screen ----
  int rows() const { return rows_; }
  int cols() const { return cols_; }
  // The character in a cell; U' ' for an empty one.
  char32_t cell(int row, int col) const;
  // One row as UTF-8, every cell of it (blanks at its end included).
  std::string row_text(int row) const;
  // The rows joined by "\n".
  std::string screen_text() const;
  Position cursor() const;
  int bells() const { return bells_; }

  // ---- the program ----
  pid_t pid() const { return program_; }
  Clock::time_point started() const { return started_; }
  void signal(int number);
  // Waits for the program to end, taking in its last output; nothing when it did not end in time.
  std::optional<ExitStatus> wait_exit(Millis timeout = kPatience);
  // The same without taking in output, as a terminal that has stopped reading.
  std::optional<ExitStatus> wait_exit_without_reading(Millis timeout = kPatience);
  // The program's state letter in /proc (R, S, T for stopped, ...); '?' once it has ended.
  char state() const;
  // Resizes the terminal; the kernel sends the program SIGWINCH.
  void resize(int rows, int cols);
  // The terminal's modes now, read on the master side (valid after the program ended too).
  termios modes() const;
  const termios& modes_at_start() const { return modes_at_start_; }
  // Sets the terminal's modes from the master side, as a shell does when a job stops.
  void set_modes(const termios& modes);

 private:
  void start_child(const Program& program, int go_fd);
  void set_up_emulator();
  void take_output(const char* bytes, std::size_t size);
  static int on_bell(void* self);
  static void on_reply(const char* bytes, std::size_t size, void* self);

  int master_ = -1;
  pid_t pid_ = -1;      // the child: the program, or the leader of its job
  pid_t program_ = -1;  // the program itself
  bool reaped_ = false;
  bool closed_ = false;  // the program's side of the terminal is closed
  int rows_;
  int cols_;
  bool utf8_;
  std::optional<Cp437Controls> cp437_;
  std::string device_attributes_;
  Clock::time_point started_;
  termios modes_at_start_{};
  std::string output_;
  Clock::time_point last_output_at_{};
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int bells_ = 0;
};

// A new empty directory, removed with everything in it at the end: where the program under test
// writes its files.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The names of the entries in it.
  std::vector<std::string> entries() const;
  // A file's bytes; empty when there is no such file.
  std::string contents(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

// Whether two sets of terminal modes agree in every flag and control character, and a
// readable account of one for failure messages.
bool same_modes(const termios& a, const termios& b);
std::string describe_modes(const termios& modes);

// UTF-8 of one character.
std::string utf8(char32_t ch);

}  // namespace ptytest
