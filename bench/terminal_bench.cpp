// Figures of appgen on an 80x25 pseudo-terminal, run by hand (a release build gives the figures
// that matter): time to the first full frame and its bytes, CPU while waiting for a key, bytes
// and latency of an echoed character, how soon a lone Esc is acted on, and peak memory.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/flow.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/virtual/virtual_console.h"
#include "tests/pty/pty_session.h"

namespace {

using ptytest::Clock;
using ptytest::Millis;
using ptytest::PtySession;
using Micros = std::chrono::duration<double, std::micro>;

constexpr int kFrameRuns = 20;
constexpr Millis kIdle{5000};
constexpr int kTypedCharacters = 200;
constexpr int kEscPresses = 20;

struct Figures {
  std::vector<double> samples;

  void add(double value) { samples.push_back(value); }
  double percentile(double p) {
    std::sort(samples.begin(), samples.end());
    auto at = static_cast<std::size_t>(p * static_cast<double>(samples.size() - 1) + 0.5);
    return samples[at];
  }
  double mean() const {
    double sum = 0;
    for (double v : samples) sum += v;
    return sum / static_cast<double>(samples.size());
  }
  double max() const { return *std::max_element(samples.begin(), samples.end()); }
};

ptytest::Program appgen() {
  return {.argv = {APPGEN_EXECUTABLE}};
}

platform::Screen welcome_screen() {
  platform::VirtualConsole vc;
  platform::install(&vc);
  try {
    app::screen1();
  } catch (const platform::ScriptExhausted&) {
  }
  platform::install(nullptr);
  return vc.screen();
}

bool shows(const PtySession& s, const platform::Screen& expected) {
  for (int r = 0; r < platform::Screen::kRows; ++r)
    for (int c = 0; c < platform::Screen::kCols; ++c)
      if (s.cell(r, c) != platform::cp437_glyph(expected.cell(r, c).ch)) return false;
  return s.cursor().row == expected.cursor_row() && s.cursor().col == expected.cursor_col();
}

// ---- what /proc says about the program ----

std::string proc_file(pid_t pid, const char* name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// CPU time the process has used, from the scheduler's own count (nanoseconds).
double cpu_seconds(pid_t pid) {
  std::istringstream schedstat(proc_file(pid, "schedstat"));
  double ns = 0;
  schedstat >> ns;
  return ns / 1e9;
}

// User and system time in clock ticks, as ps and top see them.
long cpu_ticks(pid_t pid) {
  std::string stat = proc_file(pid, "stat");
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  long utime = 0;
  long stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return utime + stime;
}

std::string status_line(pid_t pid, const std::string& key) {
  std::istringstream status(proc_file(pid, "status"));
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key + ":", 0) == 0) return line.substr(key.size() + 1);
  return "?";
}

// ---- the measurements ----

void first_frame() {
  platform::Screen expected = welcome_screen();
  Figures times;
  Figures bytes;
  for (int run = 0; run < kFrameRuns; ++run) {
    PtySession s(appgen());
    if (!s.wait_until([&] { return shows(s, expected); })) {
      std::printf("first frame: the welcome screen never appeared\n");
      return;
    }
    times.add(Micros(s.last_output_at() - s.started()).count() / 1000.0);
    s.settle();
    bytes.add(static_cast<double>(s.output().size()));
  }
  std::printf("first full frame (start to welcome screen, %d runs): median %.2f ms, max %.2f ms\n",
              kFrameRuns, times.percentile(0.5), times.max());
  std::printf("bytes of the first frame: %.0f\n", bytes.percentile(0.5));
}

void idle_cpu(PtySession& s, const char* where) {
  s.settle();
  double cpu_before = cpu_seconds(s.pid());
  long ticks_before = cpu_ticks(s.pid());
  std::size_t bytes_before = s.output().size();
  auto start = Clock::now();
  s.pump(kIdle);
  while (Clock::now() - start < kIdle) s.pump(Millis{100});
  double wall = std::chrono::duration<double>(Clock::now() - start).count();
  double cpu = cpu_seconds(s.pid()) - cpu_before;
  long ticks = cpu_ticks(s.pid()) - ticks_before;
  std::printf(
      "CPU idle for %.1f s %s: %.3f%% (%.2f ms on the CPU; %ld clock ticks); %zu bytes sent\n",
      wall, where, 100.0 * cpu / wall, cpu * 1000.0, ticks, s.output().size() - bytes_before);
}

// Types into the field under the cursor and waits for each echo: the cell shows the character
// and the cursor has moved on.
void typing(PtySession& s) {
  Figures latency;
  Figures bytes;
  int row = s.cursor().row;
  int start_col = s.cursor().col;
  constexpr int kRun = 20;  // characters typed before they are erased again
  while (static_cast<int>(latency.samples.size()) < kTypedCharacters) {
    for (int i = 0; i < kRun; ++i) {
      char c = static_cast<char>('a' + i % 26);
      std::size_t before = s.output().size();
      auto sent = Clock::now();
      s.send(std::string(1, c));
      if (!s.wait_until([&] {
            return s.cell(row, start_col + i) == static_cast<char32_t>(c) &&
                   s.cursor().col == start_col + i + 1;
          })) {
        std::printf("typing: no echo of '%c'\n", c);
        return;
      }
      latency.add(Micros(s.last_output_at() - sent).count() / 1000.0);
      s.settle(Millis{20});
      bytes.add(static_cast<double>(s.output().size() - before));
    }
    for (int i = kRun; i > 0; --i) {
      s.send("\x7f");
      s.wait_until([&] { return s.cursor().col == start_col + i - 1; });
    }
  }
  std::printf("bytes per echoed character (%zu typed): mean %.2f, max %.0f\n", bytes.samples.size(),
              bytes.mean(), bytes.max());
  std::printf("key to echo: median %.2f ms, p99 %.2f ms\n", latency.percentile(0.5),
              latency.percentile(0.99));
}

void form_figures() {
  PtySession s(appgen());
  platform::Screen expected = welcome_screen();
  if (!s.wait_until([&] { return shows(s, expected); })) {
    std::printf("the welcome screen never appeared\n");
    return;
  }
  idle_cpu(s, "at the welcome screen's key wait");
  s.send("\r");
  if (s.wait_for_text("BBS Name", Millis{3000})) {
    idle_cpu(s, "in the BBS Name field");
    typing(s);
  } else {
    std::printf("no entry field yet: CPU in a field and echo figures not measured\n");
  }
  std::printf("peak resident memory (VmHWM):%s\n", status_line(s.pid(), "VmHWM").c_str());
}

// A lone Esc is settled by its timeout: from sending it to its keystroke on kitdrive's screen.
void esc_latency() {
  PtySession s({.argv = {KITDRIVE_EXECUTABLE, "--hold", "keys", std::to_string(kEscPresses)}});
  s.wait_until([&] { return !s.output().empty(); });
  s.settle();
  Figures latency;
  for (int n = 1; n <= kEscPresses; ++n) {
    auto sent = Clock::now();
    s.send("\x1b");
    std::string prefix = std::to_string(n) + ": scan=1 char=27";
    bool shown = s.wait_until(
        [&] { return s.row_text(n - 1).rfind(prefix, 0) == 0 && s.cursor().row == n % 25; });
    if (!shown) {
      std::printf("Esc: keystroke %d never shown\n", n);
      return;
    }
    latency.add(Micros(s.last_output_at() - sent).count() / 1000.0);
    s.settle(Millis{30});
  }
  std::printf("Esc to action (%d presses): median %.2f ms, max %.2f ms\n", kEscPresses,
              latency.percentile(0.5), latency.max());
}

}  // namespace

int main() {
  first_frame();
  form_figures();
  esc_latency();
  return 0;
}
