#pragma once

namespace app {

// Waits for one key, an extended key read whole (its 0 and its scan code).
void wait_for_key();

}  // namespace app
