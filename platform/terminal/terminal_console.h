// The console on a real terminal: the screen drawn by difference into the terminal's bytes,
// keystrokes decoded from the bytes it sends, the timer from a monotonic clock, the speaker as
// the terminal's bell. It speaks the terminal's language over a port (port.h), which carries the
// bytes: the process's terminal, a socket, pipes in the tests; open_console and open_console_on
// (terminal.cpp) give it one. A wait ends the run with TerminalSignal or QuitKeysTyped
// (platform/run/run.h); the port's hang-up ends it as SIGHUP does.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/tick_clock.h"
#include "platform/keys/key_wait.h"
#include "platform/keys/quit_keys.h"
#include "platform/run/run.h"
#include "platform/terminal/frame_writer.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/key_log.h"
#include "platform/terminal/key_queue.h"
#include "platform/terminal/output_encoding.h"
#include "platform/terminal/port.h"
#include "platform/terminal/terminal_charset.h"
#include "platform/terminal/terminal_session.h"
#include "platform/terminal/terminfo.h"

namespace platform {

// What the console speaks over its port besides terminfo's strings, and its clock.
struct WireOptions {
  std::function<std::chrono::nanoseconds()> clock;  // monotonic
  // xterm: its meta key, which by default sets the eighth bit of a character (Alt-a typed as
  // U+00E1), sends Esc before the key instead while the terminal is taken.
  bool meta_sends_escape = false;
  // The terminal is the Linux console, whose bell pitch and length can be set.
  bool linux_console = false;
  // The terminal's character set where it speaks no UTF-8; empty: UTF-8.
  std::shared_ptr<TerminalCharset> charset{};
  // What the screen's cells go out as (OutputEncoding::cp437 for a terminal with a PC's font);
  // empty: their glyphs in charset, or in UTF-8 where there is none.
  std::optional<OutputEncoding> encoding{};
  // The terminal sends code page 437: its typed bytes from 0x80 up are the letters they are there.
  bool cp437 = false;
  // The character set was named outright (APPGEN_CHARSET, --charset): a terminal that says it is
  // CTerm keeps it.
  bool charset_said = false;
  // Bytes the terminal sent before the console took it (keys typed while the start asked the
  // terminal a question), read before anything else.
  std::string typed_ahead{};
};

class TerminalConsole : public Console {
 public:
  using Millis = std::chrono::milliseconds;

  // How long the terminal has to read the bytes that restore it, and how long after the query
  // of the first frame went out its answer is waited for at most, if it has not come yet.
  static constexpr Millis kRestoreLimit{1000};
  static constexpr Millis kAnswerLimit{500};
  // How long a resize may go unseen where nothing tells of it.
  static constexpr Millis kSizeCheckLimit{250};

  // Takes the port's modes; the first flush takes the screen.
  TerminalConsole(std::unique_ptr<TerminalPort> port, WireOptions wire,
                  TerminalCapabilities capabilities, KeyDecoder decoder);
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  bool key_waiting() override;
  Keystroke read_key() override;
  std::uint16_t tick_count() override;
  // A tone that answers a key of a burst whose error tone has sounded is muted, and takes no
  // time: while it lasts, each read of the tick count is a tick on (key_queue.h).
  void speaker(std::uint32_t hz) override;
  void bell() override;

  // Sends what changed on the screen since the last frame.
  void flush();
  // Gives the terminal back as it was found: its screen, keypad and modes, the input not yet
  // read discarded. Bounded in time: a terminal that does not read the bytes within
  // kRestoreLimit gets its modes back all the same. Also done by the destructor.
  void restore();

 private:
  // ---- modes and the screen taken and given back ----
  void answer(SessionEvent event);
  void run(SessionStep step);
  void take_screen();
  std::string reset_bytes(bool pop_key_reports) const;
  void prepare_for_crash();
  void await_answer();
  bool give_back_in_time(bool pop_key_reports);

  // ---- output ----
  void compose_frame();
  void forget_front();
  NextFrame next_frame() const;
  bool send();
  bool too_small() const;
  int visible_rows() const;
  int visible_cols() const;

  // ---- input and waiting ----
  bool key_ready() const;
  void wait_for_input(Millis timeout);
  Millis until_escape_deadline(Millis limit) const;
  void read_terminal();
  void take_bytes(std::string_view read);
  void measure_in_band_size();
  void receive_keys(std::vector<Keystroke>& keys, Millis now);
  void answer_notes();
  void push_key_reports();
  void take_as_cterm();
  void receive_key(Keystroke key, Millis now);
  void refuse_key();
  [[noreturn]] void quit();
  [[noreturn]] void end_run_by(int signal);
  void release_stalled_input();
  void drop_stale_keys();
  void announce_dropped();
  Millis now() const;

  // ---- signals ----
  void collect_signals();
  void answer_signals();
  void redraw_at_new_size();
  void hold_keys_while_too_small();
  void measure_unsignalled_size();
  bool stop_can_be_continued() const;
  void stop(SessionEvent how);
  bool give_back_for_stop(SessionStep step);

  // ---- speaker ----
  void silence_linux_bell();

  std::unique_ptr<TerminalPort> port_;
  WireOptions wire_;
  TerminalCapabilities caps_;
  KeyDecoder decoder_;
  KeyLog key_log_;  // APPGEN_KEYLOG's trace of each read
  std::chrono::nanoseconds start_;
  TickClock tick_clock_;

  TerminalSession session_;
  bool key_reports_asked_ = false;
  Millis asked_at_{0};
  bool attributes_answered_ = false;  // the device attributes asked for with the query came
  bool cterm_ = false;                // the terminal said it is CTerm, and is in DoorWay mode
  PendingSignals pending_;
  bool stop_typed_ = false;

  TerminalSize size_;
  FrameWriter writer_;
  ShownScreen front_;  // what the terminal shows, visible_rows x visible_cols of it
  bool front_known_ = false;
  std::vector<Cell> notice_;  // on a terminal too small, what its last row shows instead
  std::uint64_t drawn_version_ = 0;
  bool drawn_ = false;
  std::string out_;

  QuitKeys quit_keys_;
  KeyWait key_wait_;
  KeyQueue keys_;
  bool tone_muted_ = false;
  std::uint64_t muted_ticks_ = 0;  // the ticks muted tones took, added to the tick count

  bool tone_pitch_set_ = false;
  bool linux_bell_sounding_ = false;
};

}  // namespace platform
