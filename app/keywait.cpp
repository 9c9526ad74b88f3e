#include "app/keywait.h"

#include "platform/console/conio.h"

namespace app {

void wait_for_key() {
  if (con::getch() == 0) con::getch();
}

}  // namespace app
