#include "platform/virtual/virtual_console.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>

namespace platform {
namespace {

[[noreturn]] void throw_script_exhausted() {
  throw ScriptExhausted("the program waits for a key, but the script holds no more keys");
}

}  // namespace

VirtualConsole::VirtualConsole() {
  std::string pattern = (std::filesystem::temp_directory_path() / "appgen-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("cannot create a test directory");
  dir_ = pattern;
}

VirtualConsole::~VirtualConsole() {
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

VirtualConsole& VirtualConsole::key(Keystroke k) {
  script_.push_back({k, pending_pause_});
  pending_pause_ = 0;
  return *this;
}

VirtualConsole& VirtualConsole::type(std::string_view text) {
  for (char c : text) key(char_key(static_cast<std::uint8_t>(c)));
  return *this;
}

VirtualConsole& VirtualConsole::press(std::string_view names) {
  std::istringstream in{std::string(names)};
  std::string name;
  while (in >> name) {
    auto k = key_by_name(name);
    if (!k) throw std::invalid_argument("no key is named " + name);
    key(*k);
  }
  return *this;
}

VirtualConsole& VirtualConsole::pause(int polls) {
  pending_pause_ += polls;
  return *this;
}

std::size_t VirtualConsole::keys_left() const {
  return script_.size();
}

bool VirtualConsole::key_waiting() {
  ++key_polls_;
  advance_time();
  if (script_.empty()) throw_script_exhausted();
  Item& next = script_.front();
  if (next.polls_before > 0) {
    --next.polls_before;
    return false;
  }
  return true;
}

// A read that waits for the key sees the pause before it pass as timer time, one read's worth
// for each poll the pause stands for.
Keystroke VirtualConsole::read_key() {
  if (script_.empty()) throw_script_exhausted();
  time_ += static_cast<std::uint64_t>(script_.front().polls_before);
  Keystroke k = script_.front().key;
  script_.pop_front();
  return k;
}

// Time moves on after the read, so a read right after the speaker is switched on sees the
// tick in which it was switched on, as on a machine where the two are microseconds apart.
std::uint16_t VirtualConsole::tick_count() {
  std::uint16_t now = ticks_now();
  advance_time();
  return now;
}

void VirtualConsole::set_tick_count(std::uint16_t ticks) {
  tick_base_ = static_cast<std::uint16_t>(ticks - time_ / kReadsPerTick);
}

void VirtualConsole::speaker(std::uint32_t hz) {
  const std::uint64_t tick = time_ / kReadsPerTick;
  if (tone_hz_ != 0) tones_.push_back({tone_hz_, static_cast<std::uint32_t>(tick - tone_start_)});
  tone_hz_ = hz;
  tone_start_ = tick;
}

// File names are UTF-8, as the application file's name on disk is; Windows would otherwise read
// a narrow name in its ANSI code page.
std::string VirtualConsole::file_contents(const std::string& name, bool* exists) const {
  std::ifstream in(dir_ / std::u8string(name.begin(), name.end()), std::ios::binary);
  if (exists) *exists = static_cast<bool>(in);
  std::ostringstream out;
  out << in.rdbuf();
  return in ? out.str() : std::string();
}

std::vector<std::string> VirtualConsole::files() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    std::u8string name = entry.path().filename().u8string();
    names.emplace_back(name.begin(), name.end());
  }
  return names;
}

}  // namespace platform
