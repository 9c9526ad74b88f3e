// The HUB type screen: whether the board applies as a local hub or as a local node.
#pragma once

#include "app/record.h"

namespace app {

void screen4(Form& form);

}  // namespace app
