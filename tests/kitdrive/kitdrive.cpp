// kitdrive: runs one kit routine on the real terminal so the kit can be tested end to end.
//   kitdrive [--at ROW COL] [--hold] ROUTINE ARG...
// The cursor starts at the 0-based ROW and COL; the routine gets the arguments as the kit's
// parameters in their order; --hold waits for one more key before the terminal is restored.
// Once it is, one line per call goes to standard output.
#include <cstdio>
#include <stdexcept>
#include <string_view>

#include "platform/console/console.h"
#include "platform/run/run.h"
#include "tests/kitdrive/routines.h"

namespace {

using kitdrive::Args;
using kitdrive::Lines;

struct Routine {
  std::string_view name;
  Lines (*run)(const Args&);
};

constexpr Routine kRoutines[] = {
    {"keys", kitdrive::run_keys},
    {"strcvt", kitdrive::run_strcvt},
    // The field readers' routines, one line each: get_chr, getcstr, getline, get_int.
    {"get_chr", kitdrive::run_get_chr},
    {"getcstr", kitdrive::run_getcstr},
    {"getline", kitdrive::run_getline},
    {"get_int", kitdrive::run_get_int},
};

constexpr int kBadUsage = 2;
constexpr int kCannotRunHere = 2;
constexpr int kLeftByQuitKeys = 130;

struct Invocation {
  int row = 0;
  int col = 0;
  bool hold = false;
  const Routine* routine = nullptr;
  Args args;
};

const Routine* find_routine(std::string_view name) {
  for (const Routine& routine : kRoutines)
    if (routine.name == name) return &routine;
  throw std::invalid_argument("no routine is named \"" + std::string(name) + "\"");
}

int position_arg(const Args& words, std::size_t index, std::string_view name, int limit) {
  int value = kitdrive::int_arg(words, index, name);
  if (value < 0 || value >= limit)
    throw std::invalid_argument(std::string(name) + " must be 0 to " + std::to_string(limit - 1));
  return value;
}

Invocation parse(const Args& words) {
  Invocation how;
  std::size_t i = 0;
  for (; i < words.size() && words[i].starts_with("--"); ++i) {
    if (words[i] == "--at") {
      how.row = position_arg(words, i + 1, "ROW", platform::Screen::kRows);
      how.col = position_arg(words, i + 2, "COL", platform::Screen::kCols);
      i += 2;
    } else if (words[i] == "--hold") {
      how.hold = true;
    } else {
      throw std::invalid_argument("unknown option " + words[i]);
    }
  }
  if (i == words.size()) throw std::invalid_argument("missing ROUTINE");
  how.routine = find_routine(words[i]);
  how.args.assign(words.begin() + static_cast<std::ptrdiff_t>(i) + 1, words.end());
  return how;
}

int drive(const Invocation& how, Lines& lines) {
  kitdrive::listen_to_tones();
  platform::console().screen().set_cursor(how.row, how.col);
  lines = how.routine->run(how.args);
  if (how.hold) platform::console().read_key();
  return 0;
}

int ending_of(const platform::RunOutcome& outcome) {
  using Ending = platform::RunOutcome::Ending;
  switch (outcome.ending) {
    case Ending::not_started:
      std::fprintf(stderr, "kitdrive: %s\n", outcome.problem.c_str());
      return kCannotRunHere;
    case Ending::signal:
      platform::end_by_signal(outcome.signal);
      return 128 + outcome.signal;
    case Ending::quit_keys:
      std::fputs("kitdrive: left by the quit keys\n", stderr);
      return kLeftByQuitKeys;
    case Ending::finished:
      break;
  }
  return outcome.status;
}

void print_usage() {
  std::fputs("usage: kitdrive [--at ROW COL] [--hold] ROUTINE ARG...\nroutines:", stderr);
  for (const Routine& routine : kRoutines)
    std::fprintf(stderr, " %.*s", static_cast<int>(routine.name.size()), routine.name.data());
  std::fputs("\n", stderr);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    Invocation how = parse(Args(argv + 1, argv + argc));
    Lines lines;
    int status =
        ending_of(platform::run(platform::open_console, [&] { return drive(how, lines); }));
    if (status != 0) return status;
    for (const std::string& line : lines) std::printf("%s\n", line.c_str());
    return 0;
  } catch (const std::invalid_argument& error) {
    std::fprintf(stderr, "kitdrive: %s\n", error.what());
    print_usage();
    return kBadUsage;
  }
}
