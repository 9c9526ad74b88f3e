// How long a poll for a key may wait, on every backend: the first waits are short, and they
// double while no key comes, up to kLongestWait. A program's own idle hook still runs ten times
// a second, and an idle form costs no CPU; a key that comes makes the waits short again.
#pragma once

#include <algorithm>
#include <chrono>

namespace platform {

class KeyWait {
 public:
  using Millis = std::chrono::milliseconds;
  static constexpr Millis kFirstWait{5};
  static constexpr Millis kLongestWait{100};

  // The wait of this poll; the next one may wait longer.
  Millis next() {
    Millis wait = wait_;
    wait_ = std::min(wait * 2, kLongestWait);
    return wait;
  }
  void key_came() { wait_ = kFirstWait; }

 private:
  Millis wait_ = kFirstWait;
};

}  // namespace platform
