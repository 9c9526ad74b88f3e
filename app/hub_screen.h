// The HUB type screen: whether the board applies as a local hub or as a local node.
#pragma once

namespace app {

void screen4();

}  // namespace app
