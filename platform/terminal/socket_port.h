// The console's connection over descriptors that are no terminal: a connected stream socket, or
// a pair of pipes. There are no modes to set, no SIGWINCH (that tells of the process's own
// terminal), no job control; the window has the size it was given until told another
// (set_size: a protocol's report of it). The output descriptor is made non-blocking while the
// console runs, its flags given back as found, by a crash too. The peer hanging up (end of
// file, a reset, a write refused) is a hang-up; a write to a peer gone never raises SIGPIPE.
#pragma once

#include "platform/terminal/port.h"

namespace platform {

class SocketPort : public TerminalPort {
 public:
  SocketPort(int input_fd, int output_fd, SignalSource& signals, TerminalSize size);
  SocketPort(const SocketPort&) = delete;
  SocketPort& operator=(const SocketPort&) = delete;

  // The window's size from now on; a size with no rows or columns is passed over.
  void set_size(TerminalSize size);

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
  int input_fd_;
  int output_fd_;
  SignalSource& signals_;
  TerminalSize size_;
  int found_flags_;  // the output descriptor's as found
  WriteCall write_call_;
};

}  // namespace platform
