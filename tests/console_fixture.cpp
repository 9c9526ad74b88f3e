/*
 * Reads rows of the virtual console for tests and redirects the directory of temporary files for
 * the lifetime of a RecoveryDirectory. The constructor notes the variable's earlier value, makes a
 * private directory and points the variable at it; the destructor undoes both. The variable
 * belongs to the whole process, so objects whose lifetimes overlap must end in reverse order.
 */
#include "tests/console_fixture.h"

#include <stdlib.h>

#include <cstdlib>
#include <random>
#include <stdexcept>

std::string ConsoleTest::trimmed_row(int r) const {
  std::string row = vc.row(r);
  // In a blank row nothing is found and npos + 1 wraps to 0, so the whole row is erased.
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

namespace {

// Where the system's code looks for the directory of temporary files.
#ifdef _WIN32
constexpr const char* kTemporaryDirectoryVariable = "TMP";
void set_variable(const char* name, const char* value) {
  ::_putenv_s(name, value);
}
void unset_variable(const char* name) {
  ::_putenv_s(name, "");
}
// Windows has no mkdtemp: a name nobody holds yet, made with create_directory, which fails
// for a name that exists.
std::filesystem::path make_private_directory(const std::filesystem::path& under) {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path path = under / ("appgen-kept-" + std::to_string(random()));
    // false means that the name is taken, so another number is tried; other errors throw.
    if (std::filesystem::create_directory(path)) return path;
  }
  throw std::runtime_error("cannot create a directory in " + under.string());
}
#else
constexpr const char* kTemporaryDirectoryVariable = "TMPDIR";
void set_variable(const char* name, const char* value) {
  ::setenv(name, value, 1);
}
void unset_variable(const char* name) {
  ::unsetenv(name);
}
std::filesystem::path make_private_directory(const std::filesystem::path& under) {
  std::string pattern = (under / "appgen-kept-XXXXXX").string();
  // mkdtemp writes the final name over the Xs in pattern, which is then returned as the path.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create " + pattern);
  return pattern;
}
#endif

}  // namespace

RecoveryDirectory::RecoveryDirectory() {
  if (const char* earlier = std::getenv(kTemporaryDirectoryVariable)) earlier_ = earlier;
  // This must precede set_variable, since temp_directory_path reads the same variable.
  path_ = make_private_directory(std::filesystem::temp_directory_path());
  set_variable(kTemporaryDirectoryVariable, path_.string().c_str());
}

RecoveryDirectory::~RecoveryDirectory() {
  if (earlier_)
    set_variable(kTemporaryDirectoryVariable, earlier_->c_str());
  else
    unset_variable(kTemporaryDirectoryVariable);
  // The overload with an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> RecoveryDirectory::files() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_))
    names.push_back(entry.path().filename().string());
  return names;
}
