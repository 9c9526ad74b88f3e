/*
 * Runs the kit's getline on a buffer that already holds TEXT and reports the result, the text left
 * in the buffer and the tones of the call.
 */
#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "kit/getline.h"
#include "tests/kitdrive/routines.h"

namespace kitdrive {

// The buffer holds TEXT and has room for the longest field (79 characters), whatever MAXLEN
// says.
Lines run_getline(const Args& args) {
  int maxlen = int_arg(args, 0, "MAXLEN");
  int clear = int_arg(args, 1, "CLEAR");
  int beep_sw = int_arg(args, 2, "BEEP_SW");
  int autoexit = int_arg(args, 3, "AUTOEXIT");
  int upper_sw = int_arg(args, 4, "UPPER_SW");
  int exitkey = int_arg(args, 5, "EXITKEY");
  int fieldtype = int_arg(args, 6, "FIELDTYPE");
  if (args.size() < 8) throw std::invalid_argument("missing PICTURE");
  // Points into args, which the caller keeps alive throughout the call.
  const char* picture = args[7] == "-" ? nullptr : args[7].c_str();
  const std::string text = args.size() > 8 ? args[8] : "";
  // The extra byte stays zero and ends the text: 100 characters of TEXT get a buffer of 101.
  std::vector<char> buffer(std::max<std::size_t>(80, text.size() + 1), '\0');
  std::memcpy(buffer.data(), text.c_str(), text.size());
  std::size_t first_tone = tone_count();
  int result = kit::getline(maxlen, buffer.data(), static_cast<char>(clear), beep_sw, autoexit,
                            upper_sw, exitkey, fieldtype, picture);
  return {"result=" + std::to_string(result) + " text=\"" + escape_text(buffer.data()) + "\"" +
          tones_since(first_tone)};
}

}  // namespace kitdrive
