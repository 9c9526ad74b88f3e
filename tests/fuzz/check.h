// The fuzz targets' invariants: a broken one ends the run with a message and a description of
// the run, and libFuzzer keeps the input that broke it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace fuzz {

// Prints what the current run was made of, for the report of a broken invariant.
inline std::function<void()>& run_description() {
  static std::function<void()> describe;
  return describe;
}

// With APPGEN_FUZZ_DESCRIBE set in the environment every run is described, to read what an
// input does.
inline void describe_when_asked() {
  if (std::getenv("APPGEN_FUZZ_DESCRIBE") != nullptr && run_description()) run_description()();
}

inline void check(bool holds, const char* invariant) {
  if (holds) return;
  std::fprintf(stderr, "invariant broken: %s\n", invariant);
  if (run_description()) run_description()();
  std::abort();
}

}  // namespace fuzz
