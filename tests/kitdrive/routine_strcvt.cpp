#include <stdexcept>
#include <vector>

#include "kit/strcvt.h"
#include "tests/kitdrive/routines.h"

namespace kitdrive {

// strcvt has no result of its own: the line gives 0.
Lines run_strcvt(const Args& args) {
  int flags = int_arg(args, 0, "FLAGS");
  if (args.size() < 2) throw std::invalid_argument("missing TEXT");
  const std::string& source = args[1];
  std::vector<char> dest(source.size() + 1, '\0');
  kit::strcvt(dest.data(), source.c_str(), flags);
  return {"result=0 text=\"" + escape_text(dest.data()) + "\""};
}

}  // namespace kitdrive
