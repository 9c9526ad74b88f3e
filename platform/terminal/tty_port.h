// The console's connection to a terminal device: the process's own terminal (or one it was given,
// such as a serial line), its modes set raw while the console runs and given back as found, also
// by a crash; resizes told by SIGWINCH where it is the controlling terminal; the program stopped
// and continued where job control can do it.
#pragma once

#include <termios.h>

#include <functional>
#include <optional>

#include "platform/terminal/port.h"

namespace platform {

struct TerminalLink {
  int input_fd = -1;   // the terminal's bytes; its modes are set while the console runs
  int output_fd = -1;  // non-blocking, or made so while the console holds the terminal (shared)
  // The descriptors are the shell's own (the terminal could not be opened anew): the output is
  // made non-blocking only while the terminal is taken, its flags put back whenever it is given
  // back, by a crash too.
  bool shared = false;
  std::function<TerminalSize()> measure;  // the size now: at start and on each resize
  // The terminal is the controlling one of the program's session, so SIGWINCH tells of each
  // resize. False where the program leads a session of its own without it (su -c, setsid): the
  // size is measured at every wait instead.
  bool resizes_signalled = true;
  // Whether a stop now could be continued (the process group has job control); empty: never.
  std::function<bool()> job_control{};
};

class TtyPort : public TerminalPort {
 public:
  TtyPort(TerminalLink link, SignalSource& signals);
  TtyPort(const TtyPort&) = delete;
  TtyPort& operator=(const TtyPort&) = delete;

  ReadEnd read(std::string& bytes) override;
  WriteEnd write(std::string_view& bytes, const WriteWait& wait) override;
  PortEvents wait(std::chrono::milliseconds timeout, bool signals) override;
  bool discard_output() override;
  PendingSignals collect_signals() override;
  TerminalSize measure() override;
  ResizeNews resize_news() const override;
  void take() override;
  void give_back() override;
  bool newline_returns() const override;
  void on_crash_give_back(std::string_view reset) override;
  void on_crash_leave_alone() override;
  bool stop_can_be_continued() override;
  void stop_process(const std::function<bool()>& still_wanted) override;

 private:
  TerminalLink link_;
  SignalSource& signals_;
  std::optional<termios> found_modes_;
  int found_flags_ = -1;  // the shared output descriptor's flags as found
};

}  // namespace platform
