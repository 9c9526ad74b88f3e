/*
 * Turns words into numbers and results into text for the kitdrive routines, and records tones.
 * listen_to_tones must run before the kit makes a sound. A routine takes tone_count before its kit
 * call and passes it to tones_since afterwards, which lists just the tones of that call.
 */
#include <charconv>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "platform/console/bios.h"
#include "platform/console/console.h"
#include "platform/console/tone.h"
#include "tests/kitdrive/routines.h"

namespace kitdrive {

int int_arg(const Args& args, std::size_t index, std::string_view name) {
  if (index >= args.size()) throw std::invalid_argument("missing " + std::string(name));
  const std::string& text = args[index];
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole word must be a number in int's range: from_chars stops at the x of "12x", and end
  // shows it.
  if (error != std::errc() || end != text.data() + text.size() || text.empty())
    throw std::invalid_argument(std::string(name) + " is not a number: \"" + text + "\"");
  return value;
}

std::string escape_text(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    // Without the cast a signed char E9h would be negative, and %02X would give FFFFFFE9 instead
    // of E9.
    auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"') {
      escaped += '\\';
      escaped += c;
    } else if (byte < 0x20 || byte > 0x7E) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      escaped += hex;
    } else {
      escaped += c;
    }
  }
  return escaped;
}

namespace {

std::vector<platform::Tone>& tones_heard() {
  static std::vector<platform::Tone> tones;
  return tones;
}

void hear_tone(const platform::Tone& tone) {
  tones_heard().push_back(tone);
}

}  // namespace

void listen_to_tones() {
  platform::bios::listen_to_tones(platform::console(), hear_tone);
}

// Gives the tones from index first on, as in " tones=500x4,500x2"; with none the text ends after
// the equals sign.
std::string tones_since(std::size_t first) {
  const auto& tones = tones_heard();
  std::string text = " tones=";
  for (std::size_t i = first; i < tones.size(); ++i) {
    if (i > first) text += ',';
    text += std::to_string(tones[i].hz) + "x" + std::to_string(tones[i].ticks);
  }
  return text;
}

std::size_t tone_count() {
  return tones_heard().size();
}

}  // namespace kitdrive
