// The few POSIX file calls the platform core makes that Windows' C runtime names differently or
// lacks, so that the core builds there unchanged. Windows files have no permission bits for
// fchmod to set; fsync is the runtime's _commit; mkdtemp tries fresh names until one is made.
#pragma once

#include <io.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

inline int fchmod(int, int) {
  return 0;
}

inline int fsync(int fd) {
  return _commit(fd);
}

inline char* mkdtemp(char* pattern) {
  std::string text(pattern);
  if (text.size() < 6 || text.compare(text.size() - 6, 6, "XXXXXX") != 0) return nullptr;
  static std::mt19937 random{std::random_device{}()};
  constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    for (std::size_t i = text.size() - 6; i < text.size(); ++i)
      text[i] = kLetters[random() % (sizeof kLetters - 1)];
    std::error_code error;
    if (std::filesystem::create_directory(text, error)) {
      text.copy(pattern, text.size());
      return pattern;
    }
    if (error) return nullptr;
  }
  return nullptr;
}
