#include <stdexcept>

#include "kit/keys.h"
#include "tests/kitdrive/routines.h"

namespace kitdrive {

// One line per keystroke, with the beep of a rejected one.
Lines run_get_chr(const Args& args) {
  int mode = int_arg(args, 0, "MODE");
  int count = int_arg(args, 1, "COUNT");
  if (count < 0) throw std::invalid_argument("COUNT must not be negative");
  Lines lines;
  for (int i = 0; i < count; ++i) {
    std::size_t first_tone = tone_count();
    int code = kit::get_chr(mode);
    lines.push_back("result=" + std::to_string(code) + tones_since(first_tone));
  }
  return lines;
}

}  // namespace kitdrive
