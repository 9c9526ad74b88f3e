#include "platform/terminal/terminal_console.h"

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <utility>

#include "platform/charset/cp437.h"
#include "platform/terminal/terminal_io.h"

namespace platform {
namespace {

using Millis = TerminalConsole::Millis;

constexpr Millis kNoLimit{-1};

// The Linux console's bell: pitch in Hz and length in ms (it takes lengths below 2000 ms). A
// tone is started long and cut off when the speaker falls silent, because its length is known
// only then; a pitch of 0 stops a sounding bell.
constexpr unsigned kLongestLinuxBellMs = 1999;
constexpr std::string_view kLinuxBellSilenced = "\033[10;0]\a";
constexpr std::string_view kLinuxBellDefaults = "\033[10]\033[11]";

// The terminal's own suspend and redraw keys.
constexpr Keystroke kCtrlZ{44, 26};
constexpr Keystroke kCtrlL{38, 12};

// The kitty keyboard protocol: its flags asked for (then the device attributes), the
// "disambiguate" flag pushed, and popped again.
constexpr std::string_view kAskKeyReports = "\033[?u\033[c";
constexpr std::string_view kPushKeyReports = "\033[>1u";
constexpr std::string_view kPopKeyReports = "\033[<u";

// xterm's metaSendsEscape (DECSET 1036): its setting saved (XTSAVE) and set, and given back
// (XTRESTORE).
constexpr std::string_view kMetaSendsEscape = "\033[?1036s\033[?1036h";
constexpr std::string_view kMetaAsFound = "\033[?1036r";

// CTerm's DoorWay mode (BANSI): every key a PC reports with no character is sent as NUL and its
// scan code; and off again.
constexpr std::string_view kDoorwayOn = "\033[=255h";
constexpr std::string_view kDoorwayOff = "\033[=255l";

std::string linux_bell(unsigned hz, unsigned ms) {
  char sequence[40];
  int n = std::snprintf(sequence, sizeof sequence, "\033[10;%u]\033[11;%u]", hz, ms);
  return {sequence, static_cast<std::size_t>(n)};
}

// The notice on a terminal too small for the form, in the longest wording its width shows whole.
std::string too_small_notice(TerminalSize size) {
  const std::string needed = size_text(Screen::kCols, Screen::kRows);
  const std::string now = size_text(size.cols, size.rows);
  const std::string wordings[] = {
      "Enlarge the terminal to at least " + needed + " (it is " + now + ").",
      "Enlarge to " + needed + " (it is " + now + ").",
      "Needs " + needed + ".",
  };
  for (const std::string& text : wordings)
    if (static_cast<int>(text.size()) <= size.cols) return text;
  return needed;
}

OutputEncoding output_encoding(const WireOptions& wire) {
  if (wire.encoding) return *wire.encoding;
  return wire.charset ? OutputEncoding::in(*wire.charset) : OutputEncoding::utf8();
}

}  // namespace

TerminalConsole::TerminalConsole(std::unique_ptr<TerminalPort> port, WireOptions wire,
                                 TerminalCapabilities capabilities, KeyDecoder decoder)
    : port_(std::move(port)),
      wire_(std::move(wire)),
      caps_(std::move(capabilities)),
      decoder_(std::move(decoder)),
      key_log_(KeyLog::from_environment([this](const std::string& line) { write_error(line); })),
      start_(wire_.clock()),
      tick_clock_(start_),
      size_(port_->measure()),
      writer_(caps_, output_encoding(wire_)) {
  decoder_.keep_sequences(key_log_.active());
  decoder_.read_cp437(wire_.cp437);
  hold_keys_while_too_small();
  answer(SessionEvent::kStart);
}

TerminalConsole::~TerminalConsole() {
  restore();
}

// ---- modes and the screen taken and given back ----

void TerminalConsole::answer(SessionEvent event) {
  run(session_.on(event));
}

// The steps in their order. Bytes that give the terminal back and are not written in time leave
// the rest of the step to the session's answer to that. Stops are stop()'s, which waits
// stopped in between.
void TerminalConsole::run(SessionStep step) {
  if (step.take_modes) port_->take();
  if (step.take_screen) take_screen();
  if (step.push_key_reports) push_key_reports();
  if (step.redraw) redraw_at_new_size();
  if (step.give_back && !give_back_in_time(step.pop_key_reports))
    step = session_.on(SessionEvent::kOutputBlocked);
  if (step.await_answer) await_answer();
  if (step.give_modes_back) port_->give_back();
  if (step.refuse_key) refuse_key();
  if (step.prepare_for_crash) prepare_for_crash();
}

// The first time, the terminal is asked whether it speaks the kitty keyboard protocol, and for
// its device attributes, which every terminal answers, so that a terminal that knows nothing of
// the first is not left with a query open. Nothing waits for the answers: the decoder swallows
// them whenever they come, and the first pushes the flag (answer_notes).
void TerminalConsole::take_screen() {
  out_ += caps_.enter_screen;
  out_ += caps_.keypad_on;
  if (wire_.meta_sends_escape) out_ += kMetaSendsEscape;
  if (cterm_) out_ += kDoorwayOn;
  out_ += caps_.normal_attributes;
  if (!key_reports_asked_) {
    out_ += kAskKeyReports;
    key_reports_asked_ = true;
    asked_at_ = now();
  }
  front_known_ = false;
}

// The bytes that give the terminal back its own screen and keypad, the cursor at the start of
// its last row, as the shell expects it.
std::string TerminalConsole::reset_bytes(bool pop_key_reports) const {
  std::string bytes = pop_key_reports ? std::string(kPopKeyReports) : std::string();
  if (cterm_) bytes += kDoorwayOff;
  if (wire_.meta_sends_escape) bytes += kMetaAsFound;
  bytes += caps_.normal_attributes;
  if (size_.rows > 0) bytes += caps_.move_to(size_.rows - 1, 0);
  bytes += caps_.cursor_shown;
  bytes += caps_.keypad_off;
  bytes += caps_.leave_screen;
  return bytes;
}

// A crash cannot know whether a Linux console's bell is sounding: it silences it and puts the
// defaults back in any case. A crash before the first frame gives back the modes alone.
void TerminalConsole::prepare_for_crash() {
  TerminalSession crashed = session_;
  SessionStep crash = crashed.on(SessionEvent::kCrash);
  if (!crash.give_modes_back) {
    port_->on_crash_leave_alone();
    return;
  }
  std::string bytes;
  if (crash.give_back) {
    if (wire_.linux_console)
      bytes = std::string(kLinuxBellSilenced) + std::string(kLinuxBellDefaults);
    bytes += reset_bytes(crash.pop_key_reports);
  }
  port_->on_crash_give_back(bytes);
}

void TerminalConsole::restore() {
  out_.clear();
  answer(SessionEvent::kWayOut);
}

// What gives the terminal back, within kRestoreLimit; false when it was not all written in time.
// A terminal that took none of it in that time has stopped reading (its queues full of frames):
// what it has not read yet is discarded and the bytes go out again, so that they reach it whole
// and the lines printed after them (the quit keys' line on standard error) do not wait for it.
// Where it took some, it is only slow, and what it read is left as it is.
bool TerminalConsole::give_back_in_time(bool pop_key_reports) {
  out_.clear();
  silence_linux_bell();
  if (tone_pitch_set_) out_ += kLinuxBellDefaults;
  out_ += reset_bytes(pop_key_reports);
  const WriteWait limit{.limit = kRestoreLimit};
  std::string_view bytes = out_;
  bool written = port_->write(bytes, limit) == WriteEnd::kWritten;
  if (!written && bytes.size() == out_.size() && port_->discard_output()) {
    bytes = out_;
    written = port_->write(bytes, limit) == WriteEnd::kWritten;
  }
  out_.clear();
  return written;
}

// The answer to the query, still on its way when the program ends soon after its first frame,
// would otherwise be the shell's input once the modes are back. A terminal that reads its input
// answers at once; the few reads bound the wait when keys keep coming instead. A terminal that
// never answers is waited for only until kAnswerLimit after the query went out.
void TerminalConsole::await_answer() {
  constexpr int kMostReads = 16;
  const Millis deadline = asked_at_ + kAnswerLimit;
  for (int reads = 0; key_reports_asked_ && !attributes_answered_ && reads < kMostReads; ++reads) {
    Millis left = deadline - now();
    if (left <= Millis{0} || !port_->wait(left, false).input) return;
    std::string bytes;
    if (port_->read(bytes) == ReadEnd::kHungUp) return;
    std::vector<Keystroke> keys;
    decoder_.feed(bytes, now(), keys);
    attributes_answered_ = decoder_.collect_notes().device_attributes_replies > 0;
  }
}

// ---- output ----

bool TerminalConsole::too_small() const {
  return size_.rows < Screen::kRows || size_.cols < Screen::kCols;
}

// On a terminal too small every row is drawn, so that the notice is on its last one.
int TerminalConsole::visible_rows() const {
  return too_small() ? std::max(size_.rows, 0) : std::min(size_.rows, Screen::kRows);
}

int TerminalConsole::visible_cols() const {
  return std::clamp(size_.cols, 0, Screen::kCols);
}

// Nothing goes out once the terminal is given back.
void TerminalConsole::flush() {
  for (;;) {
    answer(SessionEvent::kFrame);
    if (session_.state() != SessionState::kTaken) return;
    if (!drawn_ || screen().version() != drawn_version_) {
      compose_frame();
    }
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
  front_.newline_returns = port_->newline_returns();
  front_known_ = true;
  notice_.clear();
  if (!too_small()) return;
  const std::string text = too_small_notice(size_);
  notice_.assign(Screen::kCols, Cell{});
  for (std::size_t i = 0; i < text.size() && i < notice_.size(); ++i)
    notice_[i].ch = static_cast<std::uint8_t>(text[i]);
}

// On a terminal too small to show the form, its rows below the screen's are blank but for the
// notice on the last.
NextFrame TerminalConsole::next_frame() const {
  static const std::vector<Cell> kBlankRow(Screen::kCols);
  const int rows = visible_rows();
  NextFrame next;
  next.rows.assign(static_cast<std::size_t>(rows), kBlankRow.data());
  next.changed.assign(static_cast<std::size_t>(rows), RowSpan{});
  for (int r = 0; r < std::min(rows, Screen::kRows); ++r) {
    next.rows[r] = screen().row_cells(r);
    next.changed[r] = screen().changed(r);
  }
  if (!notice_.empty() && size_.rows - 1 < rows) next.rows[size_.rows - 1] = notice_.data();
  next.cursor_row = std::clamp(screen().cursor_row(), 0, std::max(0, visible_rows() - 1));
  next.cursor_col = std::clamp(screen().cursor_col(), 0, std::max(0, visible_cols() - 1));
  return next;
}

// Writes what is waiting, answering the signals and reading the keys that come meanwhile, so
// that the quit keys act though the terminal takes no output; the other keys wait, and the time
// output waits for room does not age them. False when the frame has to be drawn anew (the
// terminal was resized, redrawn, or given back and taken again): the rest of the old frame goes,
// and what answering them put in out_ (the terminal taken again) stays, to go out before the
// new frame.
bool TerminalConsole::send() {
  const Millis began = now();
  bool waited = false;
  bool whole = true;
  for (;;) {
    std::string_view left = out_;
    WriteEnd end = port_->write(left, {.until_signal = true, .until_input = true});
    if (end == WriteEnd::kWritten) break;
    if (end == WriteEnd::kFailed) end_run_by(SIGHUP);  // the terminal is gone
    if (!waited) keys_.pause(KeyQueue::Pause::kOutputWaits, began);
    waited = true;
    std::string rest(left);
    out_.clear();
    if (end == WriteEnd::kInputCame)
      read_terminal();
    else
      answer_signals();
    if (!front_known_ || session_.state() != SessionState::kTaken) {
      whole = false;
      break;
    }
    out_.insert(0, rest);
  }
  if (waited) keys_.resume(KeyQueue::Pause::kOutputWaits, now());
  if (whole) out_.clear();
  return whole;
}

// ---- input and waiting ----

Millis TerminalConsole::now() const {
  return std::chrono::duration_cast<Millis>(wire_.clock() - start_);
}

// Bytes are read in as they come, also while keys wait, so that each key is timed from when it
// came.
bool TerminalConsole::key_waiting() {
  flush();
  wait_for_input(Millis{0});
  drop_stale_keys();
  if (!key_ready()) {
    wait_for_input(until_escape_deadline(key_wait_.next()));
    drop_stale_keys();
  }
  flush();
  return key_ready();
}

Keystroke TerminalConsole::read_key() {
  wait_for_input(Millis{0});
  for (;;) {
    drop_stale_keys();
    flush();
    if (key_ready()) break;
    wait_for_input(until_escape_deadline(kNoLimit));
  }
  return keys_.pop();
}

// While the window is too small to show the form, keys wait for it: they would act on a screen
// no one sees.
bool TerminalConsole::key_ready() const {
  return !keys_.empty() && !too_small();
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

// Signals are answered before the bytes that came with them are read: a terminating one ends the
// run before the keys typed alongside it act.
void TerminalConsole::wait_for_input(Millis timeout) {
  if (!wire_.typed_ahead.empty()) take_bytes(std::exchange(wire_.typed_ahead, {}));
  const ResizeNews news = port_->resize_news();
  if (news == ResizeNews::kPolled)
    timeout = timeout < Millis{0} ? kSizeCheckLimit : std::min(timeout, kSizeCheckLimit);
  PortEvents events = port_->wait(timeout);
  if (events.error != 0)
    throw std::system_error(events.error, std::generic_category(), "waiting for the terminal");
  if (events.signalled) answer_signals();
  if (news != ResizeNews::kSignalled) measure_unsignalled_size();
  if (events.input)
    read_terminal();
  else if (events.hung_up)
    end_run_by(SIGHUP);
  release_stalled_input();
}

void TerminalConsole::read_terminal() {
  std::string read;
  ReadEnd end = port_->read(read);
  if (end == ReadEnd::kHungUp) end_run_by(SIGHUP);  // the terminal is gone
  measure_in_band_size();
  if (end == ReadEnd::kNothing) return;
  take_bytes(read);
}

void TerminalConsole::take_bytes(std::string_view read) {
  Millis at = now();
  keys_.bytes_read(at);
  key_wait_.key_came();
  std::vector<Keystroke> keys;
  std::string_view typed = read;
  std::string decoded;
  if (wire_.charset) {
    decoded = wire_.charset->decode(typed);
    typed = decoded;
  }
  decoder_.feed(typed, at, keys);
  key_log_.record_read(at, read, keys, decoder_.notes());
  receive_keys(keys, at);
}

// A window size that came with the bytes just read is drawn for before the keys read with it act.
void TerminalConsole::measure_in_band_size() {
  if (port_->resize_news() == ResizeNews::kInBand) measure_unsignalled_size();
}

void TerminalConsole::release_stalled_input() {
  if (!decoder_.pending()) return;
  std::vector<Keystroke> keys;
  Millis at = now();
  decoder_.idle(at, keys);
  key_log_.record_settled(at, keys, decoder_.notes());
  receive_keys(keys, at);
}

void TerminalConsole::receive_keys(std::vector<Keystroke>& keys, Millis at) {
  answer_notes();
  for (Keystroke key : keys) receive_key(key, at);
  if (stop_typed_) {
    stop_typed_ = false;
    stop(SessionEvent::kStopKey);
  }
}

// A character typed that the screen cannot hold is refused with a bell, once in a burst. A
// terminal that answered the keyboard protocol query reports its keys unambiguously once asked
// to.
void TerminalConsole::answer_notes() {
  DecoderNotes notes = decoder_.collect_notes();
  if (notes.device_attributes_replies > 0) attributes_answered_ = true;
  if (notes.cterm_replies > 0 && !cterm_) take_as_cterm();
  if (notes.refused_characters > 0 && keys_.refusal_sounds()) out_ += caps_.bell_sound;
  if (notes.keyboard_flags_replies > 0) answer(SessionEvent::kKeyReportsKnown);
}

// A terminal that says it is CTerm (SyncTERM and those built on it) is one whatever TERM said:
// drawn on as an ANSI-BBS terminal and its keys read as SyncTERM sends them, in code page 437 with
// CTerm's pictures of the control bytes unless a character set was named, and in DoorWay mode, so
// that every key with no character comes as its scan code. The terminal is given back with the
// strings of its own entry, and its whole screen drawn anew.
void TerminalConsole::take_as_cterm() {
  cterm_ = true;
  Terminfo entry = ansi_bbs_entry();
  entry.capabilities.leave_screen = caps_.leave_screen;
  entry.capabilities.keypad_off = caps_.keypad_off;
  entry.capabilities.cursor_shown = caps_.cursor_shown;
  caps_ = std::move(entry.capabilities);
  decoder_.add_terminal_keys(entry.keys);
  decoder_.read_doorway(true);
  if (!wire_.charset_said) {
    wire_.charset = nullptr;
    wire_.cp437 = true;
    wire_.encoding = OutputEncoding::cp437(OutputEncoding::ControlPictures::kShown);
    decoder_.read_cp437(true);
  }
  writer_ = FrameWriter(caps_, output_encoding(wire_));
  out_ += kDoorwayOn;
  front_known_ = false;
  drawn_ = false;
  prepare_for_crash();
}

void TerminalConsole::push_key_reports() {
  out_ += kPushKeyReports;
}

// The terminal's quit, suspend and redraw keys act at once, wherever they come in the typeahead,
// also while the window is too small for the form; every other key waits its turn.
void TerminalConsole::receive_key(Keystroke key, Millis at) {
  if (quit_keys_.quits(key, at)) quit();
  if (key == kCtrlZ) {
    stop_typed_ = true;
    return;
  }
  if (key == kCtrlL) {
    answer(SessionEvent::kRedraw);
    return;
  }
  keys_.push(key, at);
  announce_dropped();
}

// As a refused key sounds.
void TerminalConsole::refuse_key() {
  bell();
}

void TerminalConsole::quit() {
  answer(SessionEvent::kQuitKeys);
  throw QuitKeysTyped{};
}

void TerminalConsole::end_run_by(int signal) {
  answer(SessionEvent::kSignal);
  throw TerminalSignal{signal};
}

void TerminalConsole::drop_stale_keys() {
  keys_.drop_stale(now());
  announce_dropped();
}

// Each burst of keys dropped rings the bell once.
void TerminalConsole::announce_dropped() {
  if (keys_.collect_drop_announcement()) out_ += caps_.bell_sound;
}

// ---- signals ----

// A continue cancels a stop that came before it.
void TerminalConsole::collect_signals() {
  PendingSignals came = port_->collect_signals();
  if (pending_.terminate == 0) pending_.terminate = came.terminate;
  pending_.resized = pending_.resized || came.resized;
  pending_.continued = pending_.continued || came.continued;
  if (came.continued) pending_.stop = false;
  if (came.stop) pending_.stop = true;
}

void TerminalConsole::answer_signals() {
  collect_signals();
  if (pending_.terminate != 0) end_run_by(pending_.terminate);
  if (pending_.stop) stop(SessionEvent::kStopSignal);
  if (pending_.continued)
    answer(SessionEvent::kContinue);
  else if (pending_.resized)
    answer(SessionEvent::kResize);
  pending_.resized = false;
  pending_.continued = false;
}

bool TerminalConsole::stop_can_be_continued() const {
  return port_->stop_can_be_continued();
}

// Stopped: the terminal goes back to the shell while the program is stopped, and is taken again
// (modes, screen, the whole frame) when it continues. A stop that nothing could continue is
// refused, as the kernel discards SIGTSTP for an orphaned process group.
void TerminalConsole::stop(SessionEvent how) {
  pending_.stop = false;
  SessionStep step = session_.on(how, stop_can_be_continued());
  if (!step.stop_process) {
    run(step);
    return;
  }
  // The continue, and a resize while stopped, are answered by one new frame; a stop that came
  // after the continue stops the program again first.
  while (step.stop_process) {
    if (give_back_for_stop(step))
      port_->stop_process([this] {
        collect_signals();
        return pending_.stop;
      });
    collect_signals();
    if (pending_.terminate != 0) end_run_by(pending_.terminate);
    step = pending_.stop ? session_.on(SessionEvent::kStopSignal, stop_can_be_continued())
                         : SessionStep{};
    pending_ = {};
  }
  run(session_.on(SessionEvent::kContinue));
}

// Gives the terminal back as the step says; false when a continue came meanwhile, which cancels
// the stop.
bool TerminalConsole::give_back_for_stop(SessionStep step) {
  out_.clear();
  if (step.give_back) {
    silence_linux_bell();
    if (tone_pitch_set_) {
      out_ += kLinuxBellDefaults;
      tone_pitch_set_ = false;
    }
    out_ += reset_bytes(step.pop_key_reports);
  }
  pending_.stop = true;
  std::string_view left = out_;
  const Millis deadline = now() + kRestoreLimit;
  while (!left.empty()) {
    const Millis limit = std::max(Millis{0}, deadline - now());
    WriteEnd end = port_->write(left, {.limit = limit, .until_signal = true});
    if (end == WriteEnd::kTimedOut) step = session_.on(SessionEvent::kOutputBlocked);
    if (end != WriteEnd::kWoken) break;
    collect_signals();
    if (pending_.terminate != 0) end_run_by(pending_.terminate);
    if (!pending_.stop) break;
  }
  // What did not go out goes before the bytes that take the terminal again, so that the terminal
  // sees itself given back whole, the key protocol's pop included.
  out_.erase(0, out_.size() - left.size());
  if (step.give_modes_back) port_->give_back();
  if (step.prepare_for_crash) prepare_for_crash();
  return pending_.stop;
}

// A size that differs from the one drawn for is answered as SIGWINCH would be.
void TerminalConsole::measure_unsignalled_size() {
  TerminalSize size = port_->measure();
  if (size.rows != size_.rows || size.cols != size_.cols) answer(SessionEvent::kResize);
}

void TerminalConsole::redraw_at_new_size() {
  TerminalSize size = port_->measure();
  if (size.rows > 0 && size.cols > 0) size_ = size;
  hold_keys_while_too_small();
  front_known_ = false;
  drawn_ = false;
}

// The time the window is too small for the form does not age the keys that wait for it.
void TerminalConsole::hold_keys_while_too_small() {
  if (too_small())
    keys_.pause(KeyQueue::Pause::kWindowTooSmall, now());
  else
    keys_.resume(KeyQueue::Pause::kWindowTooSmall, now());
}

// ---- timer ----

std::uint16_t TerminalConsole::tick_count() {
  flush();
  if (tone_muted_) {
    wait_for_input(Millis{0});
    ++muted_ticks_;
  } else {
    wait_for_input(until_escape_deadline(tick_clock_.tick_wait(wire_.clock())));
  }
  return static_cast<std::uint16_t>(tick_clock_.ticks(wire_.clock()) + muted_ticks_);
}

// ---- speaker and bell ----

void TerminalConsole::speaker(std::uint32_t hz) {
  if (hz != 0) {
    tone_muted_ = !keys_.tone_starts(now());
    if (tone_muted_) return;
    if (wire_.linux_console) {
      out_ += linux_bell(hz, kLongestLinuxBellMs);
      tone_pitch_set_ = true;
      linux_bell_sounding_ = true;
    }
    out_ += caps_.bell_sound;
  } else {
    keys_.tone_ends(now());
    tone_muted_ = false;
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
