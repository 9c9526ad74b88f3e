// A test with the virtual console installed.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/virtual/virtual_console.h"

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::install(&vc); }
  void TearDown() override { platform::install(nullptr); }

  // Characters [col, col + n) of 0-based row r.
  std::string text_at(int r, int col, int n) const { return vc.row(r).substr(col, n); }
  // Row r without the blanks at its end.
  std::string trimmed_row(int r) const;

  platform::VirtualConsole vc;
};

// For its lifetime, the directory of temporary files (TMPDIR; on Windows TMP) is a fresh one of
// its own, where a recovery file goes (platform::keep_in_recovery_file), so that none is left in
// the system's.
class RecoveryDirectory {
 public:
  RecoveryDirectory();
  ~RecoveryDirectory();
  RecoveryDirectory(const RecoveryDirectory&) = delete;
  RecoveryDirectory& operator=(const RecoveryDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The names of the files in it.
  std::vector<std::string> files() const;

 private:
  std::filesystem::path path_;
  std::optional<std::string> earlier_;
};

// The user and group "nobody", as which a test that needs an ordinary user runs when the tests
// run as root.
inline constexpr unsigned kOrdinaryId = 65534;

// Runs body in a child process as an ordinary user (as nobody when running as root, then also a
// member of the supplementary groups given; otherwise as the user running the tests) and gives
// its result, 0 to 254; -1 when the child could not become that user or did not end by itself.
int run_as_ordinary_user(const std::function<int()>& body,
                         const std::vector<unsigned>& supplementary_groups = {});

// When running as root, gives path to nobody, so that the ordinary user of run_as_ordinary_user
// owns it.
void give_to_ordinary_user(const std::filesystem::path& path);
