// appgen against a plain curses program with one field (field_reference), each in an 80x25
// pseudo-terminal as xterm-256color, started by turns in the same run and typed into key by key by
// turns so that both meet the same machine: time to the first full frame, key-to-echo latency
// above the kernel's own echo, bytes per echoed character, CPU and wakeups while waiting in a
// field, peak resident memory, and how soon a lone Esc is acted on. Prints both programs' figures,
// their ratio and the target. Run by hand; a release build gives the figures that matter.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/flow.h"
#include "bench/field_reference_screen.h"
#include "platform/charset/cp437.h"
#include "platform/console/console.h"
#include "platform/virtual/virtual_console.h"
#include "tools/pty/pty_session.h"

namespace {

using ptytest::Clock;
using ptytest::Millis;
using ptytest::Position;
using ptytest::PtySession;
using Micros = std::chrono::duration<double, std::micro>;

constexpr int kSessions = 5;      // per program: first frame, idle, typing, memory
constexpr int kFrameStarts = 45;  // further starts per program that time only the first frame
constexpr Millis kIdle{3000};
constexpr int kTypedRun = 20;  // characters typed into a field before they are erased again
constexpr int kRunsPerSession = 2;
constexpr int kEscPerSession = 4;

struct Samples {
  std::vector<double> values;

  void add(double value) { values.push_back(value); }
  std::size_t count() const { return values.size(); }
  std::optional<double> median() const {
    if (values.empty()) return std::nullopt;
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    std::size_t middle = sorted.size() / 2;
    return sorted.size() % 2 == 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
  }
  std::optional<double> mean() const {
    if (values.empty()) return std::nullopt;
    double sum = 0;
    for (double v : values) sum += v;
    return sum / static_cast<double>(values.size());
  }
};

struct Figures {
  Samples frame_ms;
  Samples frame_bytes;
  Samples echo_us;
  Samples echo_bytes;
  Samples idle_cpu_percent;
  Samples idle_wakeups_per_second;
  Samples peak_kib;
  Samples esc_ms;
};

// ---- the frames each program is expected to show first ----

struct Frame {
  std::vector<std::u32string> rows;
  Position cursor;
};

Frame appgen_welcome() {
  platform::VirtualConsole vc;
  platform::install(&vc);
  try {
    app::screen1();
  } catch (const platform::ScriptExhausted&) {
  }
  platform::install(nullptr);
  Frame frame;
  for (int r = 0; r < platform::Screen::kRows; ++r) {
    std::u32string row;
    for (int c = 0; c < platform::Screen::kCols; ++c)
      row += platform::cp437_glyph(vc.screen().cell(r, c).ch);
    frame.rows.push_back(row);
  }
  frame.cursor = {vc.screen().cursor_row(), vc.screen().cursor_col()};
  return frame;
}

Frame reference_screen() {
  Frame frame;
  for (const char* text : field_reference::kText) {
    std::u32string row(text, text + std::char_traits<char>::length(text));
    row.resize(platform::Screen::kCols, U' ');
    frame.rows.push_back(row);
  }
  frame.cursor = {field_reference::kFieldRow, field_reference::kFieldCol};
  return frame;
}

bool shows(const PtySession& s, const Frame& frame) {
  for (int r = 0; r < static_cast<int>(frame.rows.size()); ++r)
    for (int c = 0; c < static_cast<int>(frame.rows[r].size()); ++c)
      if (s.cell(r, c) != frame.rows[r][c]) return false;
  return s.cursor().row == frame.cursor.row && s.cursor().col == frame.cursor.col;
}

// ---- what /proc says about a program (every thread of it) ----

std::string proc_text(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::filesystem::path> threads(pid_t pid) {
  std::vector<std::filesystem::path> found;
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error))
    found.push_back(entry.path());
  return found;
}

long status_number(const std::string& status, const std::string& key) {
  std::istringstream lines(status);
  std::string line;
  while (std::getline(lines, line))
    if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
  return 0;
}

struct Usage {
  double cpu_ns = 0;  // time on the CPU, from the scheduler's own count
  long switches = 0;  // context switches, voluntary and not: one per wakeup of a sleeper
};

Usage usage(pid_t pid) {
  Usage total;
  for (const auto& thread : threads(pid)) {
    std::istringstream schedstat(proc_text(thread / "schedstat"));
    double ns = 0;
    schedstat >> ns;
    total.cpu_ns += ns;
    std::string status = proc_text(thread / "status");
    total.switches += status_number(status, "voluntary_ctxt_switches") +
                      status_number(status, "nonvoluntary_ctxt_switches");
  }
  return total;
}

long peak_resident_kib(pid_t pid) {
  return status_number(proc_text("/proc/" + std::to_string(pid) + "/status"), "VmHWM");
}

// ---- the measurements ----

std::optional<double> first_frame_ms(PtySession& s, const Frame& frame) {
  if (!s.wait_until([&] { return shows(s, frame); })) return std::nullopt;
  return Micros(s.last_output_at() - s.started()).count() / 1000.0;
}

void idle(PtySession& s, Figures& figures) {
  s.settle();
  Usage before = usage(s.pid());
  auto start = Clock::now();
  while (Clock::now() - start < kIdle) s.pump(Millis{100});
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  Usage after = usage(s.pid());
  figures.idle_cpu_percent.add(100.0 * (after.cpu_ns - before.cpu_ns) / 1e9 / seconds);
  figures.idle_wakeups_per_second.add(static_cast<double>(after.switches - before.switches) /
                                      seconds);
}

// One session typed into: its field starts under the cursor; each echo (the cell shows the
// character and the cursor has moved on) is timed and its bytes counted.
struct Typist {
  PtySession* session;
  Samples* echo_us;
  Samples* echo_bytes;
  int row = 0;
  int start_col = 0;
};

bool type_key(Typist& t, int i) {
  PtySession& s = *t.session;
  char c = static_cast<char>('a' + i % 26);
  std::size_t before = s.output().size();
  auto sent = Clock::now();
  s.send(std::string(1, c));
  if (!s.wait_until([&] {
        return s.cell(t.row, t.start_col + i) == static_cast<char32_t>(c) &&
               s.cursor().col == t.start_col + i + 1;
      }))
    return false;
  t.echo_us->add(Micros(s.last_output_at() - sent).count());
  s.settle(Millis{20});
  t.echo_bytes->add(static_cast<double>(s.output().size() - before));
  return true;
}

bool erase_typed(Typist& t) {
  for (int i = kTypedRun; i > 0; --i) {
    t.session->send("\x7f");
    if (!t.session->wait_until([&] { return t.session->cursor().col == t.start_col + i - 1; }))
      return false;
  }
  return true;
}

// Types a run of characters into every session, key by key and by turns (each key starting with
// another session), so that the echoes compared meet the machine in the same state; then erases
// them. False when an echo never came.
bool typing_by_turns(std::vector<Typist>& typists) {
  for (Typist& t : typists) {
    t.row = t.session->cursor().row;
    t.start_col = t.session->cursor().col;
  }
  const int count = static_cast<int>(typists.size());
  for (int i = 0; i < kTypedRun; ++i)
    for (int k = 0; k < count; ++k)
      if (!type_key(typists[(i + k) % count], i)) return false;
  for (Typist& t : typists)
    if (!erase_typed(t)) return false;
  return true;
}

// A lone Esc is settled by the key decoder's timeout; in the field it is typed as its glyph.
// From sending it to its echo, each one erased again.
bool lone_esc(PtySession& s, Figures& figures) {
  int row = s.cursor().row;
  int col = s.cursor().col;
  const char32_t glyph = platform::cp437_glyph(27);
  for (int n = 0; n < kEscPerSession; ++n) {
    auto sent = Clock::now();
    s.send("\x1b");
    if (!s.wait_until([&] { return s.cell(row, col) == glyph && s.cursor().col == col + 1; }))
      return false;
    figures.esc_ms.add(Micros(s.last_output_at() - sent).count() / 1000.0);
    s.send("\x7f");
    if (!s.wait_until([&] { return s.cursor().col == col; })) return false;
  }
  return true;
}

// One program under test: how it is started, what it shows first, and how it gets from there
// to the key wait of a field.
struct Subject {
  const char* name;
  ptytest::Program program;
  Frame first_frame;
  std::function<bool(PtySession&)> into_field;
  bool times_esc;  // the reference's Esc waits for curses' own ESCDELAY: not worth timing
};

ptytest::Program in_terminal(std::vector<std::string> argv) {
  // Both programs run under the same UTF-8 locale, whatever this environment names.
  return {.argv = std::move(argv), .env = {{"LC_ALL", "C.UTF-8"}}};
}

Subject appgen() {
  return {"appgen", in_terminal({APPGEN_EXECUTABLE}), appgen_welcome(),
          [](PtySession& s) {
            s.send("\r");
            return s.wait_for_text("BBS Name", Millis{3000});
          },
          true};
}

Subject reference() {
  return {"reference", in_terminal({FIELD_REFERENCE_EXECUTABLE}), reference_screen(),
          [](PtySession&) { return true; }, false};
}

// Each returns what did not happen, or nullptr when the run finished; the figures a run took
// before that are kept.
const char* frame_only(const Subject& subject, Figures& figures) {
  PtySession s(subject.program);
  std::optional<double> ms = first_frame_ms(s, subject.first_frame);
  if (!ms) return "the first frame never appeared";
  figures.frame_ms.add(*ms);
  return nullptr;
}

// Up to the key wait of the field: the first frame, its bytes, and the CPU and wakeups there.
const char* into_field(const Subject& subject, PtySession& s, Figures& figures) {
  std::optional<double> ms = first_frame_ms(s, subject.first_frame);
  if (!ms) return "the first frame never appeared";
  figures.frame_ms.add(*ms);
  s.settle();
  figures.frame_bytes.add(static_cast<double>(s.output().size()));
  if (!subject.into_field(s)) return "the field never appeared";
  idle(s, figures);
  return nullptr;
}

// A whole session of each program, with the kernel's own echo beside them (a pseudo-terminal in
// its cooked mode with cat reading it), all open at once so that their keys are typed by turns.
// `first` is the program started first. Says what did not happen.
void whole_sessions(const Subject (&subjects)[2], Figures (&figures)[2], Samples& raw, int first) {
  std::unique_ptr<PtySession> sessions[2];
  std::vector<Typist> typists;
  for (int k = 0; k < 2; ++k) {
    int which = (first + k) % 2;
    sessions[which] = std::make_unique<PtySession>(subjects[which].program);
    if (const char* missed = into_field(subjects[which], *sessions[which], figures[which])) {
      std::printf("%s: %s\n", subjects[which].name, missed);
      sessions[which].reset();
      continue;
    }
    typists.push_back({sessions[which].get(), &figures[which].echo_us, &figures[which].echo_bytes});
  }
  PtySession cat({.argv = {"/bin/cat"}});
  cat.settle(Millis{100});
  Samples raw_bytes;
  typists.push_back({&cat, &raw, &raw_bytes});
  for (int run = 0; run < kRunsPerSession; ++run)
    if (!typing_by_turns(typists)) {
      std::printf("typing: an echo never came\n");
      return;
    }
  for (int which = 0; which < 2; ++which) {
    if (!sessions[which]) continue;
    figures[which].peak_kib.add(static_cast<double>(peak_resident_kib(sessions[which]->pid())));
    if (subjects[which].times_esc && !lone_esc(*sessions[which], figures[which]))
      std::printf("%s: a lone Esc was never shown\n", subjects[which].name);
  }
}

// ---- the table ----

std::string number(std::optional<double> value, int decimals) {
  if (!value) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, *value);
  return text;
}

std::optional<double> ratio(std::optional<double> a, std::optional<double> b) {
  if (!a || !b || *b <= 0) return std::nullopt;
  return *a / *b;
}

std::optional<double> difference(std::optional<double> a, std::optional<double> b) {
  if (!a || !b) return std::nullopt;
  return *a - *b;
}

std::string verdict(std::optional<double> value, const std::function<bool(double)>& met) {
  if (!value) return "-";
  return met(*value) ? "PASS" : "MISS";
}

void row(const std::string& figure, const std::string& appgen, const std::string& reference,
         const std::string& ratio, const std::string& target, const std::string& result) {
  std::printf("%-48s %9s %9s %6s  %-10s %s\n", figure.c_str(), appgen.c_str(), reference.c_str(),
              ratio.c_str(), target.c_str(), result.c_str());
}

void print_table(const Figures& a, const Figures& r, const Samples& raw) {
  auto at_most = [](double limit) { return [limit](double v) { return v <= limit; }; };
  // A figure printed as 0.000 (or a count of 0) is nothing at all.
  auto nothing = [](double v) { return v < 0.0005; };

  std::printf("\n");
  row("figure", "appgen", "reference", "ratio", "target", "result");
  row("------------------------------------------------", "---------", "---------", "------",
      "----------", "------");

  auto frame_ratio = ratio(a.frame_ms.median(), r.frame_ms.median());
  row("first full frame, ms (median of " + std::to_string(a.frame_ms.count()) + ")",
      number(a.frame_ms.median(), 2), number(r.frame_ms.median(), 2), number(frame_ratio, 2),
      "<= 1.00", verdict(frame_ratio, at_most(1.0)));
  row("  bytes of the first frame", number(a.frame_bytes.median(), 0),
      number(r.frame_bytes.median(), 0), "", "", "");

  row("key to echo, us (median of " + std::to_string(a.echo_us.count()) + ")",
      number(a.echo_us.median(), 0), number(r.echo_us.median(), 0), "", "", "");
  row("  raw pty echo (cooked mode), us", number(raw.median(), 0), number(raw.median(), 0), "", "",
      "");
  auto a_above = difference(a.echo_us.median(), raw.median());
  auto r_above = difference(r.echo_us.median(), raw.median());
  auto echo_ratio = ratio(a_above, r_above);
  row("  key to echo above the raw pty echo, us", number(a_above, 0), number(r_above, 0),
      number(echo_ratio, 2), "<= 1.25", verdict(echo_ratio, at_most(1.25)));

  row("bytes per echoed character (mean)", number(a.echo_bytes.mean(), 2),
      number(r.echo_bytes.mean(), 2), "", "<= 1.0", verdict(a.echo_bytes.mean(), at_most(1.0)));

  auto memory_ratio = ratio(a.peak_kib.median(), r.peak_kib.median());
  row("peak resident memory (VmHWM), KiB", number(a.peak_kib.median(), 0),
      number(r.peak_kib.median(), 0), number(memory_ratio, 2), "<= 1.10",
      verdict(memory_ratio, at_most(1.10)));

  std::string idle_span = std::to_string(a.idle_cpu_percent.count()) + " x " +
                          std::to_string(kIdle.count() / 1000) + " s";
  row("idle CPU in a field, % (median of " + idle_span + ")",
      number(a.idle_cpu_percent.median(), 3), number(r.idle_cpu_percent.median(), 3), "", "0.000",
      verdict(a.idle_cpu_percent.median(), nothing));
  row("idle wakeups in a field, per s", number(a.idle_wakeups_per_second.median(), 1),
      number(r.idle_wakeups_per_second.median(), 1), "", "0",
      verdict(a.idle_wakeups_per_second.median(), nothing));

  row("lone Esc acted on in a field, ms (median of " + std::to_string(a.esc_ms.count()) + ")",
      number(a.esc_ms.median(), 1), "-", "", "", "");
}

}  // namespace

int main() {
  Subject subjects[] = {appgen(), reference()};
  Figures figures[2];
  std::printf(
      "appgen and field_reference in %dx%d pseudo-terminals (xterm-256color), by turns: %d "
      "sessions and %d further starts each\n",
      platform::Screen::kCols, platform::Screen::kRows, kSessions, kFrameStarts);
  if (const char* escdelay = std::getenv("ESCDELAY"))
    std::printf("note: ESCDELAY=%s is set and changes the Esc figure\n", escdelay);

  // By turns, each turn starting with another one, so that none always runs on a machine
  // warmed or loaded by the others.
  Samples raw;
  for (int turn = 0; turn < kSessions; ++turn) whole_sessions(subjects, figures, raw, turn);
  for (int turn = 0; turn < kFrameStarts; ++turn)
    for (int k = 0; k < 2; ++k) {
      int which = (turn + k) % 2;
      if (const char* missed = frame_only(subjects[which], figures[which]))
        std::printf("%s: %s\n", subjects[which].name, missed);
    }
  print_table(figures[0], figures[1], raw);
  return 0;
}
