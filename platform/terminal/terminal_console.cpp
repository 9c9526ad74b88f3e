#include "platform/terminal/terminal_console.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <utility>

#include "platform/cp437.h"
#include "platform/terminal/terminal_io.h"

namespace platform {
namespace {

using Millis = TerminalConsole::Millis;

// Longest wait of one poll while the kit polls for the timer, and of the first polls for a key.
// While no key comes the polls of key_waiting grow longer, up to kLongestKeySlice: an idle hook
// still runs many times a second, and costs no measurable CPU. Input ends any poll at once.
constexpr Millis kPollSlice{5};
constexpr Millis kLongestKeySlice{100};
constexpr Millis kNoLimit{-1};

// The tick count advances once every 65536 periods of the timer.
constexpr std::uint64_t kPeriodsPerTick = 65536;

// The Linux console's bell: pitch in Hz and length in ms (it takes lengths below 2000 ms). A
// tone is started long and cut off when the speaker falls silent, because its length is known
// only then; a pitch of 0 stops a sounding bell.
constexpr unsigned kLongestLinuxBellMs = 1999;
constexpr std::string_view kLinuxBellSilenced = "\033[10;0]\a";
constexpr std::string_view kLinuxBellDefaults = "\033[10]\033[11]";

// The terminal's own quit and suspend keys; a second Ctrl-C within kQuitPair quits too.
constexpr Keystroke kCtrlBackslash{43, 28};
constexpr Keystroke kCtrlC{46, 3};
constexpr Keystroke kCtrlZ{44, 26};
constexpr Millis kQuitPair{1000};

// The kitty keyboard protocol: its flags asked for (then the device attributes), the
// "disambiguate" flag pushed, and popped again.
constexpr std::string_view kAskKeyReports = "\033[?u\033[c";
constexpr std::string_view kPushKeyReports = "\033[>1u";
constexpr std::string_view kPopKeyReports = "\033[<u";

std::string linux_bell(unsigned hz, unsigned ms) {
  char sequence[40];
  int n = std::snprintf(sequence, sizeof sequence, "\033[10;%u]\033[11;%u]", hz, ms);
  return {sequence, static_cast<std::size_t>(n)};
}

// Every key arrives as bytes: no signal keys, no flow control, no carriage-return translation
// (Enter must stay 13, Ctrl-J 10), eight bits.
termios raw_modes(termios modes) {
  modes.c_iflag &= ~(ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP | BRKINT | PARMRK | INPCK);
  modes.c_lflag &= ~(ISIG | ICANON | ECHO | IEXTEN);
  modes.c_cflag = (modes.c_cflag & ~CSIZE) | CS8;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  return modes;
}

}  // namespace

TerminalConsole::TerminalConsole(TerminalLink link, SignalSource& signals,
                                 TerminalCapabilities capabilities, KeyDecoder decoder,
                                 bool linux_console)
    : link_(std::move(link)),
      signals_(signals),
      caps_(std::move(capabilities)),
      decoder_(std::move(decoder)),
      linux_console_(linux_console),
      start_(link_.clock()),
      size_(link_.measure()),
      key_slice_(kPollSlice) {
  termios found{};
  if (::tcgetattr(link_.input_fd, &found) == 0) found_modes_ = found;
  take_modes();
}

TerminalConsole::~TerminalConsole() {
  restore();
}

// ---- modes and the screen taken and given back ----

// A crash before the first frame gives back the modes alone: the screen is not taken yet.
void TerminalConsole::take_modes() {
  if (!found_modes_) return;
  if (!screen_taken_) prepare_crash_restore(link_.output_fd, *found_modes_, {});
  termios raw = raw_modes(*found_modes_);
  ::tcsetattr(link_.input_fd, TCSANOW, &raw);
}

// At once, not after the output drained: a terminal that takes no output would hold it up.
void TerminalConsole::give_modes_back() {
  if (found_modes_) ::tcsetattr(link_.input_fd, TCSANOW, &*found_modes_);
  ::tcflush(link_.input_fd, TCIFLUSH);
}

// The first time, the terminal is asked whether it speaks the kitty keyboard protocol, and for
// its device attributes, which every terminal answers, so that a terminal that knows nothing of
// the first is not left with a query open. Nothing waits for the answers: the decoder swallows
// them whenever they come, and the first pushes the flag (take_notes).
void TerminalConsole::take_screen() {
  out_ += caps_.enter_screen;
  out_ += caps_.keypad_on;
  out_ += caps_.normal_attributes;
  if (!key_reports_asked_) {
    out_ += kAskKeyReports;
    key_reports_asked_ = true;
  }
  screen_taken_ = true;
  front_known_ = false;
  if (key_reports_known_)
    push_key_reports();
  else
    prepare_for_crash();
}

// The bytes that give the terminal back its own screen and keypad, the cursor at the start of
// its last row, as the shell expects it.
std::string TerminalConsole::reset_bytes() const {
  std::string bytes = key_reports_pushed_ ? std::string(kPopKeyReports) : std::string();
  bytes += caps_.normal_attributes;
  if (size_.rows > 0) bytes += caps_.move_to(size_.rows - 1, 0);
  bytes += caps_.cursor_shown;
  bytes += caps_.keypad_off;
  bytes += caps_.leave_screen;
  return bytes;
}

// A crash cannot know whether a Linux console's bell is sounding: it silences it and puts the
// defaults back in any case.
void TerminalConsole::prepare_for_crash() {
  if (!found_modes_) return;
  std::string bytes;
  if (linux_console_) bytes = std::string(kLinuxBellSilenced) + std::string(kLinuxBellDefaults);
  bytes += reset_bytes();
  prepare_crash_restore(link_.output_fd, *found_modes_, bytes);
}

void TerminalConsole::restore() {
  if (restored_) return;
  restored_ = true;
  forget_crash_restore();
  out_.clear();
  if (screen_taken_) {
    silence_linux_bell();
    if (tone_pitch_set_) out_ += kLinuxBellDefaults;
    out_ += reset_bytes();
    std::string_view bytes = out_;
    if (write_all(link_.output_fd, bytes, -1, static_cast<int>(kRestoreLimit.count())) ==
        WriteEnd::kWritten)
      await_answer();
    out_.clear();
    screen_taken_ = false;
    key_reports_pushed_ = false;
  }
  give_modes_back();
}

// The answer to the query, still on its way when the program ends soon after its first frame,
// would otherwise be the shell's input once the modes are back. A terminal that reads its input
// answers at once; the few reads bound the wait when keys keep coming instead.
void TerminalConsole::await_answer() {
  constexpr int kMostReads = 16;
  const Millis deadline = now() + kAnswerLimit;
  for (int reads = 0; key_reports_asked_ && !attributes_answered_ && reads < kMostReads; ++reads) {
    Millis left = deadline - now();
    pollfd input{link_.input_fd, POLLIN, 0};
    if (left <= Millis{0} || ::poll(&input, 1, static_cast<int>(left.count())) <= 0) return;
    char bytes[4096];
    ssize_t n = ::read(link_.input_fd, bytes, sizeof bytes);
    if (n <= 0) return;
    std::vector<Keystroke> keys;
    decoder_.feed({bytes, static_cast<std::size_t>(n)}, now(), keys);
    attributes_answered_ = decoder_.take_notes().device_attributes_replies > 0;
  }
}

// ---- output ----

bool TerminalConsole::too_small() const {
  return size_.rows < Screen::kRows || size_.cols < Screen::kCols;
}

int TerminalConsole::visible_rows() const {
  return std::clamp(size_.rows, 0, Screen::kRows);
}

int TerminalConsole::visible_cols() const {
  return std::clamp(size_.cols, 0, Screen::kCols);
}

void TerminalConsole::flush() {
  for (;;) {
    if (!screen_taken_) take_screen();
    if (!drawn_ || screen().version() != drawn_version_) compose_frame();
    if (send()) return;
  }
}

// What changed on the screen since the last frame, written by difference.
void TerminalConsole::compose_frame() {
  if (!front_known_) forget_front();
  writer_.write(front_, next_frame(), out_);
  screen().forget_changes();
  drawn_ = true;
  drawn_version_ = screen().version();
}

// Nothing is known of what the terminal shows; on one too small, a notice covers its last row.
void TerminalConsole::forget_front() {
  front_.forget(size_.rows, size_.cols, visible_rows(), visible_cols());
  // The console leaves the output modes as it found them.
  front_.newline_returns =
      found_modes_ && (found_modes_->c_oflag & OPOST) != 0 && (found_modes_->c_oflag & ONLCR) != 0;
  front_known_ = true;
  notice_.clear();
  if (!too_small()) return;
  char text[100];
  std::snprintf(text, sizeof text, "Enlarge the terminal to at least %dx%d (it is %dx%d).",
                Screen::kCols, Screen::kRows, size_.cols, size_.rows);
  notice_.assign(Screen::kCols, Cell{});
  for (std::size_t i = 0; text[i] != '\0' && i < notice_.size(); ++i)
    notice_[i].ch = static_cast<std::uint8_t>(text[i]);
}

NextFrame TerminalConsole::next_frame() const {
  NextFrame next;
  for (int r = 0; r < visible_rows(); ++r) {
    next.rows[r] = screen().row_cells(r);
    next.changed[r] = screen().changed(r);
  }
  if (!notice_.empty() && size_.rows - 1 < visible_rows())
    next.rows[size_.rows - 1] = notice_.data();
  next.cursor_row = std::clamp(screen().cursor_row(), 0, std::max(0, visible_rows() - 1));
  next.cursor_col = std::clamp(screen().cursor_col(), 0, std::max(0, visible_cols() - 1));
  return next;
}

// Writes what is waiting, answering the signals that come meanwhile. False when the frame has to
// be drawn anew (the terminal was resized, or given back and taken again): the rest of the old
// frame goes, and what answering the signals put in out_ (the terminal taken again) stays, to go
// out before the new frame.
bool TerminalConsole::send() {
  for (;;) {
    std::string_view left = out_;
    WriteEnd end = write_all(link_.output_fd, left, signals_.wake_fd(), -1);
    if (end == WriteEnd::kWritten) break;
    if (end == WriteEnd::kFailed) throw TerminalSignal{SIGHUP};  // the terminal is gone
    std::string rest(left);
    out_.clear();
    answer_signals();
    if (!front_known_ || !screen_taken_) return false;
    out_.insert(0, rest);
  }
  out_.clear();
  return true;
}

// ---- input and waiting ----

Millis TerminalConsole::now() const {
  return std::chrono::duration_cast<Millis>(link_.clock() - start_);
}

// Bytes are taken in as they come, also while keys wait, so that each key is timed from when it
// came.
bool TerminalConsole::key_waiting() {
  flush();
  wait_for_input(Millis{0});
  drop_stale_keys();
  if (keys_.empty()) {
    Millis slice = key_slice_;
    key_slice_ = std::min(slice * 2, kLongestKeySlice);
    wait_for_input(until_escape_deadline(slice));
    drop_stale_keys();
  }
  flush();
  return !keys_.empty();
}

Keystroke TerminalConsole::read_key() {
  wait_for_input(Millis{0});
  for (;;) {
    drop_stale_keys();
    flush();
    if (!keys_.empty()) break;
    wait_for_input(until_escape_deadline(kNoLimit));
  }
  Keystroke key = keys_.front().key;
  keys_.pop_front();
  return key;
}

// A lone Esc, or a sequence that stalled, must be settled by the decoder once its time is up,
// so a wait never lasts past that.
Millis TerminalConsole::until_escape_deadline(Millis limit) const {
  std::optional<Millis> deadline = decoder_.deadline();
  if (!deadline) return limit;
  Millis left = *deadline + Millis{1} - now();
  left = std::max(left, Millis{0});
  return limit < Millis{0} ? left : std::min(limit, left);
}

void TerminalConsole::wait_for_input(Millis timeout) {
  pollfd fds[2] = {{link_.input_fd, POLLIN, 0}, {signals_.wake_fd(), POLLIN, 0}};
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
  char bytes[4096];
  ssize_t n = ::read(link_.input_fd, bytes, sizeof bytes);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
  if (n <= 0) throw TerminalSignal{SIGHUP};  // the terminal is gone
  Millis at = now();
  if (at - last_read_ >= kBurstGap) ++burst_;
  last_read_ = at;
  key_slice_ = kPollSlice;
  std::vector<Keystroke> keys;
  decoder_.feed({bytes, static_cast<std::size_t>(n)}, at, keys);
  take_keys(keys, at);
}

void TerminalConsole::release_stalled_input() {
  if (!decoder_.pending()) return;
  std::vector<Keystroke> keys;
  Millis at = now();
  decoder_.idle(at, keys);
  take_keys(keys, at);
}

void TerminalConsole::take_keys(std::vector<Keystroke>& keys, Millis at) {
  take_notes();
  for (Keystroke key : keys) take_key(key, at);
  if (stop_typed_) {
    stop_typed_ = false;
    suspend();
  }
}

// A character typed that the screen cannot hold is refused with a bell. A terminal that answered
// the keyboard protocol query reports its keys unambiguously once asked to.
void TerminalConsole::take_notes() {
  DecoderNotes notes = decoder_.take_notes();
  if (notes.device_attributes_replies > 0) attributes_answered_ = true;
  for (int i = 0; i < notes.refused_characters; ++i) out_ += caps_.bell_sound;
  if (notes.keyboard_flags_replies > 0 && !key_reports_known_) {
    key_reports_known_ = true;
    push_key_reports();
  }
}

void TerminalConsole::push_key_reports() {
  out_ += kPushKeyReports;
  key_reports_pushed_ = true;
  prepare_for_crash();
}

// The terminal's quit and suspend keys act at once, wherever they come in the typeahead.
void TerminalConsole::take_key(Keystroke key, Millis at) {
  if (key == kCtrlBackslash) throw QuitKeysTyped{};
  if (key == kCtrlZ) {
    stop_typed_ = true;
    return;
  }
  if (key == kCtrlC) {
    if (last_ctrl_c_ && at - *last_ctrl_c_ <= kQuitPair) throw QuitKeysTyped{};
    last_ctrl_c_ = at;
  }
  queue_key(key, at);
}

void TerminalConsole::queue_key(Keystroke key, Millis at) {
  if (dropped_burst_ == burst_) return;
  if (keys_.size() >= kMostKeysWaiting) {
    announce_dropped(burst_);
    return;
  }
  keys_.push_back({key, at, burst_});
}

// Typeahead that waited too long (a paste into a field that refuses most of it, each refusal a
// tone) goes, with the rest of its burst, so that a key typed after it takes effect soon.
void TerminalConsole::drop_stale_keys() {
  Millis at = now();
  while (!keys_.empty() && at - keys_.front().arrived > kStaleAfter) {
    std::uint64_t burst = keys_.front().burst;
    while (!keys_.empty() && keys_.front().burst == burst) keys_.pop_front();
    announce_dropped(burst);
  }
}

void TerminalConsole::announce_dropped(std::uint64_t burst) {
  if (dropped_burst_ == burst) return;
  dropped_burst_ = burst;
  out_ += caps_.bell_sound;
}

// ---- signals ----

// A continue cancels a stop that came before it.
void TerminalConsole::collect_signals() {
  PendingSignals taken = signals_.take();
  if (pending_.terminate == 0) pending_.terminate = taken.terminate;
  pending_.resized = pending_.resized || taken.resized;
  pending_.continued = pending_.continued || taken.continued;
  if (taken.continued) pending_.stop = false;
  if (taken.stop) pending_.stop = true;
}

void TerminalConsole::answer_signals() {
  collect_signals();
  if (pending_.terminate != 0) throw TerminalSignal{pending_.terminate};
  if (pending_.stop) suspend();
  // Stopped from outside (SIGSTOP), the shell may have put its own modes back meanwhile.
  if (pending_.continued) take_modes();
  if (pending_.resized || pending_.continued) take_new_size();
  pending_.resized = false;
  pending_.continued = false;
}

// Stopped: the terminal goes back to the shell while the program is stopped, and is taken again
// (modes, screen, the whole frame) when it continues.
void TerminalConsole::suspend() {
  // The continue, and a resize while stopped, are answered by one new frame; a stop that came
  // after the continue stops the program again first.
  do {
    if (leave_for_stop()) stop_unless_continued();
    collect_signals();
    if (pending_.terminate != 0) throw TerminalSignal{pending_.terminate};
    pending_ = {.stop = pending_.stop};
  } while (pending_.stop);
  take_modes();
  take_screen();
  take_new_size();
}

// Gives the terminal back, as restore does; false when a continue came meanwhile, which cancels
// the stop.
bool TerminalConsole::leave_for_stop() {
  out_.clear();
  silence_linux_bell();
  if (tone_pitch_set_) {
    out_ += kLinuxBellDefaults;
    tone_pitch_set_ = false;
  }
  if (screen_taken_) out_ += reset_bytes();
  screen_taken_ = false;
  key_reports_pushed_ = false;
  pending_.stop = true;
  std::string_view left = out_;
  const Millis deadline = now() + kRestoreLimit;
  while (!left.empty()) {
    int limit = static_cast<int>(std::max(Millis{0}, deadline - now()).count());
    if (write_all(link_.output_fd, left, signals_.wake_fd(), limit) != WriteEnd::kWoken) break;
    collect_signals();
    if (pending_.terminate != 0) throw TerminalSignal{pending_.terminate};
    if (!pending_.stop) break;
  }
  // What did not go out goes before the bytes that take the terminal again, so that the terminal
  // sees itself given back whole, the key protocol's pop included.
  out_.erase(0, out_.size() - left.size());
  give_modes_back();
  return pending_.stop;
}

// With the job-control signals held off, so that a continue that came by now is seen before the
// stop.
void TerminalConsole::stop_unless_continued() {
  sigset_t held;
  sigset_t before;
  sigemptyset(&held);
  sigaddset(&held, SIGCONT);
  sigaddset(&held, SIGTSTP);
  ::sigprocmask(SIG_BLOCK, &held, &before);
  collect_signals();
  if (pending_.stop) ::kill(::getpid(), SIGSTOP);
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

void TerminalConsole::take_new_size() {
  TerminalSize size = link_.measure();
  if (size.rows > 0 && size.cols > 0) size_ = size;
  front_known_ = false;
  drawn_ = false;
  prepare_for_crash();
}

// ---- timer ----

// Periods of the 1193180 Hz timer since the start, in whole numbers, so that no rounding of
// the clock moves a tick.
std::uint64_t TerminalConsole::timer_periods() const {
  auto elapsed = link_.clock() - start_;
  auto seconds = static_cast<std::uint64_t>(elapsed.count() / 1'000'000'000);
  auto nanoseconds = static_cast<std::uint64_t>(elapsed.count() % 1'000'000'000);
  return seconds * kTimerHz + nanoseconds * kTimerHz / 1'000'000'000;
}

std::uint64_t TerminalConsole::ticks_since_start() const {
  return timer_periods() / kPeriodsPerTick;
}

Millis TerminalConsole::until_next_tick() const {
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
      out_ += linux_bell(hz, kLongestLinuxBellMs);
      tone_pitch_set_ = true;
      linux_bell_sounding_ = true;
    }
    out_ += caps_.bell_sound;
  } else {
    silence_linux_bell();
  }
}

void TerminalConsole::silence_linux_bell() {
  if (!linux_bell_sounding_) return;
  out_ += kLinuxBellSilenced;
  linux_bell_sounding_ = false;
  tone_pitch_set_ = true;  // a pitch of 0 now, until the defaults are put back
}

void TerminalConsole::bell() {
  if (tone_pitch_set_) {
    out_ += kLinuxBellDefaults;
    tone_pitch_set_ = false;
  }
  out_ += caps_.bell_sound;
}

}  // namespace platform
