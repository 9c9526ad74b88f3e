// Whether terminfo knows the terminal's type ($TERM). Asked apart from newterm, which keeps
// memory when it fails; and apart from the backend, whose names term.h's macros would clash with.
#pragma once

namespace platform {

bool terminal_type_known();

}  // namespace platform
