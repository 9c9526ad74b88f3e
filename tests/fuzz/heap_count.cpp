/*
 * The sanitizer's hooks add each allocation and release to the HeapCount that the current Counting
 * has set, and do nothing while there is none.
 */
#include "tests/fuzz/heap_count.h"

#include <sanitizer/allocator_interface.h>

#include <algorithm>

#include "tests/fuzz/check.h"

namespace fuzz {
namespace {

HeapCount* counting = nullptr;

void on_malloc(const volatile void*, std::size_t size) {
  if (counting == nullptr) return;
  counting->live += static_cast<std::ptrdiff_t>(size);
  counting->peak = std::max(counting->peak, counting->live);
}

// Called before the block is released, so its size can still be asked for.
void on_free(const volatile void* block) {
  if (counting == nullptr || block == nullptr) return;
  // A block from before the counting is subtracted too, so live can fall below zero.
  counting->live -=
      static_cast<std::ptrdiff_t>(__sanitizer_get_allocated_size(const_cast<const void*>(block)));
}

bool install_hooks() {
  return __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free) != 0;
}

}  // namespace

Counting::Counting(HeapCount& count) {
  // Installed once per process; later Countings reuse the hooks.
  static const bool installed = install_hooks();
  check(installed, "the sanitizer takes allocation hooks");
  check(counting == nullptr, "one heap count at a time");
  counting = &count;
}

Counting::~Counting() {
  // The totals stay in the caller's count, and another Counting on it continues from them.
  counting = nullptr;
}

}  // namespace fuzz
