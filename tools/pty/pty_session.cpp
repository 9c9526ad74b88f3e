/*
 * Runs a program on a pseudo-terminal and feeds what it writes to a libvterm screen that tests can
 * read. The child is held at a pipe until the constructor has noted the terminal's modes and set
 * up the emulator. After that the screen, the bell count and the raw output change only inside
 * pump, which the waiting methods call in short slices while they check a condition, the child's
 * exit or a deadline. closed_ and reaped_ are set once and stay set: the first ends all reading,
 * the second guards against signalling a process id that is no longer the child's.
 */
#include "tools/pty/pty_session.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/charset/cp437.h"

namespace ptytest {
namespace {

// The longest single sleep in the waiting loops, so a deadline or an exit is noticed about 10 ms
// late at most.
constexpr Millis kPumpSlice{10};
// A program writes one frame in several writes back to back (ncurses flushes as it goes): a
// condition on the screen counts only if it still holds once no output has come for this long,
// so that it is never met by a frame half drawn.
constexpr Millis kFramePause{3};

// Returns only once every byte is taken. The master is non-blocking, so a full input queue gives
// EAGAIN, and the rest waits for room.
void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd out{fd, POLLOUT, 0};
      ::poll(&out, 1, static_cast<int>(kPumpSlice.count()));
      continue;
    }
    if (n <= 0) throw std::runtime_error("cannot write to the pseudo-terminal");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Never negative, as poll takes a negative timeout to mean no timeout at all.
Millis left_until(Clock::time_point deadline) {
  return std::max(Millis{0}, std::chrono::duration_cast<Millis>(deadline - Clock::now()));
}

ExitStatus exit_status(int wait_status) {
  ExitStatus status;
  if (WIFEXITED(wait_status)) {
    status.exited = true;
    status.code = WEXITSTATUS(wait_status);
  } else if (WIFSIGNALED(wait_status)) {
    status.signal = WTERMSIG(wait_status);
  }
  return status;
}

// The program's locale is the tests' own, not that of whoever runs them (none at all in a
// login as a new user, a language of its own elsewhere): UTF-8, as the emulator's terminal is
// unless told otherwise, and the system's messages in English. Each removal changes environ,
// so the search starts again after it.
void use_the_tests_locale() {
  for (char** variable = environ; *variable != nullptr;) {
    char name[64] = {};
    const std::size_t length = std::strcspn(*variable, "=");
    // A name of 64 bytes or more would leave no room for the closing null in name; it is stepped
    // over, so the restarted search cannot meet it for ever.
    if (std::strncmp(*variable, "LC_", 3) != 0 || length >= sizeof name) {
      ++variable;
      continue;
    }
    std::memcpy(name, *variable, length);
    ::unsetenv(name);
    variable = environ;
  }
  ::unsetenv("LANGUAGE");
  ::setenv("LANG", "C.UTF-8", 1);
}

// In the child, between fork and exec.
[[noreturn]] void exec_program(const Program& program, int go_fd) {
  // Blocks until the constructor writes its byte; end of file ends the wait too, as read then
  // returns 0.
  char go;
  while (::read(go_fd, &go, 1) < 0 && errno == EINTR) {
  }
  ::close(go_fd);
  // Groups and group id go first, while the process still has the right to change them; after
  // setuid it would not. The one number serves as both user and group id.
  if (program.user >= 0) {
    const auto id = static_cast<uid_t>(program.user);
    if (::setgroups(0, nullptr) != 0 || ::setgid(id) != 0 || ::setuid(id) != 0) {
      std::fprintf(stderr, "cannot become user %d: %s\n", program.user, std::strerror(errno));
      ::_exit(127);
    }
  }
  ::setenv("TERM", program.term.c_str(), 1);
  // ncurses takes LINES and COLUMNS over the terminal's real size, so values inherited from the
  // tests' own shell would belie the window size set here.
  for (const char* name : {"LINES", "COLUMNS", "TMUX"}) ::unsetenv(name);
  use_the_tests_locale();
  // Applied last, so a test's own TERM or locale wins over the defaults above.
  for (const auto& [name, value] : program.env) ::setenv(name.c_str(), value.c_str(), 1);
  if (!program.cwd.empty() && ::chdir(program.cwd.c_str()) != 0) {
    std::fprintf(stderr, "cannot enter %s: %s\n", program.cwd.c_str(), std::strerror(errno));
    ::_exit(127);
  }
  // The pointers lead into program.argv, which outlives them up to the exec. execv searches no
  // PATH, so the first argument must be a path; a relative one is resolved from the new cwd.
  std::vector<char*> argv;
  for (const std::string& arg : program.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  ::execv(argv[0], argv.data());
  // Standard error is the pseudo-terminal here, so the reason shows up on the emulated screen,
  // with exit code 127.
  std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(errno));
  ::_exit(127);
}

// In the child, the session's leader: the program started as a job of its own in the
// foreground, the job's pid told through pid_fd; ends as the program does.
[[noreturn]] void lead_job(const Program& program, int go_fd, int pid_fd) {
  pid_t job = ::fork();
  if (job == 0) {
    ::setpgid(0, 0);
    ::close(pid_fd);
    exec_program(program, go_fd);
  }
  ::close(go_fd);
  ::setpgid(job, job);
  ::signal(SIGTTOU, SIG_IGN);
  ::tcsetpgrp(STDIN_FILENO, job);
  // Told only after the job's group has the foreground. The constructor waits for this pid before
  // it releases the job, so the program never starts in the background.
  [[maybe_unused]] ssize_t told = ::write(pid_fd, &job, sizeof job);
  ::close(pid_fd);
  int status = 0;
  // Without WUNTRACED a stopped job does not end this wait: the leader stays while the job is
  // suspended.
  while (::waitpid(job, &status, 0) < 0 && errno == EINTR) {
  }
  // The leader dies of the job's own signal, so that wait_exit, which sees only the leader,
  // reports it: a job killed by signal 15 gives signal 15, not an exit code.
  if (WIFSIGNALED(status)) {
    ::signal(WTERMSIG(status), SIG_DFL);
    ::raise(WTERMSIG(status));
  }
  ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 127);
}

}  // namespace

PtySession::PtySession(const Program& program)
    : rows_(program.rows),
      cols_(program.cols),
      utf8_(program.utf8),
      cp437_(program.cp437),
      device_attributes_(program.device_attributes) {
  if (program.argv.empty()) throw std::invalid_argument("no program to start");
  // go holds the program back and told brings the job's pid. Both are close-on-exec, so the
  // program inherits neither.
  int go[2];
  int told[2];
  if (::pipe2(go, O_CLOEXEC) != 0 || ::pipe2(told, O_CLOEXEC) != 0)
    throw std::runtime_error("cannot create a pipe");
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows_);
  size.ws_col = static_cast<unsigned short>(cols_);
  pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ < 0) {
    for (int fd : {go[0], go[1], told[0], told[1]}) ::close(fd);
    throw std::runtime_error("cannot create a pseudo-terminal");
  }
  if (pid_ == 0) {
    ::close(go[1]);
    ::close(told[0]);
    if (program.job) lead_job(program, go[0], told[1]);
    exec_program(program, go[0]);
  }
  ::close(go[0]);
  ::close(told[1]);
  // pid_ is the direct child, the one to reap; program_ is the one to signal and inspect. They
  // differ only when a job runs under a leader, and fall back to the same pid if none is told.
  program_ = pid_;
  if (program.job && ::read(told[0], &program_, sizeof program_) != sizeof program_)
    program_ = pid_;
  ::close(told[0]);
  ::tcgetattr(master_, &modes_at_start_);
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  set_up_emulator();
  started_ = Clock::now();
  // Must stay last: from here the program may change the modes and send queries, which need the
  // saved modes and the emulator in place.
  write_all(go[1], "g");
  ::close(go[1]);
}

// A child not yet reaped is killed and collected, so none outlives the session; SIGKILL cannot be
// ignored, so the waitpid ends.
PtySession::~PtySession() {
  if (!reaped_) {
    ::kill(program_, SIGKILL);
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  ::close(master_);
  vterm_free(vt_);
}

void PtySession::set_up_emulator() {
  // Static because libvterm keeps the pointer rather than a copy. It keeps this as well, so the
  // session must stay at its address.
  static const VTermScreenCallbacks callbacks = {
      .damage = nullptr,
      .moverect = nullptr,
      .movecursor = nullptr,
      .settermprop = nullptr,
      .bell = &PtySession::on_bell,
      .resize = nullptr,
      .sb_pushline = nullptr,
      .sb_popline = nullptr,
  };
  vt_ = vterm_new(rows_, cols_);
  // Always UTF-8, whatever the program sends: take_output converts other encodings first.
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &PtySession::on_reply, this);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  // Without this libvterm ignores a program's switch to the alternate screen.
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
}

int PtySession::on_bell(void* self) {
  ++static_cast<PtySession*>(self)->bells_;
  return 1;
}

// What the emulator answers to the program's queries goes back as terminal input, its device
// attributes (CSI ? ... c) as the program asked the session to answer them.
void PtySession::on_reply(const char* bytes, std::size_t size, void* self) {
  // Called from within vterm_input_write, hence during pump: a program's query is answered only
  // while the test is pumping. A reply such as ESC [?1;2c is replaced, while a cursor report such
  // as ESC [3;5R goes through as it is.
  auto* session = static_cast<PtySession*>(self);
  const std::string_view reply(bytes, size);
  const bool attributes = reply.starts_with("\x1b[?") && reply.ends_with('c');
  write_all(session->master_, attributes && !session->device_attributes_.empty()
                                  ? session->device_attributes_
                                  : reply);
}

// ---- input ----

void PtySession::send(std::string_view bytes) {
  write_all(master_, bytes);
}

void PtySession::send_split(std::string_view bytes, std::size_t split, Millis gap) {
  // Keeps substr within range; a split past the end sends everything first and nothing after the
  // gap. With split 1, the Up key ESC [A arrives as a lone ESC, then [A.
  split = std::min(split, bytes.size());
  write_all(master_, bytes.substr(0, split));
  std::this_thread::sleep_for(gap);
  write_all(master_, bytes.substr(split));
}

// ---- output ----

void PtySession::take_output(const char* bytes, std::size_t size) {
  last_output_at_ = Clock::now();
  // The bytes are kept as the program sent them, before any conversion for the emulator.
  output_.append(bytes, size);
  if (cp437_) {
    const std::string glyphs = cp437_terminal_to_utf8({bytes, size}, *cp437_);
    vterm_input_write(vt_, glyphs.data(), glyphs.size());
    return;
  }
  if (utf8_) {
    vterm_input_write(vt_, bytes, size);
    return;
  }
  // Each byte a character of ISO 8859-1, which has the same number in Unicode.
  std::string characters;
  // The cast keeps bytes from 0x80 up positive: 0xE9 becomes U+00E9, written as the two bytes C3
  // A9.
  for (std::size_t i = 0; i < size; ++i)
    platform::append_utf8(characters, static_cast<unsigned char>(bytes[i]));
  vterm_input_write(vt_, characters.data(), characters.size());
}

// Waits at most this long for the first output, then takes all that is ready. False means that
// nothing came, whether the program was silent or the terminal is closed.
bool PtySession::pump(Millis wait) {
  if (closed_) return false;
  pollfd in{master_, POLLIN, 0};
  if (::poll(&in, 1, static_cast<int>(wait.count())) <= 0) return false;
  bool came = false;
  char bytes[4096];
  for (;;) {
    ssize_t n = ::read(master_, bytes, sizeof bytes);
    if (n > 0) {
      take_output(bytes, static_cast<std::size_t>(n));
      came = true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || errno != EAGAIN) closed_ = true;  // EIO: every slave descriptor is closed
    break;
  }
  vterm_screen_flush_damage(screen_);
  return came;
}

bool PtySession::wait_until(const std::function<bool()>& done, Millis timeout) {
  auto deadline = Clock::now() + timeout;
  for (;;) {
    pump();
    if (done()) {
      // A condition that holds is tested again after a pause without output. At the deadline, or
      // once the terminal is closed, the last look decides.
      if (!pump(kFramePause) || closed_ || Clock::now() >= deadline) return done();
      continue;  // more came: look again
    }
    if (closed_ || Clock::now() >= deadline) return false;
    pump(std::min(kPumpSlice, left_until(deadline)));
  }
}

// Rows are joined by line breaks, so text that wraps at the window's edge is not found.
bool PtySession::wait_for_text(std::string_view text, Millis timeout) {
  return wait_until([&] { return screen_text().find(text) != std::string::npos; }, timeout);
}

// True once no output has come for quiet, or the terminal is closed. With quiet at 50 ms and
// output at 0 and 40 ms, it returns at about 90 ms. A timeout shorter than quiet can succeed only
// by the close.
bool PtySession::settle(Millis quiet, Millis timeout) {
  auto deadline = Clock::now() + timeout;
  auto last_output = Clock::now();
  while (Clock::now() < deadline) {
    if (pump(kPumpSlice)) last_output = Clock::now();
    if (closed_ || Clock::now() - last_output >= quiet) return true;
  }
  return false;
}

std::size_t PtySession::unread_output() const {
  int queued = 0;
  if (closed_ || ::ioctl(master_, FIONREAD, &queued) != 0) return 0;
  return static_cast<std::size_t>(queued);
}

// ---- the emulated screen ----

char32_t PtySession::cell(int row, int col) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell);
  // libvterm gives 0 for an empty cell; as a blank it keeps later columns in their place.
  // Combining marks after the first character are left out.
  return cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
}

// Trailing blanks are kept. A byte index equals the column only while all before it is ASCII:
// after an é in column 0, column 1 begins at byte 2.
std::string PtySession::row_text(int row) const {
  std::string text;
  for (int col = 0; col < cols_; ++col) text += utf8(cell(row, col));
  return text;
}

std::string PtySession::screen_text() const {
  std::string text;
  for (int row = 0; row < rows_; ++row) {
    if (row > 0) text += '\n';
    text += row_text(row);
  }
  return text;
}

Position PtySession::cursor() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return {pos.row, pos.col};
}

// ---- the program ----

void PtySession::signal(int number) {
  if (!reaped_) ::kill(program_, number);
}

std::optional<ExitStatus> PtySession::wait_exit(Millis timeout) {
  auto deadline = Clock::now() + timeout;
  int status = 0;
  while (!reaped_) {
    // Output is read while waiting, since a program blocked on a full terminal would never get to
    // its exit.
    pump(std::min(kPumpSlice, left_until(deadline)));
    pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      reaped_ = true;
      break;
    }
    if (Clock::now() >= deadline) return std::nullopt;
  }
  // What the program wrote just before its end may still be queued; it is drawn before the status
  // is returned.
  while (pump()) {
  }
  return exit_status(status);
}

// Leaves the output in the terminal, to see how a program ends when nobody reads it. A child
// already reaped gives nullopt.
std::optional<ExitStatus> PtySession::wait_exit_without_reading(Millis timeout) {
  auto deadline = Clock::now() + timeout;
  int status = 0;
  while (!reaped_) {
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      reaped_ = true;
      return exit_status(status);
    }
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(kPumpSlice);
  }
  return std::nullopt;
}

char PtySession::state() const {
  if (reaped_) return '?';
  std::ifstream stat("/proc/" + std::to_string(program_) + "/stat");
  std::string line;
  std::getline(stat, line);
  // pid (name) state ...: the name may hold blanks and parentheses, so from the last ')'.
  std::size_t close = line.rfind(')');
  // The state letter stands two places after the parenthesis: "42 (a) b) T 1" gives T, a stopped
  // process. A missing stat file leaves the line empty and gives '?'.
  return close == std::string::npos || close + 2 >= line.size() ? '?' : line[close + 2];
}

void PtySession::resize(int rows, int cols) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  ::ioctl(master_, TIOCSWINSZ, &size);
  // The row and column loops above rely on these matching the emulator's size. Output still unread
  // from before the resize is drawn at the new size.
  rows_ = rows;
  cols_ = cols;
  vterm_set_size(vt_, rows, cols);
}

termios PtySession::modes() const {
  termios modes{};
  ::tcgetattr(master_, &modes);
  return modes;
}

void PtySession::set_modes(const termios& modes) {
  ::tcsetattr(master_, TCSANOW, &modes);
}

// ---- helpers ----

bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

std::string describe_modes(const termios& modes) {
  // Room enough: four fields of 6 characters and up to 12 for a 32-bit octal number, with three
  // blanks, make 75.
  char text[120];
  std::snprintf(text, sizeof text, "iflag=%#o oflag=%#o cflag=%#o lflag=%#o", modes.c_iflag,
                modes.c_oflag, modes.c_cflag, modes.c_lflag);
  std::string described = text;
  described += " cc=";
  for (cc_t c : modes.c_cc) described += std::to_string(c) + ",";
  return described;
}

std::string utf8(char32_t ch) {
  std::string text;
  platform::append_utf8(text, ch);
  return text;
}

ScratchDirectory::ScratchDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "appgen-pty-XXXXXX").string();
  // mkdtemp replaces the six X in place, so pattern then holds the real path.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a directory");
  path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  // Errors are dropped, as an exception leaving a destructor would end the whole test run.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

// Names come in the order the directory yields them, which is unspecified; subdirectories are
// listed but not entered.
std::vector<std::string> ScratchDirectory::entries() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_))
    names.push_back(entry.path().filename().string());
  return names;
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string ScratchDirectory::contents(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace ptytest
