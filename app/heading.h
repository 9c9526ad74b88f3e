// The heading every screen of the form starts with: the network, the program and its version,
// and the warning against commas.
#pragma once

namespace app {

void heading();

}  // namespace app
