// The console on a real terminal: the screen drawn by difference into the terminal's bytes,
// keystrokes decoded from the bytes it sends, the timer from a monotonic clock, the speaker as
// the terminal's bell. It is given its terminal (two descriptors, a clock, a way to measure the
// size) so that it runs over pipes as well; open_console (terminal.cpp) gives it the real one. A
// wait ends the run with TerminalSignal or QuitKeysTyped (platform/run/run.h).
#pragma once

#include <termios.h>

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
#include "platform/terminal/terminal_charset.h"
#include "platform/terminal/terminal_session.h"
#include "platform/terminal/terminal_signals.h"
#include "platform/terminal/terminfo.h"

namespace platform {

struct TerminalSize {
  int rows = 0;
  int cols = 0;
};

struct TerminalLink {
  int input_fd = -1;   // the terminal's bytes; its modes are set while the console runs
  int output_fd = -1;  // non-blocking, or made so while the console holds the terminal (shared)
  // The descriptors are the shell's own (the terminal could not be opened anew): the output is
  // made non-blocking only while the terminal is taken, its flags put back whenever it is given
  // back, by a crash too.
  bool shared = false;
  // xterm: its meta key, which by default sets the eighth bit of a character (Alt-a typed as
  // U+00E1), sends Esc before the key instead while the terminal is taken.
  bool meta_sends_escape = false;
  std::function<std::chrono::nanoseconds()> clock;  // monotonic
  std::function<TerminalSize()> measure;            // the size now: at start and on each resize
  // The terminal is the controlling one of the program's session, so SIGWINCH tells of each
  // resize. False where the program leads a session of its own without it (su -c, setsid): the
  // size is measured at every wait instead, a wait for a key lasting at most kSizeCheckLimit.
  bool resizes_signalled = true;
  // Whether a stop now could be continued (the process group has job control); empty: never.
  std::function<bool()> job_control{};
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
  // How long a resize may go unseen where no SIGWINCH tells of it.
  static constexpr Millis kSizeCheckLimit{250};

  // linux_console: the terminal is the Linux console, whose bell pitch and length can be set.
  // Sets the terminal's modes; the first flush takes the screen.
  TerminalConsole(TerminalLink link, SignalSource& signals, TerminalCapabilities capabilities,
                  KeyDecoder decoder, bool linux_console);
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
  void take_modes();
  void give_modes_back();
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
  void stop_unless_continued();

  // ---- speaker ----
  void silence_linux_bell();

  TerminalLink link_;
  SignalSource& signals_;
  TerminalCapabilities caps_;
  KeyDecoder decoder_;
  KeyLog key_log_;  // APPGEN_KEYLOG's trace of each read
  bool linux_console_;
  std::chrono::nanoseconds start_;
  TickClock tick_clock_;

  TerminalSession session_;
  std::optional<termios> found_modes_;
  int found_flags_ = -1;  // the shared output descriptor's flags as found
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
