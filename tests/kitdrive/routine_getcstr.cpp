#include <vector>

#include "kit/getcstr.h"
#include "tests/kitdrive/routines.h"

namespace kitdrive {

// MAXLEN outside the field's range is passed on as it is, for the range error; the buffer then
// only needs its terminator.
Lines run_getcstr(const Args& args) {
  int maxlen = int_arg(args, 0, "MAXLEN");
  int exitmask = int_arg(args, 1, "EXITMASK");
  int endchar = int_arg(args, 2, "ENDCHAR");
  int beep_sw = int_arg(args, 3, "BEEP_SW");
  int erasekey = int_arg(args, 4, "ERASEKEY");
  int stay_sw = int_arg(args, 5, "STAY_SW");
  const bool in_range = maxlen >= 1 && maxlen <= 2000;
  std::vector<char> buffer(static_cast<std::size_t>(in_range ? maxlen : 0) + 1, '\0');
  std::size_t first_tone = tone_count();
  int result = kit::getcstr(maxlen, exitmask, endchar, beep_sw, erasekey, buffer.data(), stay_sw);
  return {"result=" + std::to_string(result) + " text=\"" + escape_text(buffer.data()) + "\"" +
          tones_since(first_tone)};
}

}  // namespace kitdrive
