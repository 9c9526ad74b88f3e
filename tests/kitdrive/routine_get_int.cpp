#include "kit/get_int.h"
#include "tests/kitdrive/routines.h"

namespace kitdrive {

// VALUE (0 when left out) is the number the field starts from with CLEAR 0.
Lines run_get_int(const Args& args) {
  int width = int_arg(args, 0, "WIDTH");
  int clear = int_arg(args, 1, "CLEAR");
  int beep_sw = int_arg(args, 2, "BEEP_SW");
  int exitkey = int_arg(args, 3, "EXITKEY");
  int autoexit = int_arg(args, 4, "AUTOEXIT");
  int value = args.size() > 5 ? int_arg(args, 5, "VALUE") : 0;
  std::size_t first_tone = tone_count();
  int result = kit::get_int(width, &value, clear, beep_sw, exitkey, autoexit);
  return {"result=" + std::to_string(result) + " value=" + std::to_string(value) +
          tones_since(first_tone)};
}

}  // namespace kitdrive
