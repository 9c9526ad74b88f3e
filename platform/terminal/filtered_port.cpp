#include "platform/terminal/filtered_port.h"

#include <algorithm>
#include <utility>

namespace platform {
namespace {

using Millis = std::chrono::milliseconds;

Millis since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<Millis>(std::chrono::steady_clock::now() - start);
}

// What is left of limit (negative: no limit) after spent.
Millis left_of(Millis limit, Millis spent) {
  return limit < Millis{0} ? limit : std::max(Millis{0}, limit - spent);
}

}  // namespace

FilteredPort::FilteredPort(std::unique_ptr<TerminalPort> beneath,
                           std::shared_ptr<ByteFilter> filter,
                           std::function<void(TerminalSize)> window_reported)
    : beneath_(std::move(beneath)),
      filter_(std::move(filter)),
      window_reported_(std::move(window_reported)) {}

WriteEnd FilteredPort::send_owed(const WriteWait& wait) {
  std::string_view left = owed_;
  WriteEnd end = beneath_->write(left, wait);
  owed_.erase(0, owed_.size() - left.size());
  return end;
}

// The replies go at once where there is room; what does not fit goes with the next write or
// wait. A peer gone while they go is a hang-up like any other.
ReadEnd FilteredPort::read(std::string& bytes) {
  std::string raw;
  if (ReadEnd end = beneath_->read(raw); end != ReadEnd::kRead) return end;
  FilteredInput in;
  filter_->incoming(raw, in);
  owed_ += in.replies;
  if (in.rows > 0 && in.cols > 0 && window_reported_) window_reported_({in.rows, in.cols});
  if (!owed_.empty() && send_owed({.limit = Millis{0}}) == WriteEnd::kFailed)
    return ReadEnd::kHungUp;
  bytes += in.data;
  return in.data.empty() ? ReadEnd::kNothing : ReadEnd::kRead;
}

WriteEnd FilteredPort::write(std::string_view& bytes, const WriteWait& wait) {
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    if (owed_.empty()) {
      if (bytes.empty()) return WriteEnd::kWritten;
      const std::string_view slice = bytes.substr(0, kSlice);
      filter_->outgoing(slice, owed_);
      bytes.remove_prefix(slice.size());
      continue;
    }
    WriteWait rest = wait;
    rest.limit = left_of(wait.limit, since(start));
    if (WriteEnd end = send_owed(rest); end != WriteEnd::kWritten) return end;
  }
}

// What is owed goes first, within the same wait; where the peer takes none of it in that time,
// the input that came meanwhile is still seen.
PortEvents FilteredPort::wait(Millis timeout, bool signals) {
  const auto start = std::chrono::steady_clock::now();
  if (!owed_.empty()) {
    switch (send_owed({.limit = timeout, .until_signal = signals, .until_input = true})) {
      case WriteEnd::kWritten:
        break;
      case WriteEnd::kWoken:
        return {.signalled = true};
      case WriteEnd::kInputCame:
        return {.input = true};
      case WriteEnd::kTimedOut:
        return beneath_->wait(Millis{0}, signals);
      case WriteEnd::kFailed:
        return {.hung_up = true};
    }
  }
  return beneath_->wait(left_of(timeout, since(start)), signals);
}

bool FilteredPort::discard_output() {
  if (!beneath_->discard_output()) return false;
  owed_.clear();
  return true;
}

PendingSignals FilteredPort::collect_signals() {
  return beneath_->collect_signals();
}

TerminalSize FilteredPort::measure() {
  return beneath_->measure();
}

ResizeNews FilteredPort::resize_news() const {
  return beneath_->resize_news();
}

// The protocol's opening goes out once, before the first frame.
void FilteredPort::take() {
  beneath_->take();
  if (opened_) return;
  opened_ = true;
  owed_.insert(0, filter_->opening());
}

void FilteredPort::give_back() {
  beneath_->give_back();
}

bool FilteredPort::newline_returns() const {
  return beneath_->newline_returns();
}

void FilteredPort::on_crash_give_back(std::string_view reset) {
  std::string escaped;
  filter_->outgoing(reset, escaped);
  beneath_->on_crash_give_back(escaped);
}

void FilteredPort::on_crash_leave_alone() {
  beneath_->on_crash_leave_alone();
}

bool FilteredPort::stop_can_be_continued() {
  return beneath_->stop_can_be_continued();
}

void FilteredPort::stop_process(const std::function<bool()>& still_wanted) {
  beneath_->stop_process(still_wanted);
}

}  // namespace platform
