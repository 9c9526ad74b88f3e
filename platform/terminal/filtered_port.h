// A port with a protocol layer (byte_filter.h) between it and the console: the console reads the
// bytes the terminal typed and writes its own, while the protocol's replies and escapes go to
// the port beneath. The protocol's replies go out as soon as they can, also while the console
// only waits for keys.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/terminal/byte_filter.h"
#include "platform/terminal/port.h"

namespace platform {

class FilteredPort : public TerminalPort {
 public:
  // The output is escaped at most kSlice bytes at a time, so that what the console takes back
  // of a write (a frame drawn anew) is never more than that late.
  static constexpr std::size_t kSlice = 1024;

  // window_reported: told of each window size the protocol reports (the port beneath's
  // set_size); empty: such reports are passed over.
  FilteredPort(std::unique_ptr<TerminalPort> beneath, std::shared_ptr<ByteFilter> filter,
               std::function<void(TerminalSize)> window_reported = {});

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
  WriteEnd send_owed(const WriteWait& wait);

  std::unique_ptr<TerminalPort> beneath_;
  std::shared_ptr<ByteFilter> filter_;
  std::function<void(TerminalSize)> window_reported_;
  // Bytes for the port beneath, in their order: the opening, replies, escaped output. Only what
  // went whole out of the filter is here, so a reply never splits an escape.
  std::string owed_;
  bool opened_ = false;
};

}  // namespace platform
