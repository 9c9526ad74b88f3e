// What terminfo says of the terminal's type ($TERM). Asked apart from newterm, which keeps memory
// when it fails; and apart from the backend, whose names term.h's macros would clash with.
#pragma once

namespace platform {

enum class TerminalType {
  kUsable,
  kUnknown,           // terminfo has no entry of that name
  kNoCursorMovement,  // the entry cannot place the cursor (dumb, hardcopy), so no screen
};

TerminalType terminal_type();

}  // namespace platform
