// Heap bytes allocated and not yet released by a stretch of code, counted through the
// sanitizer's allocation hooks (the fuzz targets always run under AddressSanitizer).
#pragma once

#include <cstddef>

namespace fuzz {

struct HeapCount {
  std::ptrdiff_t live = 0;  // allocated minus released while counting
  std::ptrdiff_t peak = 0;  // the most live was at any time
};

// Counts every allocation and release into count for as long as it exists. One at a time.
class Counting {
 public:
  explicit Counting(HeapCount& count);
  ~Counting();
  Counting(const Counting&) = delete;
  Counting& operator=(const Counting&) = delete;
};

}  // namespace fuzz
