#include "platform/terminal/terminal_console.h"

#include <curses.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <utility>

#include "platform/cp437.h"

namespace platform {
namespace {

// Longest wait of one poll while the kit polls for the timer, and of the first polls for a key.
// While no key comes the polls for one grow longer, up to kLongestKeySlice: the idle hook still
// runs many times a second, and an idle form costs no measurable CPU. Input ends any poll at once.
constexpr std::chrono::milliseconds kPollSlice{5};
constexpr std::chrono::milliseconds kLongestKeySlice{100};
constexpr std::chrono::milliseconds kNoLimit{-1};

// The tick count advances once every 65536 periods of the timer.
constexpr std::uint64_t kPeriodsPerTick = 65536;

// The Linux console's bell: pitch in Hz and length in ms (it takes lengths below 2000 ms). A
// tone is started long and cut off when the speaker falls silent, because its length is known
// only then; a pitch of 0 stops a sounding bell.
constexpr unsigned kLongestLinuxBellMs = 1999;

void write_to_terminal(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void set_linux_bell(unsigned hz, unsigned ms) {
  char sequence[40];
  int n = std::snprintf(sequence, sizeof sequence, "\033[10;%u]\033[11;%u]", hz, ms);
  write_to_terminal({sequence, static_cast<std::size_t>(n)});
}

void put_glyph(int row, int col, std::uint8_t byte) {
  wchar_t text[2] = {static_cast<wchar_t>(cp437_glyph(byte)), L'\0'};
  cchar_t cell;
  setcchar(&cell, text, A_NORMAL, 0, nullptr);
  mvadd_wch(row, col, &cell);
}

}  // namespace

TerminalConsole::TerminalConsole(TerminalSignals& signals, KeyDecoder decoder, bool linux_console)
    : signals_(signals),
      decoder_(std::move(decoder)),
      linux_console_(linux_console),
      key_slice_(kPollSlice) {}

TerminalConsole::~TerminalConsole() {
  // Ended during a tone (a signal), the Linux console's bell would go on for up to two seconds.
  silence_linux_bell();
  // The Linux console's own bell pitch and length were changed for the tones: back to defaults.
  if (tone_pitch_set_) write_to_terminal("\033[10]\033[11]");
}

// ---- output ----

bool TerminalConsole::too_small() const {
  return LINES < Screen::kRows || COLS < Screen::kCols;
}

void TerminalConsole::flush() {
  if (drawn_ && screen().version() == drawn_version_) return;
  int rows = std::min(LINES, Screen::kRows);
  int cols = std::min(COLS, Screen::kCols);
  paint_cells(rows, cols);
  if (too_small()) show_size_notice();
  place_cursor(rows, cols);
  refresh();
  drawn_ = true;
  drawn_version_ = screen().version();
}

void TerminalConsole::paint_cells(int rows, int cols) {
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) put_glyph(r, c, screen().cell(r, c).ch);
}

void TerminalConsole::show_size_notice() {
  char notice[100];
  std::snprintf(notice, sizeof notice, "Enlarge the terminal to at least %dx%d (it is %dx%d).",
                Screen::kCols, Screen::kRows, COLS, LINES);
  mvaddnstr(LINES - 1, 0, notice, COLS);
  clrtoeol();
}

void TerminalConsole::place_cursor(int rows, int cols) {
  move(std::clamp(screen().cursor_row(), 0, rows - 1),
       std::clamp(screen().cursor_col(), 0, cols - 1));
}

// ---- input and waiting ----

bool TerminalConsole::key_waiting() {
  flush();
  if (keys_.empty()) {
    Millis slice = key_slice_;
    key_slice_ = std::min(slice * 2, kLongestKeySlice);
    wait_for_input(until_escape_deadline(slice));
  }
  return !keys_.empty();
}

Keystroke TerminalConsole::read_key() {
  while (keys_.empty()) {
    flush();
    wait_for_input(until_escape_deadline(kNoLimit));
  }
  Keystroke key = keys_.front();
  keys_.pop_front();
  return key;
}

TerminalConsole::Millis TerminalConsole::since_start() const {
  return std::chrono::duration_cast<Millis>(Clock::now() - start_);
}

// A lone Esc, or a sequence that stalled, must be settled by the decoder once its time is up,
// so a wait never lasts past that.
TerminalConsole::Millis TerminalConsole::until_escape_deadline(Millis limit) const {
  std::optional<Millis> deadline = decoder_.deadline();
  if (!deadline) return limit;
  Millis left = *deadline + Millis{1} - since_start();
  left = std::max(left, Millis{0});
  return limit < Millis{0} ? left : std::min(limit, left);
}

void TerminalConsole::wait_for_input(Millis timeout) {
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signals_.wake_fd(), POLLIN, 0}};
  int ready = ::poll(fds, 2, static_cast<int>(timeout.count()));
  if (ready < 0 && errno != EINTR)
    throw std::system_error(errno, std::generic_category(), "waiting for the terminal");
  if (ready < 0 || (fds[1].revents & POLLIN)) answer_signals();
  if (ready > 0 && (fds[0].revents & POLLIN))
    read_terminal();
  else if (ready > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)))
    throw TerminalSignal{SIGHUP};
  release_stalled_input();
}

void TerminalConsole::read_terminal() {
  char bytes[256];
  ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
  if (n <= 0) throw TerminalSignal{SIGHUP};  // the terminal is gone
  last_input_ = since_start();
  key_slice_ = kPollSlice;
  decoder_.feed({bytes, static_cast<std::size_t>(n)}, last_input_, decoded_);
  keys_.insert(keys_.end(), decoded_.begin(), decoded_.end());
  decoded_.clear();
}

void TerminalConsole::release_stalled_input() {
  if (!decoder_.pending()) return;
  decoder_.idle(since_start(), decoded_);
  keys_.insert(keys_.end(), decoded_.begin(), decoded_.end());
  decoded_.clear();
}

// ---- signals ----

void TerminalConsole::answer_signals() {
  PendingSignals pending = signals_.take();
  if (pending.terminate != 0) throw TerminalSignal{pending.terminate};
  if (pending.stop) suspend();
  if (pending.continued) reset_prog_mode();  // the shell may have put its own modes back
  if (pending.resized || pending.continued || pending.stop) take_new_size();
}

// Stopped from outside: the terminal goes back to the shell while the program is stopped.
void TerminalConsole::suspend() {
  silence_linux_bell();
  endwin();
  ::kill(::getpid(), SIGSTOP);
  reset_prog_mode();
  // endwin took the keypad out of its transmit mode, and only wgetch, which is not used, would
  // put it back.
  keypad(stdscr, TRUE);
}

void TerminalConsole::take_new_size() {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
    resizeterm(size.ws_row, size.ws_col);
  erase();
  clearok(curscr, TRUE);
  drawn_ = false;
}

// ---- timer ----

// Periods of the 1193180 Hz timer since the start, in whole numbers, so that no rounding of
// the clock moves a tick.
std::uint64_t TerminalConsole::timer_periods() const {
  auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start_);
  auto seconds = static_cast<std::uint64_t>(elapsed.count() / 1'000'000'000);
  auto nanoseconds = static_cast<std::uint64_t>(elapsed.count() % 1'000'000'000);
  return seconds * kTimerHz + nanoseconds * kTimerHz / 1'000'000'000;
}

std::uint64_t TerminalConsole::ticks_since_start() const {
  return timer_periods() / kPeriodsPerTick;
}

TerminalConsole::Millis TerminalConsole::until_next_tick() const {
  std::uint64_t periods = timer_periods();
  std::uint64_t left = kPeriodsPerTick - periods % kPeriodsPerTick;
  return Millis{static_cast<long>((left * 1000 + kTimerHz - 1) / kTimerHz)};
}

std::uint16_t TerminalConsole::tick_count() {
  flush();
  wait_for_input(std::min(kPollSlice, until_escape_deadline(until_next_tick())));
  return static_cast<std::uint16_t>(ticks_since_start());
}

// ---- speaker and bell ----

void TerminalConsole::speaker(std::uint32_t hz) {
  if (hz != 0) {
    if (linux_console_) {
      set_linux_bell(hz, kLongestLinuxBellMs);
      tone_pitch_set_ = true;
      linux_bell_sounding_ = true;
    }
    beep();
  } else {
    silence_linux_bell();
  }
}

void TerminalConsole::silence_linux_bell() {
  if (!linux_bell_sounding_) return;
  write_to_terminal("\033[10;0]\a");
  linux_bell_sounding_ = false;
  tone_pitch_set_ = true;  // a pitch of 0 now, until the defaults are put back
}

void TerminalConsole::bell() {
  if (tone_pitch_set_) {
    write_to_terminal("\033[10]\033[11]");
    tone_pitch_set_ = false;
  }
  beep();
}

}  // namespace platform
